#pragma once
// An instance's receiving end: requests are dispatched by method name to their handlers and
// answered; responses to the instance's own requests go to its response handler. Every function
// keeps its description (FunctionInfo) parsed; four built-in functions answer questions about
// the functions, and proxy functions forward their calls to the instance that implements them.

#include "ostrel/OstrelLogger.h"
#include "ostrel/OstrelMessage.h"

#include <functional>
#include <map>
#include <string>

namespace ostrel::r0main {

class OstrelInstance;

class OstrelFunctionDecoder : public OstrelInterface {
public:
    // Reads its arguments from the request and sets the result or the error on it. An Ostrel
    // exception it throws becomes the error response, any other exception E_internal_error.
    using Handler = std::function<void(OstrelU64JsonRequestReader& request)>;

    // Registers the four built-in functions; OSTREL_CHECK_UNSUPPORTED_ARGUMENTS (a number, not 0)
    // switches the argument check on.
    explicit OstrelFunctionDecoder(OstrelLogger* logger = nullptr, OstrelInstance* owner = nullptr);
    ~OstrelFunctionDecoder() override;
    OstrelFunctionDecoder(const OstrelFunctionDecoder&) = delete;
    OstrelFunctionDecoder& operator=(const OstrelFunctionDecoder&) = delete;

    // `description` is the FunctionInfo as (relaxed) JSON text; a plain sentence is taken as the
    // description of a function whose arguments are not declared. A second registration of a name
    // raises OstrelInternalError and keeps the first.
    void registerFunction(const std::string& name, Handler handler, const std::string& description = {},
                          const char* className = "OstrelInstance");
    // A member function of an add-on, answering for `object`.
    template <class T>
    void registerFunction(T* object, const std::string& name, void (T::*member)(OstrelU64JsonRequestReader&),
                          const std::string& description, const char* className) {
        registerFunction(
            name, [object, member](OstrelU64JsonRequestReader& request) { (object->*member)(request); }, description,
            className);
    }
    // An ec_ function: the event-callback arguments and the one-line description in the fixed template.
    void registerEventCallbackFunction(const std::string& name, Handler handler, const std::string& oneLine,
                                       const char* className);
    // An unknown name is ignored.
    void unregisterFunction(const std::string& name);
    bool hasFunction(const std::string& name) const { return functions_.count(name) != 0; }
    std::vector<std::string> functionNames() const;
    // Null for an unknown name.
    const OstrelValue* getFunctionInfo(const std::string& name) const;

    void forwardResponsesTo(OstrelInterface* handler) { responseHandler_ = handler; }
    // Where answers and forwarded proxy calls are sent; null: failures are logged instead of answered.
    void setOutgoingInterface(OstrelInterface* outgoing) { outgoing_ = outgoing; }
    OstrelInterface* outgoingInterface() const { return outgoing_; }
    void setCheckUnsupportedArguments(bool on) { checkUnsupportedArguments_ = on; }
    void setOwner(OstrelInstance* owner) { owner_ = owner; }
    void setLogger(OstrelLogger* logger) { logger_ = logger; }

    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override;

private:
    struct Entry {
        Handler handler;
        OstrelValue functionInfo;
        bool argumentsDeclared = false;
    };
    void handleRequest(const uint64_t* words, size_t count);
    void checkArguments(const Entry& entry, OstrelU64JsonRequestReader& request) const;
    void send(const std::vector<uint64_t>& words);
    void logFailure(const char* what, const uint64_t* words, size_t count);

    void checkFunctionSupport(OstrelU64JsonRequestReader& request);
    void getFunctionInfoHandler(OstrelU64JsonRequestReader& request);
    void registerProxyFunction(OstrelU64JsonRequestReader& request);
    void unregisterProxyFunction(OstrelU64JsonRequestReader& request);
    void callProxiedFunction(OstrelU64JsonRequestReader& request);

    std::map<std::string, Entry> functions_;
    std::map<std::string, uint64_t> proxyFunctions_;
    OstrelInterface* responseHandler_ = nullptr;
    OstrelInterface* outgoing_ = nullptr;
    OstrelLogger* logger_;
    OstrelLogger ownLogger_{"OstrelFunctionDecoder"};
    bool checkUnsupportedArguments_ = false;
    OstrelInstance* owner_;
};

// A copy of the request addressed to `targetInstId`: its target word and, when it takes one word,
// the value of its first "instId" parameter. The id stays, so the target answers the first caller.
std::vector<uint64_t> retargetRequest(const uint64_t* words, size_t count, uint64_t targetInstId);

// Arguments of an incoming request: a missing mandatory one is E_missing_mandatory_argument, a
// wrongly typed one E_argument_type_mismatch, each naming the argument in the error data.
template <class T>
T readArgument(OstrelU64JsonRequestReader& request, const OstrelU64JsonKey& key) {
    T value{};
    try {
        request.params().readMember(key, value);
    } catch (OstrelErrorUnknownMember& missing) {
        missing.setErrorCode(E_missing_mandatory_argument);
        missing.setMessage("Missing mandatory argument.");
        throw;
    } catch (OstrelErrorTypeMismatch& mismatch) {
        mismatch.setErrorCode(E_argument_type_mismatch);
        throw;
    }
    return value;
}

template <class T>
T readOptionalArgument(OstrelU64JsonRequestReader& request, const OstrelU64JsonKey& key, const T& defaultValue) {
    T value{};
    try {
        request.params().readOptionalMember(key, value, defaultValue);
    } catch (OstrelErrorTypeMismatch& mismatch) {
        mismatch.setErrorCode(E_argument_type_mismatch);
        throw;
    }
    return value;
}

inline std::string readStringArgument(OstrelU64JsonRequestReader& request, const OstrelU64JsonKey& key) {
    return readArgument<std::string>(request, key);
}

inline std::string readOptionalStringArgument(OstrelU64JsonRequestReader& request, const OstrelU64JsonKey& key,
                                              const std::string& defaultValue) {
    return readOptionalArgument<std::string>(request, key, defaultValue);
}

// A mandatory array; the reader over it is positioned at its first element.
inline OstrelU64JsonArrayReader readArrayArgument(OstrelU64JsonRequestReader& request, const OstrelU64JsonKey& key) {
    if (!request.params().findMember(key)) {
        OstrelErrorUnknownMember missing(key.name());
        missing.setErrorCode(E_missing_mandatory_argument);
        missing.setMessage("Missing mandatory argument.");
        throw missing;
    }
    try {
        return request.params().reader().openArray();
    } catch (OstrelErrorTypeMismatch& mismatch) {
        mismatch.setErrorCode(E_argument_type_mismatch);
        mismatch.setMemberName(key.name());
        throw;
    }
}

// True when the argument is there; `value` keeps its content otherwise.
template <class T>
bool readOptionalArgument(OstrelU64JsonRequestReader& request, const OstrelU64JsonKey& key, T& value) {
    try {
        if (!request.params().findMember(key))
            return false;
        request.params().readMember(key, value);
        return true;
    } catch (OstrelErrorTypeMismatch& mismatch) {
        mismatch.setErrorCode(E_argument_type_mismatch);
        throw;
    }
}

} // namespace ostrel::r0main
