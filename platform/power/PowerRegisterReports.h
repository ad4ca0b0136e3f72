#pragma once
// What the power blocks report about register accesses: an invalid address at every
// diagnostics level, and every access at level 4. The texts leave out the block's path, which
// the block's message sink puts in front.

#include "framework/registers/RegisterFile.h"

namespace Tovo4_RD_Halvard_NMS::power {

// traceWrites: also report every write at level 4.
zt::registers::BlockSettings powerBlockSettings(const zt::registers::AccessPolicy& policy, bool traceWrites = true);

} // namespace Tovo4_RD_Halvard_NMS::power
