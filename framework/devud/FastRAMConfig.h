#pragma once
// Whether the process uses the FastRAM store, and the name of its configuration file: one
// record per process ("FastRAMConfig"), shared by every simulation library in it.

namespace FastRAM {

struct FastRAMConfig {
    char fileName[261];
    bool enabled;

    // Reads ZARARAD_FASTRAM: a true word selects "FastRAM.cfg", a false word or nothing
    // disables the model, any other text is the configuration file's name.
    FastRAMConfig();

    // The process's record, filled from the environment by its first user.
    static FastRAMConfig& instance();
};

static_assert(sizeof(FastRAMConfig) == 262, "the record's size is its identity in the process registry");

// The same as FastRAMConfig::instance().
FastRAMConfig& fastRAMConfig();

} // namespace FastRAM
