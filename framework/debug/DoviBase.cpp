#include "framework/debug/DoviBase.h"

#include <cstring>

namespace zt {

DoviBase::DoviBase(const std::string& instanceName, ComponentWithPorts* owner)
    : instanceName_(instanceName), owner_(owner), sdovi_(this) {}

DoviBase::~DoviBase() = default;

vuruvi::CAInterface* DoviBase::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                               vuruvi::if_rev_t* actualRev) {
    if (ifName && std::strcmp(ifName, vuruvi::Dovi::IFNAME()) == 0 && minRev <= vuruvi::Dovi::IFREVISION()) {
        if (actualRev)
            *actualRev = vuruvi::Dovi::IFREVISION();
        return &sdovi_;
    }
    return nullptr;
}

void DoviBase::setup(const DoviDescriptions& descriptions, const vuruvi::DoviParameterInfo_t* parameters,
                     uint32_t parameterCount) {
    descriptions_ = descriptions;
    parameterInfos_.assign(parameters, parameters ? parameters + parameterCount : parameters);
}

void DoviBase::setupParameterValues(const vuruvi::DoviParameterInfo_t* parameters, uint32_t parameterCount,
                                    const std::vector<vuruvi::DoviParameterValue_t>& values) {
    parameterInfos_.assign(parameters, parameters ? parameters + parameterCount : parameters);
    parameterValues_ = values;
}

uint32_t DoviBase::addRegister(const DoviRegisterEntry& entry) {
    registerMap_.push_back(entry);
    registerMap_.back().isField = false;
    return entry.id;
}

void DoviBase::addField(const DoviRegisterEntry& entry) {
    registerMap_.push_back(entry);
    registerMap_.back().isField = true;
}

void DoviBase::stop() {
    if (stopDelegate_)
        stopDelegate_();
}

vuruvi::DoviReturn_t DoviBase::RegisterRead(uint32_t, uint64_t*, bool) { return vuruvi::DOVI_STATUS_CmdNotSupported; }
vuruvi::DoviReturn_t DoviBase::RegisterReadString(uint32_t, std::string&, bool) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::RegisterWrite(uint32_t, uint64_t, bool) { return vuruvi::DOVI_STATUS_CmdNotSupported; }
vuruvi::DoviReturn_t DoviBase::RegisterWriteString(uint32_t, const std::string&, bool) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}

vuruvi::DoviReturn_t DoviBase::memoryWriteInSimThread(vuruvi::DoviAddrComplete_t, uint32_t, uint32_t, const void*,
                                                      uint32_t*, bool) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}

vuruvi::DoviReturn_t DoviBase::memoryReadInSimThread(vuruvi::DoviAddrComplete_t, uint32_t, uint32_t, void*,
                                                     uint32_t*, bool) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}

} // namespace zt
