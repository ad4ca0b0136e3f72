#include "platform/socperiph/SocRegisterBlock.h"

#include <algorithm>

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr uint8_t kComponentId[4] = {0x0D, 0xF0, 0x05, 0xB1};

std::string pathBelowTop(const std::string& name) {
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

} // namespace

bool IdentificationBytes::read(uint32_t offset, uint32_t& value) const {
    if (offset == 0xFD0) {
        value = pid4;
        return true;
    }
    if (offset >= 0xFE0 && offset <= 0xFFC && offset % 4 == 0) {
        const uint32_t index = (offset - 0xFE0) / 4;
        value = index < 4 ? pid[index] : kComponentId[index - 4];
        return true;
    }
    return false;
}

RegisterBlockMessages::RegisterBlockMessages(zt::DescriptorComponent& owner)
    : owner_(owner), path_(pathBelowTop(owner.getHierarchicalName())) {}

void RegisterBlockMessages::setDiagnostics(int64_t level) {
    diagnostics_ = static_cast<uint32_t>(std::clamp<int64_t>(level, 0, 4));
}

void RegisterBlockMessages::traceRead(uint32_t offset) {
    if (diagnostics_ == 4)
        owner_.messagef(zt::kSeverityInfo, "%s: read from 0x%x\n", path_.c_str(), offset);
}

void RegisterBlockMessages::traceWrite(uint32_t offset, uint32_t value) {
    if (diagnostics_ == 4)
        owner_.messagef(zt::kSeverityInfo, "%s: write of 0x%x to address 0x%x\n", path_.c_str(), value, offset);
}

void RegisterBlockMessages::invalidRead(uint32_t offset) {
    owner_.messagef(zt::kSeverityInfo, "%s: read from invalid address 0x%03x: RAZ \n", path_.c_str(), offset);
}

void RegisterBlockMessages::ignoredWrite(uint32_t offset, uint32_t value) {
    owner_.messagef(zt::kSeverityWarning, "%s: write of 0x%x to 0x%x ignored\n", path_.c_str(), value, offset);
}

} // namespace Tovo4_RD_Halvard_NMS
