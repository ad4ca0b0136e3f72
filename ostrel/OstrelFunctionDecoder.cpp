#include "ostrel/OstrelFunctionDecoder.h"

#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelUtilities.h"

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kInstId = makeU64JsonKey("instId");
constexpr OstrelU64JsonKey kArgs = makeU64JsonKey("args");
constexpr OstrelU64JsonKey kDescription = makeU64JsonKey("description");
constexpr OstrelU64JsonKey kFunctions = makeU64JsonKey("functions");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kPrefix = makeU64JsonKey("prefix");
constexpr OstrelU64JsonKey kTargetInstId = makeU64JsonKey("targetInstId");

const char kCheckFunctionSupportInfo[] = R"({
  "description": "Checks whether a specific instance supports a specific set of functions and, optionally, function arguments. If a Boolean result is not sufficient, use instance_getFunctionInfo() to retrieve a list of all supported functions and their arguments. This function does not return errors for unknown functions or arguments listed in 'functions'.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the instance.", "type": "NumberU64"},
    "functions": {"description": "List of function names with optional argument list per function.", "type": "FunctionSupportRequest[]"}
  },
  "errors": ["E_unknown_instance_id"],
  "retval": {"description": "True: Instance supports all functions and all their arguments that are specified in 'functions'. The instance might support functions not specified in 'functions' and might also support more arguments than are specified in 'functions'. False: Instance either does not support at least one of the specified functions or it does not support at least one of the specified function arguments.", "type": "Boolean"}
})";

const char kGetFunctionInfoInfo[] = R"({
  "description": "Returns a list of all functions supported by a specific instance and their meta information, for example the description, the mandatory and optional arguments, and the type of the return value.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the instance to query. Specifying the value 0 queries the list of functions supported by the global instance, for example instanceRegistry_registerInstance().", "type": "NumberU64"},
    "prefix": {"description": "Get FunctionInfo only for functions whose name starts with 'prefix'. If this argument is missing or empty, all supported functions are returned.", "type": "String", "optional": true}
  },
  "errors": ["E_unknown_instance_id"],
  "retval": {"description": "Object that maps function names onto FunctionInfo Objects. The map might be empty, for example if 'prefix' does not match any function.", "type": "Map[String]FunctionInfo"}
})";

const char kRegisterProxyFunctionInfo[] = R"({
  "description": "Register a proxy function which transparently forwards all calls to a target instance. This can be used to expose a function on a proxy instance while it is implemented in the target instance. The main use case is to add global functions to the global instance and implement them in another instance.\nThis function is an internal infrastructure function. Clients never need to call it.\nCalling this function for an already registered function (proxy or normal function) returns E_function_already_registered. The target instance must already be registered in the global instance and the function must already be registered in the target instance before calling this function.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the proxy instance.", "type": "NumberU64"},
    "name": {"description": "Name of the proxy function. If this function is not supported by the target instance, E_unknown_function_name is returned.", "type": "String"},
    "targetInstId": {"description": "Calls to the proxy function are transparently forwarded to this instance. If this is not a valid instance id, E_unknown_instance_id is returned. If this is missing, the instance id in the request id is used as the target instance.", "type": "NumberU64", "optional": true}
  },
  "errors": ["E_unknown_instance_id", "E_unknown_function_name", "E_function_already_registered"],
  "retval": {"description": "Function has no return value.", "type": "Null"}
})";

const char kUnregisterProxyFunctionInfo[] = R"({
  "description": "Unregister proxy function. This is the counterpart of instance_registerProxyFunction(). This function is an internal infrastructure function. Clients never need to call it.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the proxy instance.", "type": "NumberU64"},
    "name": {"description": "Name of the proxy function. If this function was not registered as a proxy function, E_unknown_function_name is returned.", "type": "String"}
  },
  "errors": ["E_unknown_function_name"],
  "retval": {"description": "Function has no return value.", "type": "Null"}
})";

const char kEventCallbackArgs[] =
    "',args:{  instId:{type:'NumberU64', description:'Target instance id.'},  esId:{type:'NumberU64', "
    "description:'Event stream id.'},  fields:{type:'Object', description:'Object which contains the names and "
    "values of event source fields.'},  time:{type:'NumberU64', description:'Simulation time timestamp of the "
    "event.'},  sInstId:{type:'NumberU64', description:'Source instId: Instance which generated and sent this "
    "event.'},  syncEc:{type:'Boolean', description:'Synchronous callback behaviour.', optional:true},},"
    "retval:{type:'Null'}}";

// The words of an object value, or null when it is none.
const uint64_t* objectWords(const OstrelValue& value, size_t& count) {
    if (value.getKind() != U64JSON_OBJECT)
        return nullptr;
    return value.getU64JsonDataForObjectOrArray(count);
}

bool findObjectMember(const OstrelValue& object, const std::string& name, OstrelValue& value) {
    size_t count = 0;
    const uint64_t* words = objectWords(object, count);
    if (!words)
        return false;
    OstrelU64JsonReader reader(words, words + count);
    OstrelU64JsonObjectReader members = reader.openObject();
    std::string member;
    while (members.readNextMember(member, value))
        if (member == name)
            return true;
    return false;
}

bool objectHasMember(const OstrelValue& object, const std::string& name) {
    OstrelValue value;
    return findObjectMember(object, name, value);
}

} // namespace

OstrelFunctionDecoder::OstrelFunctionDecoder(OstrelLogger* logger, OstrelInstance* owner)
    : logger_(logger), owner_(owner) {
    registerFunction("instance_checkFunctionSupport", [this](OstrelU64JsonRequestReader& r) { checkFunctionSupport(r); },
                     kCheckFunctionSupportInfo, "OstrelFunctionDecoder");
    registerFunction("instance_getFunctionInfo", [this](OstrelU64JsonRequestReader& r) { getFunctionInfoHandler(r); },
                     kGetFunctionInfoInfo, "OstrelFunctionDecoder");
    registerFunction("instance_registerProxyFunction",
                     [this](OstrelU64JsonRequestReader& r) { registerProxyFunction(r); }, kRegisterProxyFunctionInfo,
                     "OstrelFunctionDecoder");
    registerFunction("instance_unregisterProxyFunction",
                     [this](OstrelU64JsonRequestReader& r) { unregisterProxyFunction(r); },
                     kUnregisterProxyFunctionInfo, "OstrelFunctionDecoder");
    checkUnsupportedArguments_ = getEnvU64("OSTREL_CHECK_UNSUPPORTED_ARGUMENTS", 0) != 0;
}

OstrelFunctionDecoder::~OstrelFunctionDecoder() = default;

void OstrelFunctionDecoder::registerFunction(const std::string& name, Handler handler, const std::string& description,
                                             const char* className) {
    if (functions_.count(name))
        throw OstrelInternalError("OstrelFunctionDecoder::registerFunction(" + name + "): function is already registered");
    Entry entry;
    entry.handler = std::move(handler);
    const std::string trimmed = trim(description);
    if (!trimmed.empty() && trimmed[0] == '{') {
        OstrelU64JsonWriter words;
        try {
            jsonToU64Json(description, words);
        } catch (const OstrelErrorException& error) {
            OstrelLogger(className ? className : "OstrelInstance")
                .error("Error while parsing FunctionInfo JSON for function '%s':\n%s\n", name.c_str(), error.what());
            words.words().clear();
        }
        if (!words.words().empty() && (words.words()[0] >> 56) == 0xB0) {
            entry.functionInfo = OstrelValue::encoded(U64JSON_OBJECT, words.words().data(), words.size());
            entry.argumentsDeclared = true;
        }
    }
    if (!entry.argumentsDeclared) {
        OstrelU64JsonWriter words;
        {
            OstrelU64JsonObjectWriter object = words.openObject();
            object.writeMember(kDescription, description);
        }
        entry.functionInfo = OstrelValue::encoded(U64JSON_OBJECT, words.words().data(), words.size());
    }
    functions_.emplace(name, std::move(entry));
}

void OstrelFunctionDecoder::registerEventCallbackFunction(const std::string& name, Handler handler,
                                                          const std::string& oneLine, const char* className) {
    registerFunction(name, std::move(handler), "{description:'" + oneLine + kEventCallbackArgs, className);
}

void OstrelFunctionDecoder::unregisterFunction(const std::string& name) { functions_.erase(name); }

std::vector<std::string> OstrelFunctionDecoder::functionNames() const {
    std::vector<std::string> names;
    for (const auto& [name, entry] : functions_)
        names.push_back(name);
    return names;
}

const OstrelValue* OstrelFunctionDecoder::getFunctionInfo(const std::string& name) const {
    auto found = functions_.find(name);
    return found == functions_.end() ? nullptr : &found->second.functionInfo;
}

OstrelErrorCode OstrelFunctionDecoder::ostrelHandleMessage(const uint64_t* words, size_t count) {
    if (!count || (words[0] >> 60) != 0xE)
        throw OstrelErrorU64JsonEncodingError("Out of data.");
    if ((words[0] >> 57) == (message::kRequest >> 1)) {
        handleRequest(words, count);
        return E_ok;
    }
    if (!responseHandler_)
        throw OstrelInternalError("OstrelFunctionDecoder::ostrelHandleResponse() called but no local response handler "
                                  "was set (forwardResponsesTo() was not called)");
    return responseHandler_->ostrelHandleMessage(words, count);
}

void OstrelFunctionDecoder::logFailure(const char* what, const uint64_t* words, size_t count) {
    const size_t length = std::min<size_t>(messageLengthWords(words[0]), count);
    (logger_ ? *logger_ : ownLogger_)
        .error("Caught exception in OstrelFunctionDecoder::ostrelHandleRequest(): %s\nCall was: %s\n", what,
               u64JsonToJsonString(words, length, JSON_ANNOTATED).c_str());
}

void OstrelFunctionDecoder::handleRequest(const uint64_t* words, size_t count) {
    std::unique_ptr<OstrelU64JsonRequestReader> request;
    try {
        request = std::make_unique<OstrelU64JsonRequestReader>(words, count);
    } catch (const OstrelErrorException& error) {
        // A caller that left its id can still be told; anything shorter is only logged.
        if ((words[0] >> 56) != message::kRequest || count < 3 || !outgoing_) {
            logFailure(error.what(), words, count);
            return;
        }
        OstrelU64JsonWriter response;
        startResponse(response, words[1], words[1] >> 32);
        response.words()[3] = static_cast<uint64_t>(static_cast<int64_t>(error.getErrorCode()));
        response.words().resize(4);
        response.writeString(error.getMessage());
        finishMessage(response, 0, message::kResponse);
        send(response.words());
        return;
    }
    auto fail = [&](int32_t code, const std::string& message, const std::string& data, const char* what) {
        if (request->isNotification() || !outgoing_) {
            logFailure(what, words, count);
            return false;
        }
        request->setErrorResponse(code, message, data);
        return true;
    };
    try {
        auto found = functions_.find(request->getMethod());
        if (found == functions_.end())
            throw OstrelErrorExceptionString(E_function_not_supported_by_instance,
                                             "OstrelFunctionDecoder::ostrelHandleRequest(): Function '" +
                                                 request->getMethod() + "' not supported by instance instId=" +
                                                 std::to_string(request->getTargetInstId()));
        if (checkUnsupportedArguments_)
            checkArguments(found->second, *request);
        // The handler may register or unregister functions: it runs from a copy.
        Handler handler = found->second.handler;
        handler(*request);
    } catch (const OstrelErrorException& error) {
        if (!fail(error.getErrorCode(), error.getMessage(), error.getData(), error.what()))
            return;
    } catch (const std::exception& error) {
        // A handler's own failure must not take the delivering thread down with it.
        if (!fail(E_internal_error, error.what(), {}, error.what()))
            return;
    } catch (...) {
        if (!fail(E_internal_error, "unknown exception", {}, "unknown exception"))
            return;
    }
    if (request->isNotification() || request->responseDeferred())
        return;
    send(request->finishResponse());
}

void OstrelFunctionDecoder::checkArguments(const Entry& entry, OstrelU64JsonRequestReader& request) const {
    if (!entry.argumentsDeclared)
        return;
    size_t count = 0;
    const uint64_t* words = entry.functionInfo.getU64JsonDataForObjectOrArray(count);
    OstrelU64JsonReader infoReader(words, words + count);
    OstrelU64JsonObjectReader info = infoReader.openObject();
    OstrelValue args;
    info.readOptionalMember(kArgs, args, OstrelValue());
    OstrelU64JsonObjectReader& params = request.params();
    params.rewind();
    std::string name;
    OstrelValue value;
    while (params.readNextMember(name, value)) {
        if (name == "instId" || objectHasMember(args, name))
            continue;
        OstrelErrorUnknownMember unsupported(name);
        unsupported.setErrorCode(E_unsupported_argument_name);
        unsupported.setMessage("Unsupported argument");
        throw unsupported;
    }
    params.rewind();
}

void OstrelFunctionDecoder::send(const std::vector<uint64_t>& words) {
    if (outgoing_)
        outgoing_->ostrelHandleMessage(words.data(), words.size());
}

void OstrelFunctionDecoder::checkFunctionSupport(OstrelU64JsonRequestReader& request) {
    OstrelU64JsonArrayReader functions = readArrayArgument(request, kFunctions);
    bool supported = true;
    try {
        for (uint64_t i = 0; i < functions.count() && supported; ++i) {
            OstrelU64JsonObjectReader element = functions.reader().openObject();
            std::string name;
            element.readMember(kName, name);
            const OstrelValue* info = getFunctionInfo(name);
            if (!info) {
                supported = false;
                break;
            }
            if (!element.findMember(kArgs))
                continue;
            OstrelU64JsonArrayReader args = element.reader().openArray();
            size_t count = 0;
            const uint64_t* words = info->getU64JsonDataForObjectOrArray(count);
            OstrelU64JsonReader infoReader(words, words + count);
            OstrelU64JsonObjectReader infoObject = infoReader.openObject();
            OstrelValue declared;
            infoObject.readMember(kArgs, declared);
            for (uint64_t a = 0; a < args.count(); ++a)
                if (!objectHasMember(declared, args.reader().readString())) {
                    supported = false;
                    break;
                }
        }
    } catch (OstrelErrorTypeMismatch& mismatch) {
        mismatch.setErrorCode(E_argument_type_mismatch);
        throw;
    }
    request.beginResult().writeBoolean(supported);
}

void OstrelFunctionDecoder::getFunctionInfoHandler(OstrelU64JsonRequestReader& request) {
    const std::string prefix = readOptionalArgument<std::string>(request, kPrefix, "");
    OstrelU64JsonObjectWriter object = request.beginResult().openObject();
    for (auto it = functions_.lower_bound(prefix); it != functions_.end(); ++it) {
        if (it->first.compare(0, prefix.size(), prefix) != 0)
            break;
        object.writeMember(it->first, it->second.functionInfo);
    }
}

void OstrelFunctionDecoder::registerProxyFunction(OstrelU64JsonRequestReader& request) {
    const std::string name = readArgument<std::string>(request, kName);
    const uint64_t caller = request.isNotification() ? 0 : request.getRequestId() >> 32;
    const uint64_t target = readOptionalArgument<uint64_t>(request, kTargetInstId, caller);
    if (functions_.count(name))
        throw OstrelErrorExceptionString(E_function_already_registered,
                                         "function was already registered, either as a proxy or a non-proxy function");
    if (!owner_)
        throw OstrelInternalError("OstrelFunctionDecoder::registerProxyFunction(): decoder has no instance");
    // A synchronous call of the target: its answer comes back while this thread waits.
    std::map<std::string, FunctionInfo> functions;
    if (const int32_t code = owner_->nonThrowingCaller().getFunctionInfo(target, functions, name))
        throw OstrelErrorExceptionString(code, "error getting function info for proxy function");
    auto found = functions.find(name);
    if (found == functions.end())
        throw OstrelErrorExceptionString(E_unknown_function_name,
                                         "proxy function " + name + " not known in target instance");
    OstrelU64JsonWriter info;
    writeRecord(info, found->second);
    registerFunction(
        name, [this](OstrelU64JsonRequestReader& r) { callProxiedFunction(r); },
        u64JsonToJsonString(info.words().data(), info.size(), JSON_COMPACT), "OstrelFunctionDecoder");
    proxyFunctions_[name] = target;
    request.setNullResult();
}

void OstrelFunctionDecoder::unregisterProxyFunction(OstrelU64JsonRequestReader& request) {
    const std::string name = readArgument<std::string>(request, kName);
    if (!proxyFunctions_.erase(name))
        throw OstrelErrorExceptionString(E_unknown_function_name,
                                         "function was not previously registered as proxy function");
    unregisterFunction(name);
    request.setNullResult();
}

void OstrelFunctionDecoder::callProxiedFunction(OstrelU64JsonRequestReader& request) {
    auto found = proxyFunctions_.find(request.getMethod());
    if (found == proxyFunctions_.end())
        throw OstrelInternalError("OstrelFunctionDecoder::callProxiedFunction() called for unregistered function");
    // The target answers the first caller under the unchanged id; the proxy answers nothing.
    request.deferResponse();
    send(retargetRequest(request.words(), request.length(), found->second));
}

std::vector<uint64_t> retargetRequest(const uint64_t* words, size_t count, uint64_t targetInstId) {
    const size_t length = std::min<size_t>(messageLengthWords(words[0]), count);
    std::vector<uint64_t> copy(words, words + length);
    if (length < 4)
        return copy;
    copy[2] = targetInstId;
    OstrelU64JsonReader reader(copy.data() + 3, copy.data() + length);
    reader.skipValue();
    if (reader.position() >= reader.end())
        return copy;
    OstrelU64JsonObjectReader params = reader.openObject();
    // A target that needs two words cannot take the place of a one-word value: it stays.
    const bool oneWord = targetInstId < (uint64_t(1) << 60) || (targetInstId >> 60) == 0xF;
    if (params.findMember(kInstId) && reader.getValueSize() == 1 && oneWord)
        copy[static_cast<size_t>(reader.position() - copy.data())] = targetInstId;
    return copy;
}

} // namespace ostrel::r0main
