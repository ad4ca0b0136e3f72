// A FastRAM configuration file, line by line, into an empty store; a line that fails is
// reported, and whatever ranges it accepted stay inside the address space.
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/devud/FastRAM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!file) return 0;
    FastRAM::BusMaster store;
    store.parseConfig(file, "fuzz.cfg");
    std::fclose(file);
    for (uint64_t address : {uint64_t(0), uint64_t(1) << 39, ~uint64_t(0)}) store.covers(address, 8);
    store.masterEnabled("cluster0.core0");
    return 0;
}
