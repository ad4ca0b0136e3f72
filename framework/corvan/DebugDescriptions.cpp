#include "framework/corvan/DebugDescriptions.h"

#include <utility>

namespace zt {

namespace {

vuruvi::DoviReturn_t readText(void* source, uint32_t, std::string& out, bool) {
    const auto* text = static_cast<const std::string*>(source);
    if (&out != text)
        out = *text;
    return vuruvi::DOVI_STATUS_OK;
}

} // namespace

DoviRegisterDescription extendedFeaturesRegister(uint32_t id) {
    DoviRegisterDescription etfr;
    etfr.name = "ETFR";
    etfr.groups = "ExtendedTargetFeatureRegisterGroup";
    etfr.id = id;
    etfr.bitsWide = 0;
    etfr.display = vuruvi::DOVI_REGTYPE_STRING;
    etfr.description = "Extended Target Features";
    etfr.attribute = vuruvi::DOVI_REG_READ_ONLY;
    etfr.hasSideEffects = true;
    etfr.groupFlag = true;
    return etfr;
}

DebugRegisterTables debugRegisterTables(const std::string& extendedFeatures,
                                        std::vector<DoviRegisterTableEntry> deviceRegisters,
                                        std::vector<DoviRegisterDelegates> deviceDelegates) {
    DebugRegisterTables tables{std::move(deviceRegisters), std::move(deviceDelegates)};
    const uint32_t id = tables.registers.empty() ? 0 : 1;
    tables.registers.push_back({extendedFeaturesRegister(id), true});
    DoviRegisterDelegates etfr;
    etfr.textRead = {const_cast<std::string*>(&extendedFeatures), &readText};
    tables.delegates.push_back(etfr);
    return tables;
}

} // namespace zt
