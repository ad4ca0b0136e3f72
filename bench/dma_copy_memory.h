#pragma once
// Flat memory behind the DMA engine's generator interface, built in its own translation unit so
// that both the engine and the direct accesses make real virtual calls.
#include "platform/dma/DMAC.h"

#include <cstdint>
#include <memory>
#include <vector>

struct MemoryGenerator : qz_dx630::Generator {
    virtual ~MemoryGenerator() = default;
};
std::unique_ptr<MemoryGenerator> makeMemoryGenerator(std::vector<uint8_t>& bytes);
