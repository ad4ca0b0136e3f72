#pragma once
// The compute subsystem's netlist: every binding in the order the connection builder makes
// them, from rules stated once (ticks, lines, clock-control families, private interrupts by
// N = 16c + k, redistributor links, interrupt tables). Each binding names the share of the
// netlist it belongs to.

#include "framework/corvan/ComponentDescriptor.h"

#include <cstdint>
#include <vector>

namespace Tovo4_RD_Halvard_NMS::css {

constexpr uint32_t kIrqs = 224;
constexpr uint32_t kSpiLines = 960;

enum class Share : uint8_t {
    TicksSmmuClockControls,  // ticks, lines from irqs, cross-trigger, SMMU paths, clock controls, CP interrupts
    CoreClocks,              // cross-trigger of cluster 1, mesh ports, per-core clocks, enables, clock outputs
    MemorySide,              // mesh memory side, clocks, configuration, resets, first private interrupts
    BusPaths,                // memory windows, control processors into the mesh, fabrin outputs
    PrivateInterrupts,       // the rest of the private interrupts, first redistributor links
    Redistributors,          // remaining redistributor links and wake requests
    SharedInterrupts,        // child interrupts onto lines, lines to the distributor, PLL inputs
};

struct NetBinding {
    zt::ConnectionRow row;
    Share share;
};

// In the order the builder makes them.
const std::vector<NetBinding>& cssNetlist();

// The lines a child interrupt output drives: (source "child.port[i]", line).
struct LineSource {
    const char* source;
    uint32_t line;
};
const std::vector<LineSource>& sharedInterruptSources();

// The nine private interrupt outputs of a position, with the element of ppi_in_N each drives.
struct PrivateInterrupt {
    const char* port;
    uint32_t element;
};
const std::vector<PrivateInterrupt>& privateInterrupts();

// The socket's window: only the low four bits of sid_node_id choose it.
uint64_t socketWindowBase(uint64_t sidNodeId);
constexpr uint64_t kSocketWindowSize = uint64_t(1) << 42;

} // namespace Tovo4_RD_Halvard_NMS::css
