#include "framework/debug/DoviBase.h"

#include <algorithm>
#include <cstring>

namespace zt {

namespace {

constexpr const char* kTypeNames[] = {"PROGRAM", "MEMORY", "REGISTER", "INST_STEP", "PROGRAM_RANGE"};
constexpr uint32_t kAllRegisters = 0xFFFFFFFFu;

bool isWatchpoint(uint32_t type) { return type == vuruvi::DOVI_BPT_MEMORY || type == vuruvi::DOVI_BPT_REGISTER; }

} // namespace

uint32_t DoviBase::nextBreakpointId() {
    for (;;) {
        ++breakpointCounter_;
        if (breakpointCounter_ == 0 || breakpointCounter_ == kNoBreakpoint)
            continue;
        if (!findBreakpoint(breakpointCounter_))
            return breakpointCounter_;
    }
}

DoviBreakpoint* DoviBase::findBreakpoint(uint32_t id) {
    DoviBreakpoint* found = nullptr;
    forEachBreakpoint([&](DoviBreakpoint& breakpoint) {
        if (!found && breakpoint.id == id)
            found = &breakpoint;
    });
    return found;
}

vuruvi::DoviReturn_t DoviBase::checkBreakpointRequest(const vuruvi::DoviBptRequest_t& request) {
    const uint32_t type = request.type;
    if (isWatchpoint(type)) {
        const char* name = kTypeNames[type];
        if (request.triggerType == 0) {
            reportError("DoviBptSet(): No trigger type bit set in 'triggerType' for breakpoint of type 'DOVI_BPT_%s'.",
                        name);
            return vuruvi::DOVI_STATUS_IllegalArgument;
        }
        if (request.triggerType > 7) {
            reportError("DoviBptSet(): Unsupported trigger type bit set in 'triggerType' for breakpoint of type "
                        "'DOVI_BPT_%s'.",
                        name);
            return vuruvi::DOVI_STATUS_IllegalArgument;
        }
    }
    if (type > vuruvi::DOVI_BPT_EXCEPTION && type < vuruvi::DOVI_BPT_USER_DEFINED) {
        reportError("DoviBptSet(): Unknown and unsupported breakpoint type '%u'.", type);
        return vuruvi::DOVI_STATUS_IllegalArgument;
    }
    if (type == vuruvi::DOVI_BPT_EXCEPTION) {
        reportError("DoviBptSet(): Breakpoint type 'vuruvi::DOVI_BPT_EXCEPTION' is not supported.");
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    }
    if (type >= vuruvi::DOVI_BPT_USER_DEFINED) {
        reportError("DoviBptSet(): There was an attempt to use an unknown user defined breakpoint type in this model.");
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    }
    if (!(features_.handledBreakpoints & (1u << type))) {
        reportError("DoviBptSet(): Breakpoints of type 'DOVI_BPT_%s' are not supported in this model.",
                    kTypeNames[type]);
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    }
    const uint32_t op = request.formalCondition.conditionOperator;
    if (op >= vuruvi::DOVI_BPT_COND_GREATER_THAN_UNSIGNED && op <= vuruvi::DOVI_BPT_COND_LESS_THAN_OR_EQUALS_UNSIGNED) {
        reportError("DoviBptSet(): Unsupported condition operator set in 'formalCondition.conditionOperator'.");
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    }
    if (type != vuruvi::DOVI_BPT_REGISTER) {
        const uint32_t space = request.address.location.spaceId;
        if (space >= spaces_.size()) {
            reportError("DoviBptSet(): Cannot find memory space requested by breakpoint.");
            return vuruvi::DOVI_STATUS_GeneralError;
        }
        const uint64_t address = request.address.location.addr;
        int32_t block = findMemoryBlock(space, address);
        bool fits = block >= 0;
        if (fits && type == vuruvi::DOVI_BPT_PROGRAM_RANGE) {
            const DoviMemoryBlock& b = spaces_[space].blocks[block];
            fits = b.start + b.size >= address + request.sizeOfAddressRange;
        }
        if (!fits) {
            reportError("DoviBptSet(): Breakpoint for invalid address requested.");
            return vuruvi::DOVI_STATUS_GeneralError;
        }
    }
    if (request.conditions[0] && !request.useFormalCondition) {
        reportError("DoviBptSet(): Free form breakpoint conditions are not supported.");
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    }
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::prepareWatchpoint(DoviBreakpoint& breakpoint) {
    const vuruvi::DoviBptRequest_t& request = breakpoint.request;
    const bool readTrigger = request.triggerType & vuruvi::DOVI_BPT_TRIGGER_ON_READ;
    const bool writeTrigger = request.triggerType & (vuruvi::DOVI_BPT_TRIGGER_ON_WRITE | vuruvi::DOVI_BPT_TRIGGER_ON_MODIFY);
    if (request.type == vuruvi::DOVI_BPT_MEMORY) {
        const uint32_t wanted = request.address.location.spaceId;
        if (features_.nrMemSpaces == 0 && spaces_.empty())
            return vuruvi::DOVI_STATUS_OK;
        vuruvi::DoviMemSpaceInfo_t info;
        bool found = false;
        for (uint32_t index = 0;; ++index) {
            uint32_t got = 0;
            if (DoviMemGetSpaces(index, 1, &got, &info) != vuruvi::DOVI_STATUS_OK || got == 0) {
                reportError("DoviBptSet(): No memory space with index %u found when querying for memory breakpoint.",
                            wanted);
                return vuruvi::DOVI_STATUS_GeneralError;
            }
            if (info.memSpaceId == wanted) {
                found = true;
                break;
            }
        }
        if (!found)
            return vuruvi::DOVI_STATUS_OK;
        if (wanted >= spaces_.size())
            return vuruvi::DOVI_STATUS_GeneralError;
        const DoviMemorySpace& space = spaces_[wanted];
        if ((readTrigger && !space.readWatch) || (writeTrigger && !space.writeWatch))
            return vuruvi::DOVI_STATUS_ArgNotSupported;
        breakpoint.valueSize = space.bitsPerMau <= 64 ? (space.bitsPerMau + 7) / 8 : 8;
        breakpoint.currentValue = currentValue(breakpoint);
        return vuruvi::DOVI_STATUS_OK;
    }
    // A register this adaptor shows for a child has no description here; the child keeps
    // its own breakpoints.
    if (request.regNumber >= registers_.size()) {
        if (aggregatedRegister(request.regNumber)) {
            reportError("DoviBptSet(): Register breakpoints on registers of subcomponents are not supported; set "
                        "them on the subcomponent.");
            return vuruvi::DOVI_STATUS_ArgNotSupported;
        }
        reportError("DoviBptSet(): No register with index %u found when querying registers for register breakpoint.",
                    request.regNumber);
        return vuruvi::DOVI_STATUS_GeneralError;
    }
    bool listed = false;
    for (uint32_t index = 0; !listed; ++index) {
        vuruvi::DoviRegInfo_t info;
        uint32_t got = 0;
        if (DoviRegGetMap(kAllRegisters, index, 1, &got, &info) != vuruvi::DOVI_STATUS_OK || got == 0) {
            reportError("DoviBptSet(): No register with index %u found when querying registers for register "
                        "breakpoint.",
                        request.regNumber);
            return vuruvi::DOVI_STATUS_GeneralError;
        }
        listed = info.regNumber == request.regNumber;
    }
    const DoviRegisterDescription& description = registers_[request.regNumber].description;
    if ((readTrigger && !description.readWatchAllowed) || (writeTrigger && !description.writeWatchAllowed))
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    breakpoint.currentValue = currentValue(breakpoint);
    return vuruvi::DOVI_STATUS_OK;
}

uint64_t DoviBase::currentValue(const DoviBreakpoint& breakpoint) {
    const vuruvi::DoviBptRequest_t& request = breakpoint.request;
    if (request.type == vuruvi::DOVI_BPT_MEMORY) {
        uint64_t value = 0;
        uint32_t read = 0;
        if (DoviMemRead(request.address, 1, breakpoint.valueSize, &value, &read, false) != vuruvi::DOVI_STATUS_OK) {
            reportError("Breakpoint::GetCurrentValue: Could not read memory value");
            return 0;
        }
        return value;
    }
    if (request.type == vuruvi::DOVI_BPT_REGISTER) {
        vuruvi::DoviReg_t reg;
        reg.regNumber = request.regNumber;
        uint32_t read = 0;
        if (DoviRegRead(1, &reg, &read, false) != vuruvi::DOVI_STATUS_OK) {
            reportError("Breakpoint::GetCurrentValue: Could not read register value");
            return 0;
        }
        uint64_t value = 0;
        std::memcpy(&value, reg.bytes, sizeof(value));
        return value;
    }
    return 0;
}

vuruvi::DoviReturn_t DoviBase::DoviBptSet(const vuruvi::DoviBptRequest_t* request, uint32_t* id) {
    if (user_.DoviBptSet.isBound())
        return user_.DoviBptSet(request, id);
    if (!request || !id) {
        reportError("DoviBptSet(): Both pointer arguments 'request' and 'breakpoint_id' must not be 0.\n");
        return vuruvi::DOVI_STATUS_IllegalArgument;
    }
    *id = 0;
    vuruvi::DoviReturn_t status = checkBreakpointRequest(*request);
    if (status != vuruvi::DOVI_STATUS_OK)
        return status;
    DoviBreakpoint breakpoint;
    breakpoint.request = *request;
    if (!request->conditions[0] && !request->useFormalCondition) {
        breakpoint.request.useFormalCondition = true;
        breakpoint.request.formalCondition.conditionOperator = vuruvi::DOVI_BPT_COND_UNCONDITIONAL;
    }
    std::vector<DoviBreakpoint>* list = &programBreakpoints_;
    if (isWatchpoint(request->type)) {
        status = prepareWatchpoint(breakpoint);
        if (status != vuruvi::DOVI_STATUS_OK)
            return status;
        list = request->type == vuruvi::DOVI_BPT_MEMORY ? &memoryBreakpoints_ : &registerBreakpoints_;
    }
    breakpoint.id = nextBreakpointId();
    list->push_back(breakpoint);
    *id = breakpoint.id;
    callbacks_->refresh(vuruvi::DOVI_REFRESH_Breakpoints);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviBptGetList(uint32_t start, uint32_t desired, uint32_t* actual,
                                              vuruvi::DoviBptDescription_t* list) {
    if (!actual) {
        reportError("DoviBptGetList(): pointer 'actualNumOfBpts' must not be zero.");
        return vuruvi::DOVI_STATUS_IllegalArgument;
    }
    if (!list) {
        reportError("DoviBptGetList(): pointer 'breakpoints' must not be zero.");
        return vuruvi::DOVI_STATUS_IllegalArgument;
    }
    *actual = 0;
    if (user_.DoviBptGetList.isBound())
        return user_.DoviBptGetList(start, desired, actual, list);
    uint32_t position = 0;
    forEachBreakpoint([&](DoviBreakpoint& breakpoint) {
        if (position++ < start || *actual >= desired)
            return;
        list[*actual].bptNumber = breakpoint.id;
        list[*actual].bptInfo = breakpoint.request;
        ++*actual;
    });
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviBptRead(uint32_t id, vuruvi::DoviBptRequest_t* request) {
    if (user_.DoviBptRead.isBound())
        return user_.DoviBptRead(id, request);
    if (!request)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    DoviBreakpoint* breakpoint = findBreakpoint(id);
    if (!breakpoint)
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    *request = breakpoint->request;
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviBptClear(uint32_t id) {
    if (user_.DoviBptClear.isBound())
        return user_.DoviBptClear(id);
    bool removed = false;
    for (auto* list : {&programBreakpoints_, &registerBreakpoints_, &memoryBreakpoints_}) {
        auto end = std::remove_if(list->begin(), list->end(), [&](const DoviBreakpoint& b) {
            return id == kNoBreakpoint ? b.request.temporary != 0 : b.id == id;
        });
        removed |= end != list->end();
        list->erase(end, list->end());
    }
    if (!removed)
        return vuruvi::DOVI_STATUS_GeneralError;
    if (stepBreakpoint_ != kNoBreakpoint && !findBreakpoint(stepBreakpoint_))
        stepBreakpoint_ = kNoBreakpoint;
    callbacks_->refresh(vuruvi::DOVI_REFRESH_Breakpoints);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviBptConfigure(uint32_t id, vuruvi::DoviBptConfigure_t configure) {
    if (user_.DoviBptConfigure.isBound())
        return user_.DoviBptConfigure(id, configure);
    DoviBreakpoint* breakpoint = findBreakpoint(id);
    if (!breakpoint) {
        reportError("DoviBptConfigure(): No breakpoint with id=%u found.", id);
        return vuruvi::DOVI_STATUS_GeneralError;
    }
    breakpoint->request.enabled = configure == vuruvi::DOVI_BPT_Enable ? 1 : 0;
    if (breakpoint->request.enabled)
        breakpoint->currentValue = currentValue(*breakpoint);
    callbacks_->refresh(vuruvi::DOVI_REFRESH_Breakpoints);
    return vuruvi::DOVI_STATUS_OK;
}

} // namespace zt
