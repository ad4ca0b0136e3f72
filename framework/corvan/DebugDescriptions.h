#pragma once
// The register tables a generated component hands its debug adaptor: its device registers,
// closed by the extended-target-feature register "ETFR" every generated component carries.

#include "framework/debug/DoviTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

// ETFR: a read-only string with side effects in the pseudo group
// "ExtendedTargetFeatureRegisterGroup".
DoviRegisterDescription extendedFeaturesRegister(uint32_t id);

struct DebugRegisterTables {
    std::vector<DoviRegisterTableEntry> registers;
    // One per register entry that has delegates, in table order.
    std::vector<DoviRegisterDelegates> delegates;
};

// The device rows, then ETFR: id 0 when it is the only register, 1 behind device rows. ETFR
// reads the text (the component's extended-features text, which must outlive the adaptor).
DebugRegisterTables debugRegisterTables(const std::string& extendedFeatures,
                                        std::vector<DoviRegisterTableEntry> deviceRegisters = {},
                                        std::vector<DoviRegisterDelegates> deviceDelegates = {});

} // namespace zt
