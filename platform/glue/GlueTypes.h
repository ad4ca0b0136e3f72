#pragma once
// Types that protocols carry on behalf of models built elsewhere. Value types are enumerations
// whose values their owning models define; the others are only ever passed by pointer.

#include <cstdint>

enum ATKeyCode : uint32_t {};
enum mmc_cmd_t : uint32_t {};
enum mmc_resp_t : uint32_t {};
enum ps2clockdata_state : uint32_t {};
enum VLSwitch_InputFilter : uint32_t {};
enum VLSwitch_RouteOption : uint32_t {};

struct VisRasterLayout;
struct VisEvent;
class VisRegion;
class FlashLoader;
struct EthernetFrame;

namespace Kaltor {
class kaltor_if;
}
namespace SMMUv3Xandel {
struct smmuv3xandel_identify_protocol_extra_t;
}

namespace zt {
// What a scheduler thread is set up with; only the stack size is read.
struct SchedulerThreadParameters {
    uint64_t stackSize = 0;
};
} // namespace zt
