#include "ostrel/OstrelInstanceBreakpoint.h"

#include "ostrel/OstrelFunctionRows.h"
#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelInstanceEvent.h"
#include "ostrel/OstrelUtilities.h"

#include <unistd.h>

#include <algorithm>

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kType = makeU64JsonKey("type");
constexpr OstrelU64JsonKey kAddress = makeU64JsonKey("address");
constexpr OstrelU64JsonKey kSpaceId = makeU64JsonKey("spaceId");
constexpr OstrelU64JsonKey kSize = makeU64JsonKey("size");
constexpr OstrelU64JsonKey kRscId = makeU64JsonKey("rscId");
constexpr OstrelU64JsonKey kOpcodeInfo = makeU64JsonKey("opcodeInfo");
constexpr OstrelU64JsonKey kPattern = makeU64JsonKey("pattern");
constexpr OstrelU64JsonKey kMask = makeU64JsonKey("mask");
constexpr OstrelU64JsonKey kInstructionSet = makeU64JsonKey("instructionSet");
constexpr OstrelU64JsonKey kRwMode = makeU64JsonKey("rwMode");
constexpr OstrelU64JsonKey kDontStop = makeU64JsonKey("dontStop");
constexpr OstrelU64JsonKey kNoCallback = makeU64JsonKey("noCallback");
constexpr OstrelU64JsonKey kAction = makeU64JsonKey("action");
constexpr OstrelU64JsonKey kEsId = makeU64JsonKey("esId");
constexpr OstrelU64JsonKey kConditions = makeU64JsonKey("conditions");
constexpr OstrelU64JsonKey kInterceptionParams = makeU64JsonKey("interceptionParams");
constexpr OstrelU64JsonKey kInterception = makeU64JsonKey("interception");
constexpr OstrelU64JsonKey kCallback = makeU64JsonKey("callback");
constexpr OstrelU64JsonKey kUserData = makeU64JsonKey("userData");
constexpr OstrelU64JsonKey kBptId = makeU64JsonKey("bptId");
constexpr OstrelU64JsonKey kInstId = makeU64JsonKey("instId");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kDescription = makeU64JsonKey("description");
constexpr OstrelU64JsonKey kBptTypes = makeU64JsonKey("bptTypes");
constexpr OstrelU64JsonKey kPc = makeU64JsonKey("PC");
constexpr OstrelU64JsonKey kHitBptId = makeU64JsonKey("BPT_ID");
constexpr OstrelU64JsonKey kHitType = makeU64JsonKey("TYPE");
constexpr OstrelU64JsonKey kPcSpaceId = makeU64JsonKey("PC_SPACE_ID");
constexpr OstrelU64JsonKey kHitDontStop = makeU64JsonKey("DONTSTOP");
constexpr OstrelU64JsonKey kResourceId = makeU64JsonKey("RESOURCE_ID");
constexpr OstrelU64JsonKey kAccessRw = makeU64JsonKey("ACCESS_RW");

const char kClass[] = "OstrelInstanceBreakpoint";
constexpr uint64_t kSimulationInstId = 1;

// A failure of breakpoint_set and its siblings: code and text, as handlers answer and tests expect.
struct Failure {
    int32_t code;
    const char* message;
};
const Failure kUnsupportedType{E_unsupported_breakpoint_type,
                               "Breakpoint type must be one of: code, data, register or opcode"};
const Failure kBadRwMode{E_invalid_rwMode, "The rwMode must be one of: r, w, rw or \"\""};
const Failure kBadAction{E_unsupported_argument_combination, "The action must be eventStream_*"};
const Failure kUnknownCondition{E_invalid_breakpoint_condition, "Invalid breakpoint condition"};
const Failure kConditionType{E_invalid_breakpoint_condition, "Breakpoint condition has invalid type"};
const Failure kConditionForType{E_invalid_breakpoint_condition,
                                "Breakpoint condition is not valid for this breakpoint type"};
const Failure kNoInterceptCallback{E_error_setting_breakpoint,
                                   "Intercept callback is nullptr when interception is enabled"};
const Failure kOutOfProcess{E_error_setting_breakpoint, "Intercept feature is not supported for out-of-process request"};
const Failure kUnknownId{E_unknown_breakpoint_id, "Unknown breakpoint id"};
const Failure kUnknownConditionType{E_unsupported_breakpoint_type,
                                    "Cannot get conditions for unrecognised breakpoint type."};
const char kSetFailed[] = "Fail to set the breakpoint";
const char kDeleteFailed[] = "Failed to delete the breakpoint";

[[noreturn]] void fail(const Failure& failure, const std::string& data = {}) {
    throw OstrelErrorExceptionString(failure.code, failure.message, data);
}

const char* valueTypeName(const OstrelValue& value) {
    switch (value.getKind()) {
    case U64JSON_BOOLEAN: return "Boolean";
    case U64JSON_NUMBER_U64: return "NumberU64";
    case U64JSON_NUMBER_S64: return "NumberS64";
    case U64JSON_NUMBER_DOUBLE: return "NumberDouble";
    case U64JSON_STRING: return "String";
    default: return nullptr;
    }
}

// {"name":..,"expectedType":..,"bptType":..} as far as given, without spaces.
std::string conditionData(const std::string& name, const std::string* expectedType = nullptr,
                          const std::string* bptType = nullptr) {
    std::string data = "{\"name\":" + writeJsonString(name);
    if (expectedType)
        data += ",\"expectedType\":" + writeJsonString(*expectedType);
    if (bptType)
        data += ",\"bptType\":" + writeJsonString(*bptType);
    return data + "}";
}

bool isBreakpointType(const std::string& type) {
    return type == "code" || type == "data" || type == "register" || type == "opcode";
}

void writeBreakpoint(OstrelU64JsonWriter& writer, const BreakpointInfo& b) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    object.writeMember(kBptId, b.bptId);
    object.writeMember(kInstId, b.instId);
    object.writeMember(kType, b.type);
    if (b.type == "code" || b.type == "data") {
        object.writeMember(kAddress, b.address);
        object.writeMember(kSpaceId, b.spaceId);
        object.writeMember(kSize, b.size);
    }
    if ((b.type == "data" || b.type == "register") && !b.rwMode.empty())
        object.writeMember(kRwMode, b.rwMode);
    if (b.type == "register")
        object.writeMember(kRscId, b.rscId);
    if (b.dontStop)
        object.writeMember(kDontStop, true);
    if (b.noCallback)
        object.writeMember(kNoCallback, true);
    if (!b.conditions.empty())
        object.member(kConditions, [&](OstrelU64JsonWriter& w) { writeMapValue(w, b.conditions); });
    if (b.type == "opcode")
        object.member(kOpcodeInfo, [&](OstrelU64JsonWriter& w) {
            OstrelU64JsonObjectWriter opcode = w.openObject();
            opcode.writeMember(kPattern, b.pattern);
            opcode.writeMember(kMask, b.mask);
            opcode.writeMember(kInstructionSet, b.instructionSet);
        });
}

void writeCondition(OstrelU64JsonWriter& writer, const BreakpointConditionInfo& c) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    object.writeMember(kName, c.name);
    object.writeMember(kType, c.type);
    object.writeMember(kDescription, c.description);
    if (!c.bptTypes.empty())
        object.member(kBptTypes, [&](OstrelU64JsonWriter& w) { records::writeValue(w, c.bptTypes); });
}

const FunctionArgumentRow kTargetInstId{"instId", "NumberU64", false,
                                        "Opaque number uniquely identifying the target instance."};

using Row = AddOnFunctionRow<OstrelInstanceBreakpoint>;

// One field of the hit source: name, type, size in bytes, description.
struct HitField {
    const char* name;
    const char* type;
    uint64_t size;
    const char* description;
};
const HitField kHitFields[] = {
    {"BPT_ID", "uint", 8, "Breakpoint id of the breakpoint which was hit."},
    {"PC", "uint", 8, "PC value when the breakpoint was hit."},
    {"PC_SPACE_ID", "uint", 8, "Memory space id of the PC value when the breakpoint was hit."},
    {"ACCESS_ADDR", "uint", 8, "Address of the access which hit a data breakpoint."},
    {"ACCESS_SIZE", "uint", 8, "Size in bytes of the access which hit a data breakpoint."},
    {"ACCESS_RW", "string", 0,
     "Either \"r\" or \"w\": rwMode of the access which hit a data or register breakpoints."},
    {"ACCESS_DATA", "uint", 8,
     "Array of NumberU64. Transferred read-data or write-data of the access which hit a data breakpoint."},
    {"TYPE", "string", 0, "Breakpoint type. Is one of: code, data, register or opcode."},
    {"DONTSTOP", "bool", 1, "If true: The simulation time did not stop because of this breakpoint hit."},
    {"RESOURCE_ID", "uint", 8, "Resource ID of the register for which register breakpoint was hit."},
};

} // namespace

OstrelInstanceBreakpoint::OstrelInstanceBreakpoint(OstrelInstance* instance)
    : self_(std::make_shared<OstrelInstanceBreakpoint*>(this)) {
    if (instance)
        attachTo(instance);
}

OstrelInstanceBreakpoint::~OstrelInstanceBreakpoint() {
    *self_ = nullptr;
    if (hitStreams_)
        while (!hitStreams_->empty())
            if ((*hitStreams_->streams().begin())->disable() != E_ok)
                hitStreams_->erase(*hitStreams_->streams().begin());
}

void OstrelInstanceBreakpoint::attachTo(OstrelInstance* instance) {
    instance_ = instance;
    logger_.name = instance->getName();
    static const Row kRows[] = {
        {"breakpoint_set",
         &OstrelInstanceBreakpoint::setHandler,
         "Sets and adds a breakpoint on a specific instance.",
         {{"action", "BreakpointAction", true,
           "Perform the specified action whenever the breakpoint is hit. There are actions defined to enable or "
           "disable event streams. See BreakpointAction Object."},
          {"address", "NumberU64", true,
           "Address or start address of a range for code and data breakpoints. Mandatory for code and data "
           "breakpoints. Ignored for other breakpoint types."},
          {"conditions", "Map[String]Value", true,
           "Key-value pairs specifying additional component-specific breakpoint conditions. See "
           "breakpoint_getAdditionalConditions()."},
          {"dontStop", "Boolean", true,
           "Iff present and true, do not stop the simulation on breakpoint hit, but still generate an "
           "OSTREL_BREAKPOINT_HIT event with field DONTSTOP=true. This feature is used to implement trace trigger "
           "points. Together with syncEc=True, this can be used to check for arbitrary conditions in the client "
           "before stopping the simulation, or for causing other effects at runtime, for example enabling or "
           "disabling trace, or writing resources."},
          {"noCallback", "Boolean", true,
           "Iff present and true, do not generate an OSTREL_BREAKPOINT_HIT event when the breakpoint is hit. A "
           "breakpoint action and simulation stop is still executed regardless of this option. This feature is "
           "useful for breakpoints that have a eventStream_insertTrigger action to avoid generating unnecessary "
           "OSTREL_BREAKPOINT_HIT callbacks."},
          kTargetInstId,
          {"rscId", "NumberU64", true,
           "Resource id for register breakpoints. Mandatory for register breakpoints, ignored for other breakpoint "
           "types."},
          {"rwMode", "String", true,
           "Either 'r', 'w', or 'rw' for read-only, write-only, or read-write (default). Only relevant for data and "
           "register breakpoints, ignored for other breakpoint types.",
           "\"rw\""},
          {"size", "NumberU64", true,
           "Size of address range in bytes for code and data breakpoints. Ignored for other breakpoint types. The "
           "default is 0 which means to hit when the access or execution addresses match exactly. For size > 0, "
           "breakpoints hit when the access or execution is in the inclusive range [address to address+size-1]."},
          {"spaceId", "NumberU64", true,
           "Memory space id for code and data breakpoints. Mandatory for code and data breakpoints, ignored for "
           "other breakpoint types."},
          {"syncEc", "Boolean", true,
           "Iff present and true, call the OSTREL_BREAKPOINT_HIT callback synchronously for this breakpoint. If "
           "this is true this overrides the syncEc setting given in eventStream_create(OSTREL_BREAKPOINT_HIT). This "
           "allows breakpoint-hit callbacks to be generally asynchronous and the synchronous behavior can be "
           "switched on for specific breakpoints only. The default is false. See syncEc argument of "
           "eventStream_create() function.",
           "false"},
          {"type", "String", false,
           "Breakpoint type. Must be one of code, data, or register:- code: Disassembly breakpoint: Hit just before "
           "the instruction at 'address' in memory space 'spaceId' is executed. When 'size' is specified and > 0, "
           "hit just before any instruction in the range [address to address+size-1] is executed. - data: "
           "Watchpoint: Hit while or shortly after 'address' in memory space 'spaceId' was accessed with an access "
           "matching 'rwMode'. When 'size' is specified and > 0, hit while or shortly after an address in the range "
           "[address to address+size-1] was accessed. Setting a data breakpoint implicitly requests a syncLevel of "
           "2 (POST_INSN_IO). - register: Hit while or shortly after register 'rscId' was accessed with an access "
           "matching 'rwMode'. If the type of breakpoint is not supported by the instance, "
           "E_unsupported_breakpoint_type is returned."}},
         {"E_unknown_instance_id", "E_unsupported_argument_combination", "E_invalid_rwMode",
          "E_invalid_breakpoint_condition", "E_error_setting_breakpoint"},
         "NumberU64",
         "Breakpoint id ('bptId'). This is specific to the instance."},
        {"breakpoint_delete",
         &OstrelInstanceBreakpoint::deleteHandler,
         "Deletes the specified breakpoint.",
         {{"bptId", "NumberU64", false, "Breakpoint id of the breakpoint to delete."}, kTargetInstId},
         {"E_unknown_instance_id", "E_unknown_breakpoint_id", "E_error_deleting_breakpoint"},
         "Null",
         "Function has no return value."},
        {"breakpoint_getList",
         &OstrelInstanceBreakpoint::getListHandler,
         "Gets information about one or all breakpoints that have been set.",
         {{"bptId", "NumberU64", true,
           "If specified, just return the information for the specified breakpoint. If not specified, return the "
           "information for all breakpoints."},
          kTargetInstId},
         {"E_unknown_instance_id", "E_unknown_breakpoint_id"},
         "BreakpointInfo[]",
         "List of BreakpointInfo Objects that contain information about one or all breakpoints."},
        {"breakpoint_getAdditionalConditions",
         &OstrelInstanceBreakpoint::getAdditionalConditionsHandler,
         "Discovers any component-specific breakpoint conditions that are supported by an instance.",
         {kTargetInstId,
          {"type", "String", true,
           "If present, return only conditions that are applicable to the specified breakpoint type. Must be one "
           "of: 'code', 'data', or 'register'. See breakpoint_set()."}},
         {"E_unknown_instance_id", "E_unsupported_breakpoint_type"},
         "BreakpointConditionInfo[]",
         "List of BreakpointConditionInfo objects indicating additional conditions that can be configured."},
    };
    registerFunctionRows(instance->getDecoder(), this, kRows, kClass);
}

void OstrelInstanceBreakpoint::setHandler(OstrelU64JsonRequestReader& request) {
    BreakpointInfo b;
    b.type = readArgument<std::string>(request, kType);
    b.instId = request.isNotification() ? 0 : request.getRequestId() >> 32;
    if (b.type == "code" || b.type == "data") {
        b.address = readArgument<uint64_t>(request, kAddress);
        b.spaceId = readArgument<uint64_t>(request, kSpaceId);
        b.size = readOptionalArgument<uint64_t>(request, kSize, 0);
    } else if (b.type == "register") {
        b.rscId = readArgument<uint64_t>(request, kRscId);
    } else if (b.type == "opcode") {
        // Mandatory, and an object.
        (void)readArgument<std::map<std::string, OstrelValue>>(request, kOpcodeInfo);
        request.params().findMember(kOpcodeInfo);
        OstrelU64JsonObjectReader info = request.params().reader().openObject();
        info.readMember(kPattern, b.pattern);
        info.readMember(kMask, b.mask);
        info.readMember(kInstructionSet, b.instructionSet);
    } else {
        fail(kUnsupportedType);
    }
    if (b.type == "data" || b.type == "register") {
        b.rwMode = readOptionalArgument<std::string>(request, kRwMode, {});
        if (!b.rwMode.empty() && b.rwMode != "r" && b.rwMode != "w" && b.rwMode != "rw")
            fail(kBadRwMode);
    }
    b.dontStop = readOptionalArgument<bool>(request, kDontStop, false);
    b.noCallback = readOptionalArgument<bool>(request, kNoCallback, false);
    BreakpointAction action;
    action.esId = 0;
    if (request.params().findMember(kAction)) {
        OstrelU64JsonObjectReader object = request.params().reader().openObject();
        object.readMember(kAction, action.action);
        object.readOptionalMember(kEsId, action.esId, uint64_t(0));
        if (action.action.compare(0, 12, "eventStream_") != 0)
            fail(kBadAction);
    }
    readOptionalArgument(request, kConditions, b.conditions);
    for (const auto& [name, value] : b.conditions) {
        auto entry = std::find_if(conditions_.begin(), conditions_.end(),
                                  [&](const BreakpointConditionInfo& c) { return c.name == name; });
        if (entry == conditions_.end())
            fail(kUnknownCondition, conditionData(name));
        const char* type = valueTypeName(value);
        if (!type || entry->type != type)
            fail(kConditionType, conditionData(name, &entry->type));
        if (!entry->bptTypes.empty() &&
            std::find(entry->bptTypes.begin(), entry->bptTypes.end(), b.type) == entry->bptTypes.end())
            fail(kConditionForType, conditionData(name, &entry->type, &b.type));
    }
    if (request.params().findMember(kInterceptionParams)) {
        OstrelU64JsonObjectReader object = request.params().reader().openObject();
        object.readMember(kInterception, b.interception);
        object.readMember(kCallback, b.callback);
        object.readMember(kUserData, b.userData);
    }
    if (!checkInterception(request, b.instId, b.interception, b.callback))
        return;
    uint64_t id = table_.size();
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        table_.emplace_back();
    }
    b.bptId = id;
    table_[id] = b;
    if (const int32_t code = set_ ? set_(b) : int32_t(E_not_implemented)) {
        freeIds_.push_back(id);
        table_[id].bptId = kNoId;
        throw OstrelErrorExceptionString(code, kSetFailed);
    }
    b.bptId = id;
    table_[id] = b;
    if (!action.action.empty())
        actions_[id] = action;
    if (!registrySubscriptionAttempted_)
        subscribeToInstanceRegistry();
    request.beginResult().writeNumberU64(id);
}

bool OstrelInstanceBreakpoint::checkInterception(OstrelU64JsonRequestReader&, uint64_t caller, bool interception,
                                                 uint64_t callback) {
    if (!interception)
        return true;
    if (callback == 0)
        fail(kNoInterceptCallback);
    const uint64_t ownPid = static_cast<uint64_t>(::getpid());
    uint64_t pid = ownPid;
    try {
        const InstanceInfo& info = instance_->getInstanceInfo(caller);
        auto found = info.properties.find("pid");
        if (found != info.properties.end() && found->second.getKind() == U64JSON_NUMBER_U64)
            pid = found->second.asU64();
    } catch (const OstrelErrorException&) {
        // An instance the registry does not know has told us no other process either.
    }
    if (pid != ownPid)
        fail(kOutOfProcess);
    return true;
}

int32_t OstrelInstanceBreakpoint::deleteBreakpoint(uint64_t bptId) {
    if (!isUsed(bptId))
        return E_unknown_breakpoint_id;
    BreakpointInfo record = table_[bptId];
    if (const int32_t code = delete_ ? delete_(record) : int32_t(E_not_implemented))
        return code;
    actions_.erase(bptId);
    freeIds_.push_back(bptId);
    table_[bptId].bptId = kNoId;
    return E_ok;
}

void OstrelInstanceBreakpoint::deleteHandler(OstrelU64JsonRequestReader& request) {
    const uint64_t bptId = readArgument<uint64_t>(request, kBptId);
    if (!isUsed(bptId))
        fail(kUnknownId);
    if (const int32_t code = deleteBreakpoint(bptId))
        throw OstrelErrorExceptionString(code, kDeleteFailed);
    request.setNullResult();
}

void OstrelInstanceBreakpoint::getListHandler(OstrelU64JsonRequestReader& request) {
    uint64_t bptId = kNoId;
    const bool one = readOptionalArgument(request, kBptId, bptId);
    if (one && !isUsed(bptId))
        fail(kUnknownId);
    OstrelU64JsonArrayWriter array = request.beginResult().openArray();
    for (const BreakpointInfo& b : table_)
        if (b.bptId != kNoId && (!one || b.bptId == bptId)) {
            writeBreakpoint(array.writer(), b);
            array.count();
        }
}

void OstrelInstanceBreakpoint::getAdditionalConditionsHandler(OstrelU64JsonRequestReader& request) {
    const std::string type = readOptionalArgument<std::string>(request, kType, {});
    if (!type.empty() && !isBreakpointType(type))
        fail(kUnknownConditionType);
    OstrelU64JsonArrayWriter array = request.beginResult().openArray();
    for (const BreakpointConditionInfo& c : conditions_)
        if (type.empty() || std::find(c.bptTypes.begin(), c.bptTypes.end(), type) != c.bptTypes.end()) {
            writeCondition(array.writer(), c);
            array.count();
        }
}

void OstrelInstanceBreakpoint::subscribeToInstanceRegistry() {
    registrySubscriptionAttempted_ = true;
    std::weak_ptr<OstrelInstanceBreakpoint*> self = self_;
    try {
        instance_->addRegistryChangedCallback([self](uint64_t, const std::map<std::string, OstrelValue>& fields,
                                                     uint64_t, uint64_t, bool, std::string&) {
            auto alive = self.lock();
            return alive && *alive ? (*alive)->onInstanceRegistryChanged(fields) : int32_t(E_ok);
        });
    } catch (const OstrelErrorException& error) {
        logger_.warning("Failed to create OSTREL_INSTANCE_REGISTRY_CHANGED event stream. GlobalInstance returned %s. "
                        "This instance will not be able to automatically remove breakpoints for instances that are "
                        "unregistered.",
                        error.what());
    }
}

int32_t OstrelInstanceBreakpoint::onInstanceRegistryChanged(const std::map<std::string, OstrelValue>& fields) {
    auto event = fields.find("EVENT");
    if (event == fields.end() || event->second.getKind() != U64JSON_STRING || event->second.asString() != "removed")
        return E_ok;
    auto instId = fields.find("INST_ID");
    if (instId == fields.end())
        return E_ok;
    const uint64_t removed = instId->second.getAsU64(kNoId);
    const std::vector<BreakpointInfo> copy = table_;
    for (const BreakpointInfo& b : copy)
        if (b.bptId != kNoId && b.instId == removed)
            deleteBreakpoint(b.bptId);
    return E_ok;
}

// --- Hits ---

void OstrelInstanceBreakpoint::addBreakpointHitEventSource(OstrelInstanceEvent& events) {
    if (hitStreams_)
        throw OstrelInternalError("Breakpoint event handler is already set");
    const uint64_t evSrcId =
        events.addEventSource("OSTREL_BREAKPOINT_HIT", "This event is generated whenever a breakpoint is hit.");
    EventSourceEntry& entry = events.enhanceEventSource("OSTREL_BREAKPOINT_HIT");
    for (const HitField& field : kHitFields)
        entry.info.fields.push_back({field.name, field.type, field.size, field.description, {}});
    hitStreams_ = &events.streamSet(evSrcId);
}

int32_t OstrelInstanceBreakpoint::runAction(const BreakpointAction& action) {
    OstrelFunctionCaller& caller = instance_->nonThrowingCaller();
    const uint64_t self = instance_->getInstId();
    try {
        if (action.action == "eventStream_enable")
            return caller.eventStreamEnable(self, action.esId);
        if (action.action == "eventStream_disable")
            return caller.eventStreamDisable(self, action.esId);
        if (action.action.compare(0, 12, "eventStream_") == 0)
            return caller.eventStreamAction(self, action.esId, action.action, action.esId);
    } catch (const OstrelErrorException& error) {
        return error.getErrorCode();
    }
    return E_unsupported_argument_combination;
}

bool OstrelInstanceBreakpoint::beginBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc, uint64_t pcSpaceId) {
    if (!isUsed(bptId)) {
        logger_.error("OstrelInstanceBreakpoint::beginBreakpointHit(): unknown breakpoint id %llu\n",
                      static_cast<unsigned long long>(bptId));
        return false;
    }
    auto action = actions_.find(bptId);
    if (action != actions_.end()) {
        const BreakpointAction run = action->second;
        if (const int32_t code = runAction(run)) {
            logger_.warning("OstrelInstanceBreakpoint::beginBreakpointHit(): breakpoint action '%s' failed (%s), "
                            "deleting breakpoint\n",
                            run.action.c_str(), getOstrelErrorCodeText(code).c_str());
            if (const int32_t deleteCode = deleteBreakpoint(bptId)) {
                logger_.warning("OstrelInstanceBreakpoint::beginBreakpointHit(): deleting breakpoint failed (%s), "
                                "disabling action\n",
                                getOstrelErrorCodeText(deleteCode).c_str());
                actions_.erase(bptId);
            }
        }
    }
    // A deleted breakpoint's slot keeps its fields.
    const BreakpointInfo& b = table_[bptId];
    if (b.noCallback || !hitStreams_)
        return false;
    hitStreams_->beginEvent(time, pc);
    hitStreams_->writeField(kPc, pc);
    hitStreams_->writeField(kHitBptId, bptId);
    hitStreams_->writeField(kHitType, b.type);
    hitStreams_->writeField(kPcSpaceId, pcSpaceId);
    if (b.dontStop)
        hitStreams_->writeField(kHitDontStop, true);
    return true;
}

void OstrelInstanceBreakpoint::reportRegisterBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc,
                                                           uint64_t pcSpaceId, const std::string& direction,
                                                           const std::vector<uint64_t>& data) {
    if (!beginBreakpointHit(bptId, time, pc, pcSpaceId))
        return;
    hitStreams_->writeField(kResourceId, table_[bptId].rscId);
    hitStreams_->writeField(kAccessRw, direction);
    hitStreams_->addFieldU64Array("ACCESS_DATA", data);
    hitStreams_->endEvent();
}

void OstrelInstanceBreakpoint::handleBreakpointHit(const BreakpointInfo& breakpoint) {
    if (breakpoint.dontStop)
        return;
    instance_->throwingCaller().simulationTime_stop(kSimulationInstId);
}

} // namespace ostrel::r0main
