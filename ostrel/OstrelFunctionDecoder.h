#pragma once
// An instance's receiving end: requests are dispatched by method name to their handlers and
// answered; responses to the instance's own requests go to its response handler.

#include "ostrel/OstrelMessage.h"

#include <functional>
#include <map>
#include <string>

namespace ostrel::r0main {

class OstrelFunctionDecoder : public OstrelInterface {
public:
    // Reads its arguments from the request and sets the result or the error on it. An Ostrel
    // exception it throws becomes the error response.
    using Handler = std::function<void(OstrelU64JsonRequestReader& request)>;

    // A second registration of a name raises OstrelInternalError and keeps the first.
    void registerFunction(const std::string& name, Handler handler, const std::string& description = {});
    // An unknown name is ignored.
    void unregisterFunction(const std::string& name);
    bool hasFunction(const std::string& name) const { return functions_.count(name) != 0; }
    std::vector<std::string> functionNames() const;

    void forwardResponsesTo(OstrelInterface* handler) { responseHandler_ = handler; }
    // Where answers are sent; null: failures are logged instead of answered.
    void setOutgoingInterface(OstrelInterface* outgoing) { outgoing_ = outgoing; }
    OstrelInterface* outgoingInterface() const { return outgoing_; }

    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override;

private:
    struct Entry {
        Handler handler;
        std::string description;
    };
    void handleRequest(const uint64_t* words, size_t count);
    void send(const std::vector<uint64_t>& words);

    std::map<std::string, Entry> functions_;
    OstrelInterface* responseHandler_ = nullptr;
    OstrelInterface* outgoing_ = nullptr;
};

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

} // namespace ostrel::r0main
