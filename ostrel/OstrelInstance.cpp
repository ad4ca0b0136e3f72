#include "ostrel/OstrelInstance.h"

#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/OstrelUtilities.h"

#include <cmath>
#include <cstring>

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kInstName = makeU64JsonKey("instName");
constexpr OstrelU64JsonKey kChannelId = makeU64JsonKey("channelId");
constexpr OstrelU64JsonKey kUniquify = makeU64JsonKey("uniquify");
constexpr OstrelU64JsonKey kAInstId = makeU64JsonKey("aInstId");
constexpr OstrelU64JsonKey kPrefix = makeU64JsonKey("prefix");
constexpr OstrelU64JsonKey kGetProperties = makeU64JsonKey("getProperties");
constexpr OstrelU64JsonKey kPayload = makeU64JsonKey("payload");
constexpr OstrelU64JsonKey kRecursive = makeU64JsonKey("recursive");
constexpr OstrelU64JsonKey kNCalls = makeU64JsonKey("nCalls");
constexpr OstrelU64JsonKey kSeqNr = makeU64JsonKey("seqNr");
constexpr OstrelU64JsonKey kEsId = makeU64JsonKey("esId");
constexpr OstrelU64JsonKey kFields = makeU64JsonKey("fields");
constexpr OstrelU64JsonKey kTime = makeU64JsonKey("time");
constexpr OstrelU64JsonKey kSInstId = makeU64JsonKey("sInstId");
constexpr OstrelU64JsonKey kSyncEc = makeU64JsonKey("syncEc");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kEvSrcId = makeU64JsonKey("evSrcId");
constexpr OstrelU64JsonKey kEcInstId = makeU64JsonKey("ecInstId");
constexpr OstrelU64JsonKey kEcFunc = makeU64JsonKey("ecFunc");
constexpr OstrelU64JsonKey kCounter = makeU64JsonKey("counter");
constexpr OstrelU64JsonKey kStartVal = makeU64JsonKey("startVal");
constexpr OstrelU64JsonKey kCounterMode = makeU64JsonKey("counterMode");
constexpr OstrelU64JsonKey kDisable = makeU64JsonKey("disable");
constexpr OstrelU64JsonKey kOptions = makeU64JsonKey("options");
constexpr OstrelU64JsonKey kMinEsId = makeU64JsonKey("minEsId");
constexpr OstrelU64JsonKey kIsProxy = makeU64JsonKey("isProxy");
constexpr OstrelU64JsonKey kAction = makeU64JsonKey("action");
constexpr OstrelU64JsonKey kDescription = makeU64JsonKey("description");

const char kCppInterfacePrefix[] = "instance_getCppInterface";

// A ping2 request from any client makes up to nCalls blocking calls, each level of `recursive` one
// stack of calls deeper on the delivering thread: both are bounded.
constexpr uint64_t kMaxPing2Calls = 1000000;
constexpr uint64_t kMaxPing2Depth = 16;

const char kGetPropertiesInfo[] = R"({
  "description": "Gets detailed information about an instance. This information is inherent to the instance and does not change, for example the type of a component or whether certain features are supported or not.",
  "args": {"instId": {"description": "Opaque number uniquely identifying the instance.", "type": "NumberU64"}},
  "errors": ["E_unknown_instance_id"],
  "retval": {"description": "Object mapping property names onto their values.", "type": "Map[String]Value"}
})";

const char kPingInfo[] = R"({
  "description": "Ping instance. This function has no effect on the instance, it is a no-op. It is primarily used to test and benchmark the Ostrel infrastructure. Optionally a payload can be sent to the target instance, and the target instance returns this payload in the return value.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the instance.", "type": "NumberU64"},
    "payload": {"description": "Arbitrary value which is returned unchanged.", "type": "Value", "optional": true}
  },
  "errors": ["E_unknown_instance_id"],
  "retval": {"description": "The payload, or null when no payload was sent.", "type": "Value"}
})";

const char kPing2Info[] = R"({
  "description": "Ping instance. This function differs from instance_ping() in the following ways: It returns a PingResult object which contains the payload and the other arguments. With 'recursive' set the target pings the caller back ('reverse ping') with 'recursive' - 1, and so on down to level 1, which pings its caller 'nCalls' times; the result counts the pings that succeeded ('numCallsOk'). E_io_error is recorded in 'errors' when a returned payload does not match the one sent. At most 1000000 calls and 16 levels are made; larger requests return E_unsupported_argument_value.",
  "args": {
    "instId": {"description": "Opaque number uniquely identifying the instance.", "type": "NumberU64"},
    "payload": {"description": "Arbitrary value which is returned unchanged.", "type": "Value", "optional": true},
    "recursive": {"description": "Number of levels of reverse pings.", "type": "NumberU64", "optional": true},
    "nCalls": {"description": "Number of reverse pings per level.", "type": "NumberU64", "optional": true},
    "seqNr": {"description": "Sequence number returned unchanged; reverse pings carry their index.", "type": "NumberU64", "optional": true}
  },
  "errors": ["E_unknown_instance_id", "E_io_error", "E_unsupported_argument_value"],
  "retval": {"description": "PingResult object.", "type": "PingResult"}
})";

const char kOwnInterfaceDescription[] =
    "Get a host pointer to the C++ ostrel::OstrelInstance implementing an instance. This is an exotic function which "
    "should generally not be used.\nThis function is only supported by instances that use the C++ OstrelSupportLib "
    "class ostrel::OstrelInstance.\nNote: - Instances do not have to be implemented using ostrel::OstrelInstance, "
    "thus not all instances will support this function.\n - This function must only be used by instances that are "
    "tightly coupled because the use of this function creates a binary dependency between the instances.\n - Using "
    "this function is very exotic and must be avoided if possible.\n - Normal Ostrel function calls should always be "
    "preferred over direct C++ communication between instances.";

// Equal as ping2 compares payloads: by kind, then by number or stored bytes.
bool samePayload(const OstrelValue& a, const OstrelValue& b) {
    if (a.getKind() != b.getKind())
        return false;
    switch (a.getKind()) {
    case U64JSON_NULL: return true;
    case U64JSON_BOOLEAN:
    case U64JSON_NUMBER_U64:
    case U64JSON_NUMBER_S64: return a.getNumber() == b.getNumber();
    case U64JSON_NUMBER_DOUBLE: {
        const double x = a.asNumberDouble();
        const double y = b.asNumberDouble();
        return std::isunordered(x, y) || x == y;
    }
    default: return a.getData() == b.getData();
    }
}

} // namespace

void writeMapValue(OstrelU64JsonWriter& writer, const std::map<std::string, OstrelValue>& map) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    for (const auto& [name, value] : map)
        object.writeMember(name, value);
}

// --- OstrelFunctionCaller -------------------------------------------------------------------

int32_t OstrelFunctionCaller::call(OstrelPendingRequest& request) {
    sender_->callAndWait(request, throwOnError_);
    return request.expectsResponse() ? request.getErrorCode() : E_ok;
}

template <class WriteArgs, class ReadResult>
int32_t OstrelFunctionCaller::invoke(const char* method, uint64_t target, WriteArgs writeArgs, ReadResult readResult) {
    OstrelPendingRequest request(method, target);
    writeArgs(request.params());
    if (!sender_->callAndWait(request, throwOnError_))
        return request.getErrorCode();
    OstrelU64JsonReader result = request.getResult();
    readResult(result);
    return E_ok;
}

namespace {
auto noArgs = [](OstrelU64JsonObjectWriter&) {};
auto noResult = [](OstrelU64JsonReader&) {};
} // namespace

int32_t OstrelFunctionCaller::instanceRegistry_registerInstance(const std::string& instName, uint64_t channelId,
                                                                bool uniquify, InstanceInfo& result) {
    // The caller has no id yet: its request carries caller id 0 and the registry answers its channel.
    sender_->setInstIdWord(0);
    int32_t code = E_internal_error;
    try {
        code = invoke(
            "instanceRegistry_registerInstance", 0,
            [&](OstrelU64JsonObjectWriter& params) {
                params.writeMember(kInstName, instName);
                params.writeMember(kChannelId, channelId);
                if (uniquify)
                    params.writeMember(kUniquify, true);
            },
            [&](OstrelU64JsonReader& reader) { readRecord(reader, result); });
    } catch (...) {
        sender_->setInstIdWord(kNoInstIdWord);
        throw;
    }
    sender_->setInstIdWord(code == E_ok ? result.instId << 32 : kNoInstIdWord);
    return code;
}

int32_t OstrelFunctionCaller::instanceRegistry_unregisterInstance(uint64_t aInstId) {
    return invoke(
        "instanceRegistry_unregisterInstance", 0,
        [&](OstrelU64JsonObjectWriter& params) { params.writeMember(kAInstId, aInstId); }, noResult);
}

int32_t OstrelFunctionCaller::instanceRegistry_getList(const std::string& prefix, bool getProperties,
                                                       std::vector<InstanceInfo>& result) {
    return invoke(
        "instanceRegistry_getList", 0,
        [&](OstrelU64JsonObjectWriter& params) {
            if (!prefix.empty())
                params.writeMember(kPrefix, prefix);
            if (getProperties)
                params.writeMember(kGetProperties, true);
        },
        [&](OstrelU64JsonReader& reader) { readRecordList(reader, result); });
}

int32_t OstrelFunctionCaller::instance_getProperties(uint64_t target, std::map<std::string, OstrelValue>& result) {
    return invoke("instance_getProperties", target, noArgs, [&](OstrelU64JsonReader& reader) { reader.read(result); });
}

int32_t OstrelFunctionCaller::instance_getFunctionInfo(uint64_t target, const std::string& prefix, OstrelValue& result) {
    return invoke(
        "instance_getFunctionInfo", target,
        [&](OstrelU64JsonObjectWriter& params) {
            if (!prefix.empty())
                params.writeMember(kPrefix, prefix);
        },
        [&](OstrelU64JsonReader& reader) { result = reader.readValue(); });
}

int32_t OstrelFunctionCaller::instance_ping(uint64_t target, const OstrelValue* payload, OstrelValue& result) {
    return invoke(
        "instance_ping", target,
        [&](OstrelU64JsonObjectWriter& params) {
            if (payload)
                params.writeMember(kPayload, *payload);
        },
        [&](OstrelU64JsonReader& reader) { result = reader.readValue(); });
}

int32_t OstrelFunctionCaller::instance_ping2(uint64_t target, PingResult& result, const OstrelValue* payload,
                                             uint64_t recursive, uint64_t nCalls, uint64_t seqNr) {
    return invoke(
        "instance_ping2", target,
        [&](OstrelU64JsonObjectWriter& params) {
            if (payload)
                params.writeMember(kPayload, *payload);
            for (auto [key, value] : {std::pair{kRecursive, recursive}, {kNCalls, nCalls}, {kSeqNr, seqNr}})
                if (value != kNoId)
                    params.writeMember(key, value);
        },
        [&](OstrelU64JsonReader& reader) { readRecord(reader, result); });
}

int32_t OstrelFunctionCaller::simulationTime_get(uint64_t target, SimulationTimeObject& result) {
    return invoke("simulationTime_get", target, noArgs, [&](OstrelU64JsonReader& reader) { readRecord(reader, result); });
}

int32_t OstrelFunctionCaller::event_getEventSource(uint64_t target, const std::string& name, EventSourceInfo& result) {
    return invoke(
        "event_getEventSource", target, [&](OstrelU64JsonObjectWriter& params) { params.writeMember(kName, name); },
        [&](OstrelU64JsonReader& reader) { readRecord(reader, result); });
}

int32_t OstrelFunctionCaller::eventStream_create(uint64_t target, const EventStreamRequest& stream, uint64_t& esId) {
    return invoke(
        "eventStream_create", target,
        [&](OstrelU64JsonObjectWriter& params) {
            params.writeMember(kEvSrcId, stream.evSrcId);
            params.writeMember(kEcInstId, stream.ecInstId);
            if (stream.fields)
                params.member(kFields, [&](OstrelU64JsonWriter& w) { records::writeValue(w, *stream.fields); });
            if (!stream.ecFunc.empty())
                params.writeMember(kEcFunc, stream.ecFunc);
            if (stream.counter)
                params.writeMember(kCounter, true);
            if (stream.startVal)
                params.writeMember(kStartVal, stream.startVal);
            if (stream.counterMode)
                params.member(kCounterMode, [&](OstrelU64JsonWriter& w) { writeRecord(w, *stream.counterMode); });
            if (stream.disable)
                params.writeMember(kDisable, true);
            if (stream.syncEc)
                params.writeMember(kSyncEc, true);
            if (stream.options)
                params.member(kOptions, [&](OstrelU64JsonWriter& w) { writeMapValue(w, *stream.options); });
            if (stream.minEsId)
                params.writeMember(kMinEsId, stream.minEsId);
            if (stream.isProxy)
                params.writeMember(kIsProxy, true);
        },
        [&](OstrelU64JsonReader& reader) { esId = reader.readUint64(); });
}

int32_t OstrelFunctionCaller::getFunctionInfo(uint64_t target, std::map<std::string, FunctionInfo>& result,
                                              const std::string& prefix) {
    OstrelValue functions;
    if (const int32_t code = instance_getFunctionInfo(target, prefix, functions))
        return code;
    OstrelU64JsonReader reader(functions);
    OstrelU64JsonObjectReader object = reader.openObject();
    std::string name;
    OstrelValue value;
    while (object.readNextMember(name, value)) {
        FunctionInfo info;
        try {
            OstrelU64JsonReader one(value);
            readRecord(one, info);
        } catch (const OstrelErrorException&) {
            info = FunctionInfo{};
            OstrelU64JsonReader one(value);
            OstrelU64JsonObjectReader described = one.openObject();
            described.readOptionalMember(kDescription, info.description, std::string());
        }
        result[name] = std::move(info);
    }
    return E_ok;
}

int32_t OstrelFunctionCaller::eventStreamEnable(uint64_t target, uint64_t esId) {
    return invoke(
        "eventStream_enable", target, [&](OstrelU64JsonObjectWriter& params) { params.writeMember(kEsId, esId); },
        noResult);
}

int32_t OstrelFunctionCaller::eventStreamDisable(uint64_t target, uint64_t esId) {
    return invoke(
        "eventStream_disable", target, [&](OstrelU64JsonObjectWriter& params) { params.writeMember(kEsId, esId); },
        noResult);
}

int32_t OstrelFunctionCaller::eventStreamAction(uint64_t target, uint64_t esId, const std::string& action,
                                                uint64_t actionEsId) {
    return invoke(
        "eventStream_action", target,
        [&](OstrelU64JsonObjectWriter& params) {
            params.writeMember(kEsId, esId);
            params.member(kAction, [&](OstrelU64JsonWriter& w) {
                OstrelU64JsonObjectWriter object = w.openObject();
                object.writeMember(kAction, action);
                if (actionEsId != kNoId)
                    object.writeMember(kEsId, actionEsId);
            });
        },
        noResult);
}

int32_t OstrelFunctionCaller::simulationTime_stop(uint64_t target) {
    return invoke("simulationTime_stop", target, noArgs, noResult);
}

int32_t OstrelFunctionCaller::eventStream_destroy(uint64_t target, uint64_t esId) {
    return invoke(
        "eventStream_destroy", target, [&](OstrelU64JsonObjectWriter& params) { params.writeMember(kEsId, esId); },
        noResult);
}

// --- OstrelInstance -------------------------------------------------------------------------

OstrelInstance::OstrelInstance(OstrelConnectionInterface* connection, const std::string& name, uint64_t flags)
    : logger_(name), decoder_(&logger_, this), sender_(&logger_), name_(name) {
    // Names in call texts and dumps come from this instance's list of the registry, never
    // filled by the lookup itself.
    logger_.nameResolver = [this](uint64_t instId) {
        if (registered_ && instId == instId_)
            return name_;
        std::lock_guard<std::mutex> lock(instanceListLock_);
        if (instId < instanceIndex_.size() && instanceIndex_[instId] != kNoId)
            return instanceList_[instanceIndex_[instId]].instName;
        return std::string();
    };
    setConnectionInterface(connection);
    decoder_.forwardResponsesTo(&sender_.pendingSet());
    registerOwnFunctions();
    setProperty("pid", static_cast<uint64_t>(::getpid()));
    setProperty("ostrelU64JsonVersion", OstrelValue::numberS64(1));
    if (sendInterface_ && !name.empty())
        registerInstance(name, flags);
    registerEventCallback([this](uint64_t, const std::map<std::string, OstrelValue>&, uint64_t, uint64_t, bool,
                                 std::string&) {
        registered_ = false;
        return int32_t(E_ok);
    },
                          "ec_OstrelInstance_OSTREL_SHUTDOWN_LEAVE",
                          "Internal function to mark instance as unregistered when the system shuts down.");
    registerEventCallback(
        [this](uint64_t, const std::map<std::string, OstrelValue>& fields, uint64_t, uint64_t, bool, std::string&) {
            {
                std::lock_guard<std::mutex> lock(runStateLock_);
                auto found = fields.find("RUNNING");
                running_ = found != fields.end() && found->second.getAsBool(false);
                (running_ ? seenRunning_ : seenStopped_) = true;
            }
            runStateChanged_.notify_all();
            return int32_t(E_ok);
        },
        "ec_OstrelInstance_OSTREL_SIMULATION_TIME_EVENT", "Keep track of run state.");
    registerEventCallback(
        [this](uint64_t esId, const std::map<std::string, OstrelValue>& fields, uint64_t time, uint64_t sInstId,
               bool syncEc, std::string& errorText) {
            return registryChanged(esId, fields, time, sInstId, syncEc, errorText);
        },
        "ec_OstrelInstance_OSTREL_INSTANCE_REGISTRY_CHANGED",
        "calls attached functions when instance registry has changed");
}

OstrelInstance::~OstrelInstance() {
    // Through its own channel only: an id released by someone else may already belong to another
    // instance, which a request by id would remove. Its streams on the global events are not
    // destroyed by request either (an answer could not reach it, and their esIds may already serve
    // others): leaving the registry removes them. After OSTREL_SHUTDOWN_LEAVE the system may be
    // gone, so nothing at all is sent.
    if (registered_ && connection_ && channelId_ != kNoId) {
        try {
            connection_->unregisterOstrelInterface(channelId_);
        } catch (const OstrelErrorException&) {
        }
    }
    registered_ = false;
    decoder_.setOutgoingInterface(nullptr);
    sender_.setInterfaces(nullptr, nullptr);
    addOns_.reset();
}

void OstrelInstance::setConnectionInterface(OstrelConnectionInterface* connection) {
    connection_ = connection;
    sendInterface_ = connection ? connection->getGlobalOstrelInterface() : nullptr;
    sender_.setInterfaces(connection, sendInterface_);
    decoder_.setOutgoingInterface(sendInterface_);
}

void OstrelInstance::setIdentity(uint64_t instId, const std::string& name, uint64_t channelId) {
    instId_ = instId;
    name_ = name;
    logger_.name = name;
    channelId_ = channelId;
    sender_.setInstIdWord(instId << 32);
    registered_ = true;
    setProperty("instName", name);
    setProperty("instId", instId);
}

OstrelErrorCode OstrelInstance::registerInstance(const std::string& name, uint64_t flags) {
    const bool throwing = (flags & OSTREL_REGISTER_THROW) != 0;
    defaultCaller_ = throwing ? &throwingCaller_ : &nonThrowingCaller_;
    name_ = name;
    logger_.name = name;
    if (!connection_) {
        if (throwing)
            throw OstrelErrorExceptionString(E_not_connected,
                                             "Failed to register instance '" + name + "' (no connection interface).");
        return E_not_connected;
    }
    channelId_ = connection_->registerOstrelInterface(&decoder_);
    InstanceInfo info;
    int32_t code = nonThrowingCaller_.instanceRegistry_registerInstance(name, channelId_,
                                                                        (flags & OSTREL_REGISTER_UNIQUIFY) != 0, info);
    if (code != E_ok) {
        registered_ = false;
        try {
            connection_->unregisterOstrelInterface(channelId_);
        } catch (const OstrelErrorException&) {
        }
        channelId_ = kNoId;
        if (throwing)
            throw OstrelErrorExceptionString(code, "Failed to register instance '" + name + "'.");
        return static_cast<OstrelErrorCode>(code);
    }
    registered_ = true;
    instId_ = info.instId;
    name_ = info.instName;
    logger_.name = info.instName;
    setProperty("instName", info.instName);
    setProperty("instId", info.instId);
    try {
        createGlobalEventStream("OSTREL_SHUTDOWN_LEAVE", "ec_OstrelInstance_OSTREL_SHUTDOWN_LEAVE", shutdownLeaveEsId_);
    } catch (const OstrelErrorException&) {
        logger_.warning("Failed to create event stream for global event OSTREL_SHUTDOWN_LEAVE. This may lead to "
                        "problems if this instance is still registered when the Ostrel system shuts down.");
    }
    return E_ok;
}

void OstrelInstance::createGlobalEventStream(const char* source, const char* ecFunc, uint64_t& esId) {
    if (esId != kNoId)
        return;
    EventSourceInfo info;
    throwingCaller_.event_getEventSource(0, source, info);
    EventStreamRequest stream;
    stream.evSrcId = info.evSrcId;
    stream.ecInstId = instId_;
    stream.ecFunc = ecFunc;
    throwingCaller_.eventStream_create(0, stream, esId);
}

void OstrelInstance::registerOwnFunctions() {
    decoder_.registerFunction(
        "instance_getProperties",
        [this](OstrelU64JsonRequestReader& request) { writeMapValue(request.beginResult(), properties_); },
        kGetPropertiesInfo);
    decoder_.registerFunction("instance_ping", [this](OstrelU64JsonRequestReader& request) { ping(request); },
                              kPingInfo);
    decoder_.registerFunction("instance_ping2", [this](OstrelU64JsonRequestReader& request) { ping2(request); },
                              kPing2Info);
    addCppInterface("OstrelInstance", this, kOwnInterfaceDescription);
}

void OstrelInstance::ping(OstrelU64JsonRequestReader& request) {
    OstrelValue payload;
    readOptionalArgument(request, kPayload, payload);
    request.beginResult().writeValue(payload);
}

void OstrelInstance::ping2(OstrelU64JsonRequestReader& request) {
    PingResult result;
    const bool hasPayload = readOptionalArgument(request, kPayload, result.payload);
    uint64_t recursive = kNoId;
    uint64_t nCalls = kNoId;
    readOptionalArgument(request, kRecursive, recursive);
    readOptionalArgument(request, kNCalls, nCalls);
    readOptionalArgument(request, kSeqNr, result.seqNr);
    result.recursive = recursive;
    if (recursive != kNoId && recursive >= 1) {
        // Each level is one more blocking call nested on the delivering thread.
        if (recursive > kMaxPing2Depth || (nCalls != kNoId && nCalls > kMaxPing2Calls))
            throw OstrelErrorExceptionString(E_unsupported_argument_value,
                                             "instance_ping2: at most 1000000 calls and 16 levels");
        result.numCallsOk = 0;
        const uint64_t count = recursive == 1 && nCalls != kNoId ? nCalls : 1;
        const uint64_t caller = request.isNotification() ? 0 : request.getRequestId() >> 32;
        for (uint64_t i = 0; i < count; ++i) {
            PingResult inner;
            const int32_t status = nonThrowingCaller_.instance_ping2(
                caller, inner, hasPayload ? &result.payload : nullptr, recursive > 1 ? recursive - 1 : kNoId,
                recursive > 1 ? nCalls : kNoId, result.seqNr != kNoId ? i : kNoId);
            if (inner.numCallsOk != kNoId)
                result.numCallsOk += inner.numCallsOk;
            const OstrelValue sent = hasPayload ? result.payload : OstrelValue();
            if (!samePayload(inner.payload, sent))
                result.errors.push_back(E_io_error);
            else if (status != E_ok)
                result.errors.push_back(static_cast<uint64_t>(static_cast<int64_t>(status)));
            else
                ++result.numCallsOk;
        }
    }
    writeRecord(request.beginResult(), result);
}

void OstrelInstance::addCppInterfacePointer(const std::string& name, const std::string& description,
                                            const CppInterfacePointer& pointer) {
    const std::string text = std::string("{    \"description\": \"") + writeJsonString(description, false) +
                             "\\n\\nWhen this function is present it never returns a null pointer. Caller and callee "
                             "must use the same class layout and run in the same process (built with the same "
                             "compiler and the same headers).\\nThe returned meta information serves a minimal "
                             "compatibility check (CppInterfacePointer::isCompatibleWith()).\", \"args\": "
                             "{\"instId\": {\"type\": \"NumberU64\", \"description\": \"Opaque number uniquely "
                             "identifying the target instance.\"}}, \"errors\": [\"E_unknown_instance_id\"], "
                             "\"retval\": {\"type\": \"CppInterfacePointer\"}}";
    if (!cppInterfaces_.count(name))
        decoder_.registerFunction(
            kCppInterfacePrefix + name, [this](OstrelU64JsonRequestReader& request) { answerCppInterface(request); },
            text);
    cppInterfaces_[name] = pointer;
}

void OstrelInstance::answerCppInterface(OstrelU64JsonRequestReader& request) {
    auto found = cppInterfaces_.find(request.getMethod().substr(std::strlen(kCppInterfacePrefix)));
    if (found == cppInterfaces_.end())
        throw OstrelErrorExceptionString(E_function_not_supported_by_instance, "instance does not support this function");
    writeRecord(request.beginResult(), found->second);
}

void OstrelInstance::registerEventCallback(EventCallbackDelegate delegate, const std::string& name,
                                           const std::string& oneLine, const char* className) {
    eventCallbacks_[name] = std::move(delegate);
    decoder_.registerEventCallbackFunction(
        name, [this](OstrelU64JsonRequestReader& request) { dispatchEventCallback(request); }, oneLine, className);
}

void OstrelInstance::dispatchEventCallback(OstrelU64JsonRequestReader& request) {
    auto found = eventCallbacks_.find(request.getMethod());
    if (found == eventCallbacks_.end())
        throw OstrelInternalError("no event callback for " + request.getMethod());
    const uint64_t esId = readArgument<uint64_t>(request, kEsId);
    const auto fields = readArgument<std::map<std::string, OstrelValue>>(request, kFields);
    const uint64_t time = readArgument<uint64_t>(request, kTime);
    const uint64_t sInstId = readArgument<uint64_t>(request, kSInstId);
    const bool syncEc = readOptionalArgument<bool>(request, kSyncEc, false);
    std::string errorText;
    const int32_t status =
        found->second ? found->second(esId, fields, time, sInstId, syncEc, errorText) : int32_t(E_not_implemented);
    if (!request.isNotification()) {
        if (status == E_ok)
            request.setNullResult();
        else
            request.setErrorResponse(status, errorText);
    } else if (status != E_ok) {
        logger_.error("%s returned %s: %s", request.getMethod().c_str(), getOstrelErrorCodeName(status),
                      errorText.c_str());
    }
}

int32_t OstrelInstance::registryChanged(uint64_t esId, const std::map<std::string, OstrelValue>& fields,
                                        uint64_t time, uint64_t sInstId, bool syncEc, std::string& errorText) {
    // Whatever changed, the list of the registry is stale.
    {
        std::lock_guard<std::mutex> lock(instanceListLock_);
        instanceList_.clear();
        instanceIndex_.clear();
    }
    int32_t status = E_ok;
    for (RegistryChangedCallback& callback : registryChangedCallbacks_) {
        try {
            const int32_t result = callback(esId, fields, time, sInstId, syncEc, errorText);
            if (status == E_ok)
                status = result;
        } catch (const OstrelErrorException& error) {
            status = error.getErrorCode();
        }
    }
    if (status != E_ok)
        logger_.warning("Bad status from one or more callback functions for OSTREL_INSTANCE_REGISTRY_CHANGED event");
    return status;
}

void OstrelInstance::addRegistryChangedCallback(RegistryChangedCallback callback) {
    registryChangedCallbacks_.push_back(std::move(callback));
    createGlobalEventStream("OSTREL_INSTANCE_REGISTRY_CHANGED", "ec_OstrelInstance_OSTREL_INSTANCE_REGISTRY_CHANGED",
                            registryChangedEsId_);
}

void OstrelInstance::refillInstanceList() {
    // The list is dropped at every registry change, which needs the instance's stream on them.
    if (registryChangedEsId_ == kNoId && registered_) {
        try {
            createGlobalEventStream("OSTREL_INSTANCE_REGISTRY_CHANGED",
                                    "ec_OstrelInstance_OSTREL_INSTANCE_REGISTRY_CHANGED", registryChangedEsId_);
        } catch (const OstrelErrorException&) {
        }
    }
    std::vector<InstanceInfo> list;
    throwingCaller_.instanceRegistry_getList("", true, list);
    std::lock_guard<std::mutex> lock(instanceListLock_);
    instanceList_ = std::move(list);
    instanceIndex_.clear();
    for (size_t p = 0; p < instanceList_.size(); ++p) {
        const uint64_t id = instanceList_[p].instId;
        if (id > (uint64_t(1) << 24))
            continue;
        if (instanceIndex_.size() <= id)
            instanceIndex_.resize(id + 1, kNoId);
        instanceIndex_[id] = p;
    }
}

const InstanceInfo& OstrelInstance::getInstanceInfo(uint64_t instId) {
    // An id the list does not know may have come since it was filled: fill it once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(instanceListLock_);
            if (instId < instanceIndex_.size() && instanceIndex_[instId] != kNoId)
                return instanceList_[instanceIndex_[instId]];
        }
        if (attempt == 0)
            refillInstanceList();
    }
    throw OstrelErrorExceptionString(E_unknown_instance_id, "Unknown instance id");
}

bool OstrelInstance::isRunning() {
    std::lock_guard<std::mutex> lock(runStateLock_);
    return running_;
}

OstrelInstanceAddOns& OstrelInstance::getAddOns() {
    if (!addOns_)
        addOns_ = std::make_unique<OstrelInstanceAddOns>(this);
    return *addOns_;
}

void OstrelInstance::sendMessage(const std::vector<uint64_t>& words) {
    if (sendInterface_)
        sendInterface_->ostrelHandleMessage(words.data(), words.size());
}

} // namespace ostrel::r0main
