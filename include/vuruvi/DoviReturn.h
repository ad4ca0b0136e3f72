#pragma once
// Result codes of every host-facing Dovi operation and the factory error severities.

#include <cstdint>

namespace vuruvi {

enum DoviReturn_t : uint32_t {
    DOVI_STATUS_OK = 0,
    DOVI_STATUS_GeneralError = 1,
    DOVI_STATUS_UnknownCommand = 2,
    DOVI_STATUS_IllegalArgument = 3,
    DOVI_STATUS_CmdNotSupported = 4,
    DOVI_STATUS_ArgNotSupported = 5,
    DOVI_STATUS_InsufficientResources = 6,
    DOVI_STATUS_TargetNotResponding = 7,
    DOVI_STATUS_TargetBusy = 8,
    DOVI_STATUS_BufferSize = 9,
    DOVI_STATUS_SecurityViolation = 10,
    DOVI_STATUS_PermissionDenied = 11,
};

enum DoviFactorySeverity_t : uint32_t {
    DOVIFACT_SEVERITY_OK = 0,
    DOVIFACT_SEVERITY_WARNING = 1,
    DOVIFACT_SEVERITY_ERROR = 2,
};

} // namespace vuruvi
