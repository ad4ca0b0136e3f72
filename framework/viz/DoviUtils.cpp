#include "framework/viz/DoviUtils.h"

#include "framework/viz/GlobalAccessors.h"

#include <cstring>
#include <vector>

namespace viz {

namespace {

const char kId[] = "DoviUtils";
const char kFile[] = "Framework/viz/VIZDoviUtils";

#define UTILS_TRACE(...) VIZ_TRACE(kId, kFile, __VA_ARGS__)

constexpr uint16_t kProgramBreakpoints = 1;
constexpr uint32_t kNoRegister = 0xFFFFFFFFu;
constexpr uint32_t kThreadCondition = 0x80000000u;
constexpr size_t kTextLimit = 1024;

bool textDiffers(const char* a, const char* b) { return std::strncmp(a, b, kTextLimit) != 0; }

} // namespace

DoviUtils::DoviUtils() { UTILS_TRACE("DoviUtils()"); }

DoviUtils::DoviUtils(vuruvi::CAInterface* target) : DoviUtils() {
    UTILS_TRACE("DoviUtils(if_=%p)", static_cast<void*>(target));
    assign(target);
}

void DoviUtils::assign(vuruvi::CAInterface* target) {
    UTILS_TRACE("assign(if_=%p)", static_cast<void*>(target));
    dovi_ = target ? static_cast<vuruvi::Dovi*>(target->ObtainInterface("vuruvi.Dovi2", 0, nullptr)) : nullptr;
    if (dovi_)
        lastStatus_ = dovi_->DoviXfaceGetFeatures(&features_);
}

bool DoviUtils::bptSet(uint64_t address, bool condThreadID, uint32_t threadID) {
    UTILS_TRACE("bptSet(addr_=%#llx, condThreadID_=%s, threadID_=%u)", static_cast<unsigned long long>(address),
                condThreadID ? "true" : "false", threadID);
    if (!dovi_) {
        UTILS_TRACE("bptSet(): target has no DOVI");
        return false;
    }
    if (!(features_.handledBreakpoints & kProgramBreakpoints)) {
        UTILS_TRACE("bptSet(): %p: target cannot handle breakpoints", static_cast<void*>(dovi_));
        return false;
    }
    std::vector<vuruvi::DoviMemSpaceInfo_t> spaces(features_.nrMemSpaces);
    uint32_t count = 0;
    lastStatus_ = dovi_->DoviMemGetSpaces(0, features_.nrMemSpaces, &count, spaces.data());
    if (lastStatus_ != vuruvi::DOVI_STATUS_OK) {
        UTILS_TRACE("bptSet(): %p: error retrieving memory spaces", static_cast<void*>(dovi_));
        return false;
    }
    const vuruvi::DoviMemSpaceInfo_t* program = nullptr;
    for (uint32_t i = 0; i < count && i < spaces.size() && !program; ++i)
        if (spaces[i].isProgramMemory)
            program = &spaces[i];
    if (!program) {
        UTILS_TRACE("bptSet(): %p: program memory not found", static_cast<void*>(dovi_));
        return false;
    }
    vuruvi::DoviBptRequest_t request;
    request.address.location.spaceId = program->memSpaceId;
    request.address.location.addr = address;
    request.enabled = 1;
    request.useFormalCondition = true;
    request.type = vuruvi::DOVI_BPT_PROGRAM;
    if (condThreadID) {
        request.formalCondition.conditionOperator = kThreadCondition;
        request.formalCondition.threadID = threadID;
    }
    uint32_t breakpoint = 0;
    lastStatus_ = dovi_->DoviBptSet(&request, &breakpoint);
    if (lastStatus_ == vuruvi::DOVI_STATUS_OK)
        return true;
    UTILS_TRACE("bptSet(): %p: error setting breakpoint", static_cast<void*>(dovi_));
    return false;
}

bool DoviUtils::setPC(uint64_t address) {
    UTILS_TRACE("setPC(addr_=%#llx)", static_cast<unsigned long long>(address));
    if (!dovi_) {
        UTILS_TRACE("setPC(): target has no DOVI");
        return false;
    }
    if (features_.nPCRegNum == kNoRegister) {
        UTILS_TRACE("setPC(): %p: target has no PC register", static_cast<void*>(dovi_));
        return false;
    }
    vuruvi::DoviReg_t reg;
    reg.regNumber = features_.nPCRegNum;
    for (int i = 0; i < 8; ++i)
        reg.bytes[i] = static_cast<uint8_t>(address >> (8 * i));
    uint32_t written = 0;
    lastStatus_ = dovi_->DoviRegWrite(1, &reg, &written, true);
    if (lastStatus_ == vuruvi::DOVI_STATUS_OK && written == 1)
        return true;
    UTILS_TRACE("setPC(): %p: error writing PC register", static_cast<void*>(dovi_));
    return false;
}

std::string DoviUtils::getError() {
    UTILS_TRACE("getError()");
    if (!dovi_)
        return "target has no DOVI";
    if (lastStatus_ == vuruvi::DOVI_STATUS_OK)
        return "unknown error";
    char buffer[kTextLimit] = {};
    uint32_t length = 0;
    // A length beyond the buffer is cut at the buffer: nothing past it is read.
    if (dovi_->DoviXfaceGetError(kTextLimit, &length, buffer) == vuruvi::DOVI_STATUS_OK && length >= 2)
        return std::string(buffer, strnlen(buffer, std::min<size_t>(length - 1, kTextLimit)));
    return "target returned error " + std::to_string(lastStatus_);
}

bool regGroupDiffers(const vuruvi::DoviRegGroup_t& a, const vuruvi::DoviRegGroup_t& b) {
    return a.groupID != b.groupID || a.numRegsInGroup != b.numRegsInGroup || a.groupFlag != b.groupFlag ||
           textDiffers(a.name, b.name) || textDiffers(a.description, b.description);
}

bool regInfoDiffers(const vuruvi::DoviRegInfo_t& a, const vuruvi::DoviRegInfo_t& b) {
    return a.regNumber != b.regNumber || a.bitsWide != b.bitsWide || a.hasSideEffects != b.hasSideEffects ||
           a.details.type != b.details.type || a.details.count != b.details.count || a.display != b.display ||
           a.numSymbols != b.numSymbols || a.lsbOffset != b.lsbOffset || a.dwarfIndex != b.dwarfIndex ||
           a.isProfiled != b.isProfiled || a.isPipeStageField != b.isPipeStageField || a.threadID != b.threadID ||
           a.attribute != b.attribute || a.canonicalRegisterNumber != b.canonicalRegisterNumber ||
           textDiffers(a.description, b.description) || textDiffers(a.name, b.name);
}

} // namespace viz
