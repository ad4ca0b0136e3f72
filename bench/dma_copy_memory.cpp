#include "dma_copy_memory.h"

#include <cstring>

namespace {

struct Ram final : MemoryGenerator {
    std::vector<uint8_t>& bytes;
    explicit Ram(std::vector<uint8_t>& b) : bytes(b) {}
    bool read(uint32_t address, uint32_t sizeCode, uint32_t& value) override {
        value = 0;
        std::memcpy(&value, &bytes[address], 1u << sizeCode);
        return true;
    }
    bool write(uint32_t address, uint32_t sizeCode, uint32_t value) override {
        std::memcpy(&bytes[address], &value, 1u << sizeCode);
        return true;
    }
    void setDefaultAttributes(uint32_t, uint32_t) override {}
};

} // namespace

std::unique_ptr<MemoryGenerator> makeMemoryGenerator(std::vector<uint8_t>& bytes) {
    return std::make_unique<Ram>(bytes);
}
