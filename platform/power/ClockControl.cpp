#include "platform/power/ClockControl.h"

#include "framework/component/Assert.h"

#include <algorithm>
#include <cstdio>
#include <deque>

namespace Tovo4_RD_Halvard_NMS::power {

namespace {

using K = ClockKind;
using B = ClockBlock;
using O = ClockOutputs;
constexpr bool dec = false, hex = true;

// The cluster clock's selection when it runs synchronously, and the selection value it sends
// for that source.
constexpr uint32_t kClusterSyncSelect = 0x80, kClusterSyncSource = 10;
constexpr uint32_t kClusterForceMask = 0x2F, kSystemForceMask = 0x1EB;
constexpr uint32_t kForceStatus = 0xA00, kForceSet = 0xA04, kForceClear = 0xA08;
constexpr uint32_t kCores = 8;

// Names built per core live as long as the member tables that point at them.
const char* keep(const std::string& text) {
    static std::deque<std::string> texts;
    texts.push_back(text);
    return texts.back().c_str();
}

std::vector<ClockMember> clusterMembers() {
    std::vector<ClockMember> m = {
        {B::Cluster, 0x800, "PPUCLK_CTRL", "PPUCLK_CTRL", K::SelectorWithDelay, dec, -1, O::None, 0, 0x1},
        {B::Cluster, 0x804, "PPUCLK_DIV", "PPUCLK_DIV", K::Divider, dec, -1, O::None, 0, 0x1F},
        {B::Cluster, 0x810, "PCLK_CTRL", "PCLK_CTRL", K::NibbleDividerWithDelay, hex, -1, O::None, 0, 0xF},
        {B::Cluster, 0x814, "PCLK_DIV", "PCLK_DIV", K::NibbleDividerWithDelay, hex, -1, O::None, 0, 0xF},
        {B::Cluster, 0x820, "ATCLK_CTRL", "ATCLK_CTRL", K::NibbleDividerWithDelay, hex, -1, O::None, 0, 0xF},
        {B::Cluster, 0x824, "ATCLK_DIV", "ATCLK_DIV", K::NibbleDividerWithDelay, hex, -1, O::None, 0, 0xF},
        {B::Cluster, 0x830, "GICCLK_CTRL", "GICCLK_CTRL", K::NibbleDividerWithDelay, hex, -1, O::None, 0, 0xF},
        {B::Cluster, 0x840, "AMBACLK_CTRL", "AMBACLK_CTRL", K::NibbleNewDivider, hex, -1, O::None, 0, 0xF},
        {B::Cluster, 0x850, "CLUSCLK_CTRL", "CPUCLK_CTRL", K::SelectorWithOutputs, dec, 0, O::Cluster, 0, 0},
        {B::Cluster, 0x854, "CLUSCLK_DIV", "CLUSTERCLK_DIV", K::Divider, dec, 0, O::Cluster, 0, 0},
    };
    // Per core, in the order the reset writes them: control, divider, modulator.
    for (uint32_t n = 0; n < kCores; ++n) {
        const uint32_t base = 0x860 + 0x10 * n;
        const std::string core = std::to_string(n);
        const int32_t cap = static_cast<int32_t>(n + 1);
        const char* ctrl = keep("CORE" + core + "CLK_CTRL");
        m.push_back({B::Cluster, base, ctrl, ctrl, K::SelectorWithOutputs, dec, cap, O::Core, n, 0x101});
        m.push_back({B::Cluster, base + 4, keep("CORE" + core + "CLK_DIV1"), keep("CORECLK" + core + "_DIV"),
                     K::Divider, dec, cap, O::Core, n, 0x001F001F});
        m.push_back({B::Cluster, base + 0xC, keep("CORE" + core + "CLK_MOD1"), keep("CORECLK" + core + "_MOD"),
                     K::Modulator, dec, cap, O::Core, n, 0xFF});
    }
    return m;
}

std::vector<ClockMember> debugMembers() {
    return {
        {B::Debug, 0x810, "TRACECLK_CTRL", "TRACECLK_CTRL", K::NarrowReserved, hex, -1, O::None, 0, 0x1},
        {B::Debug, 0x814, "TRACECLK_DIV1", "TRACECLK_DIV1", K::Divider, hex, -1, O::None, 0, 0x1F},
        {B::Debug, 0x820, "PCLKDBG_CTRL", "PCLKDBG_CTRL", K::NibbleDivider, hex, -1, O::None, 0, 0xF0},
        {B::Debug, 0x830, "ATCLKDBG_CTRL", "ATCLKDBG_CTRL", K::NarrowReserved, hex, -1, O::None, 0, 0x1},
        {B::Debug, 0x834, "ATCLKDBG_DIV1", "ATCLKDBG_DIV1", K::Divider, hex, -1, O::None, 0, 0x1F},
    };
}

std::vector<ClockMember> systemMembers() {
    std::vector<ClockMember> m;
    // Pairs of a selector and its divider one word above it.
    const std::pair<uint32_t, const char*> pairs[] = {
        {0x800, "PPUCLK"},  {0x820, "TESSALCLK"}, {0x830, "TCU1CLK"},   {0x838, "TCU2CLK"},
        {0x840, "TCU3CLK"}, {0x848, "TCU4CLK"},   {0x850, "GICCLK"},    {0x860, "PCLKSCP"},
        {0x870, "SYSPERCLK"}, {0x880, "MEMVARCLK"}, {0x890, "SYSPCLKDBG"}, {0x8A0, "UARTCLK"},
    };
    for (const auto& [offset, stem] : pairs) {
        const std::string name(stem);
        const bool silent = name == "GICCLK" || name == "UARTCLK";
        const char* ctrl = keep(name + "_CTRL");
        const char* div = keep(name + "_DIV1");
        m.push_back({B::System, offset, ctrl, ctrl, silent ? K::NarrowSilent : K::NarrowWithDelay, hex, -1, O::None,
                     0, 0x1});
        m.push_back({B::System, offset + 4, div, div, K::Divider, hex, -1, O::None, 0, 0x1F});
    }
    return m;
}

std::string hexText(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

} // namespace

const std::vector<ClockMember>& clockMembers(ClockBlock block) {
    static const std::vector<ClockMember> cluster = clusterMembers(), debug = debugMembers(),
                                          system = systemMembers();
    switch (block) {
    case B::Cluster: return cluster;
    case B::Debug: return debug;
    case B::System: break;
    }
    return system;
}

const ClockMember* findClockMember(ClockBlock block, uint32_t offset) {
    const auto& members = clockMembers(block);
    auto found = std::find_if(members.begin(), members.end(), [&](const ClockMember& m) { return m.offset == offset; });
    return found == members.end() ? nullptr : &*found;
}

ClockBank::ClockBank(ClockBlock block, ClockHost& host)
    : block_(block), host_(host), members_(clockMembers(block)), values_(members_.size(), 0) {}

bool ClockBank::decodes(uint32_t offset) const {
    if (block_ != B::Debug && offset >= kForceStatus && offset <= kForceClear && offset % 4 == 0)
        return true;
    return findClockMember(block_, offset) != nullptr;
}

uint32_t& ClockBank::value(uint32_t offset) {
    const ClockMember* m = findClockMember(block_, offset);
    ZT_ASSERT(m);
    return values_[static_cast<size_t>(m - members_.data())];
}

uint32_t ClockBank::stored(uint32_t offset) const { return const_cast<ClockBank*>(this)->value(offset); }

// A synchronous clock reads as running from source 0 and undivided.
uint32_t ClockBank::read(uint32_t offset) {
    if (offset == kForceStatus)
        return force_;
    if (offset == kForceSet || offset == kForceClear)
        return 0;
    const ClockMember* m = findClockMember(block_, offset);
    if (!m)
        return 0;
    const uint32_t v = value(offset);
    if (m->capBit < 0 || !host_.synchronous(m->capBit))
        return v;
    return m->kind == K::SelectorWithOutputs ? (v & ~0xFEu) | 1 : 0;
}

bool ClockBank::write(uint32_t offset, uint32_t v) {
    if (block_ != B::Debug && (offset == kForceSet || offset == kForceClear || offset == kForceStatus)) {
        if (offset == kForceStatus)
            return true;
        if (block_ == B::Cluster) {
            if (v & kClusterForceMask)
                force_ = offset == kForceSet ? 1 : 0;
        } else if (offset == kForceSet) {
            force_ |= v & kSystemForceMask;
        } else {
            force_ &= ~(v & kSystemForceMask);
        }
        return true;
    }
    const ClockMember* m = findClockMember(block_, offset);
    if (!m)
        return false;
    value(offset) = apply(*m, v);
    return true;
}

void ClockBank::reset(uint32_t clusterClksel, uint32_t clusterClkdiv) {
    force_ = 0;
    for (const ClockMember& m : members_) {
        uint32_t v = m.resetWrite;
        if (m.outputs == O::Cluster)
            v = m.kind == K::Divider ? clusterClkdiv : clusterClksel;
        value(m.offset) = apply(m, v);
    }
}

void ClockBank::report(const std::string& text, uint32_t severity) {
    if (host_.clockDiagnostics() != 0)
        host_.clockReport(severity, text);
}

std::string ClockBank::number(uint32_t v, bool hexadecimal) const {
    return hexadecimal ? hexText(v) : std::to_string(v);
}

uint32_t ClockBank::apply(const ClockMember& m, uint32_t v) {
    switch (m.kind) {
    case K::Divider:
    case K::NibbleDivider:
    case K::NibbleNewDivider:
    case K::NibbleDividerWithDelay: return divider(m, v);
    case K::Modulator: return modulator(m, v);
    default: return selector(m, v);
    }
}

uint32_t ClockBank::selector(const ClockMember& m, uint32_t v) {
    const std::string head = host_.clockPath() + ": " + m.message + " set to 0x" + hexText(v) + " (";
    const uint32_t delay = v >> 24;
    switch (m.kind) {
    case K::SelectorWithOutputs: {
        const bool core = m.outputs == O::Core;
        const uint32_t s = host_.synchronous(m.capBit) ? (core ? 1 : kClusterSyncSelect) : v & 0xFF;
        std::string text = head;
        if (s == 0) {
            text += "Gated";
            host_.driveEnable(m.outputs, m.core, zt::Signal::Clear);
        } else {
            text += "clksel: " + std::to_string(s);
            host_.driveEnable(m.outputs, m.core, zt::Signal::Set);
            host_.driveSelect(m.outputs, m.core, !core && s == kClusterSyncSelect ? kClusterSyncSource : s - 1);
        }
        report(text + ")\n");
        if (core && host_.clusterSync())
            host_.driveSelect(O::Cluster, 0, kClusterSyncSource);
        return s * 0x101;
    }
    case K::SelectorWithDelay:
    case K::NarrowWithDelay: {
        const bool narrow = m.kind == K::NarrowWithDelay;
        const uint32_t s = v & (narrow ? 0x3 : 0xFF);
        report(head + (s ? "clksel: " + number(s, m.hexadecimal) : std::string("Gated")) +
               ", delay: " + number(delay, m.hexadecimal) + ")\n");
        return s * 0x101 | delay << 24;
    }
    case K::NarrowReserved: {
        const uint32_t s = v & 0x3;
        if (s != 0) {
            const std::string text = head + "clksel: " + hexText(s) + ")\n";
            report(text);
            if (s == 3)
                report(text + "Writing a RESERVED value : 3 to clksel, allowed: 0,1,2\n", 0);
        }
        return s * 0x101;
    }
    default: return (v & 0x3) * 0x101; // silent
    }
}

uint32_t ClockBank::divider(const ClockMember& m, uint32_t v) {
    const std::string head = host_.clockPath() + ": " + m.message + " set to 0x" + hexText(v) + " (";
    if (m.kind != K::Divider) {
        const uint32_t d = (v >> 4) & 0xF;
        const std::string divided = number(d + 1, true) + ")\n";
        if (m.kind == K::NibbleDividerWithDelay) {
            const uint32_t delay = v >> 24;
            const std::string first = head + ", delay: " + hexText(delay) + ")\n";
            report(first);
            report(first + "new divider: " + divided);
            return d * 0x1010 | delay << 24;
        }
        report(head + (m.kind == K::NibbleNewDivider ? "new divider: " : "divider: ") + divided);
        return d * 0x1010;
    }
    const bool sync = m.capBit >= 0 && host_.synchronous(m.capBit);
    const uint32_t d = sync ? 0 : v & 0x1F;
    const bool core = m.outputs == O::Core;
    report(head + (core ? " divider: " : "divider: ") + number(d + 1, m.hexadecimal) + ")\n");
    if (m.outputs == O::Cluster) {
        host_.driveRate(O::Cluster, 0, 1, d + 1);
    } else if (core && !sync) {
        const uint32_t mod = value(m.offset + 8);
        const uint32_t numerator = mod >> 24, denominator = (mod >> 16) & 0xFF;
        // The same rate the modulator's own write gives, so rewriting an unchanged divider
        // after a modulator write leaves the rate alone.
        if (numerator != 0)
            host_.driveRate(O::Core, m.core, numerator, denominator ? denominator * (d + 1) : d + 1);
    }
    return d * 0x10001;
}

uint32_t ClockBank::modulator(const ClockMember& m, uint32_t v) {
    uint32_t n = 0, r = 0;
    if (host_.synchronous(m.capBit)) {
        host_.driveEnable(O::Core, m.core, zt::Signal::Clear);
    } else {
        n = (v >> 8) & 0xFF;
        r = v & 0xFF;
        if (n == 0) {
            host_.driveEnable(O::Core, m.core, zt::Signal::Clear);
        } else if (r == 0) {
            host_.driveEnable(O::Core, m.core, zt::Signal::Set);
        } else {
            const uint32_t d = (value(m.offset - 8) >> 16) & 0x1F;
            host_.driveRate(O::Core, m.core, n, r * (d + 1));
        }
    }
    const uint32_t now = n << 24 | r << 16 | (v & 0xFFFF);
    report(host_.clockPath() + ": " + m.message + " set to 0x" + hexText(now) + "\n");
    return now;
}

} // namespace Tovo4_RD_Halvard_NMS::power
