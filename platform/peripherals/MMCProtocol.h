#pragma once
// What the card interface and the card agree on beyond the port's behaviours: the response
// codes of a command and the names of the 64 command indexes.

#include "platform/glue/GlueTypes.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

// Codes of mmc_resp_t: short and long responses fill one or four words (word 0 the most
// significant); a host takes 0 and 255 as no response.
constexpr uint32_t kMmcNoResponse = 0;
constexpr uint32_t kMmcShortResponse = 32;
constexpr uint32_t kMmcLongResponse = 128;
constexpr uint32_t kMmcFailed = 255;

// The name of a command index 0 to 63; indexes without a name of their own are "MMC_CMD<n>".
// Null above 63. The texts live as long as the process.
const char* mmcCommandName(uint32_t index);

} // namespace Tovo4_RD_Halvard_NMS
