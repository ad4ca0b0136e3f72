#include "framework/runtime/GlobalSystemAttributes.h"

#include "framework/component/GlobMatch.h"

namespace {

GlobalSystemAttributes* current = nullptr;

struct PatternRow {
    const char* pattern;
    bool visible;
};

// Later rows refine earlier ones: the last match decides.
const PatternRow kPlatformPatterns[] = {
    {"*.fail", false},
    {"*.failmsg", false},
    {"*.periphid_24", false},
    {"*.periphid_generic", false},
    {"*.ram_generic", false},
    {"*.periph_framesize", false},
    {"soc.dx644_smc.*", false},
    {"css.scp.vyxtalvoj4ct.*", false},
    {"css.mcp.vyxtalvoj4ct.*", false},
    {"css.scp.debug_pik.ppu_debug_top.*", false},
    {"*.resetOrGate.*", false},
    {"*.clkSelector.*", false},
    {"*.clkGate.*", false},
    {"css.cluster*.*", false},
    {"css.cluster*.semihosting*", true},
    {"css.cluster*.semihosting*SVC", false},
    {"css.cluster*.cpu*.AA64nAA32", true},
    {"css.dx910.id_mapping", false},
    {"soc.memvar1*.IF*", false},
    {"soc.memvar1*.MEMORY_WIDTH", false},
};

// Built at load; the broker's creation enters the patterns.
Tovo4_RD_Halvard_GlobalSystemAttributes platformAttributes;

} // namespace

GlobalSystemAttributes::GlobalSystemAttributes() { current = this; }

GlobalSystemAttributes::~GlobalSystemAttributes() {
    if (current == this)
        current = nullptr;
}

void GlobalSystemAttributes::addHiddenPattern(const std::string& pattern) {
    if (!pattern.empty())
        patterns_.push_back({pattern, false});
}

void GlobalSystemAttributes::addVisiblePattern(const std::string& pattern) {
    if (!pattern.empty())
        patterns_.push_back({pattern, true});
}

bool GlobalSystemAttributes::isVisible(const std::string& name) {
    if (name.empty())
        return false;
    bool visible = true;
    for (const Pattern& entry : patterns_)
        if (zt::GlobStyleMatch(entry.pattern, name))
            visible = entry.visible;
    return visible;
}

Tovo4_RD_Halvard_GlobalSystemAttributes::~Tovo4_RD_Halvard_GlobalSystemAttributes() = default;

void Tovo4_RD_Halvard_GlobalSystemAttributes::initialize() {
    for (const PatternRow& row : kPlatformPatterns) {
        if (row.visible)
            addVisiblePattern(row.pattern);
        else
            addHiddenPattern(row.pattern);
    }
}

GlobalSystemAttributes* getGlobalSystemAttributes() { return current; }

std::string Tovo4_RD_Halvard_NMS::getTopComponentName() { return kTopComponentName; }
