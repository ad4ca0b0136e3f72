#include "framework/devud/FarAtomic.h"

#include <cstring>

namespace far_atomic {
namespace {

using Apply = uint64_t (*)(uint64_t m, uint64_t v, unsigned bits);

uint64_t signExtend(uint64_t x, unsigned bits) {
    const unsigned shift = 64 - bits;
    return static_cast<uint64_t>(static_cast<int64_t>(x << shift) >> shift);
}

struct OperationRow {
    const char* name;
    uint32_t wellFormedSizes; // bit n: size n is well formed
    bool keepsBigEndian;      // only arithmetic reads operands as numbers
    Apply apply;              // null: raw bytes (swap, compare-and-swap) or no data
};

constexpr uint32_t k1248 = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
constexpr uint32_t k124816 = k1248 | (1u << 16);

const OperationRow kOperations[] = {
    {"atomic_add", k1248, true, [](uint64_t m, uint64_t v, unsigned) { return m + v; }},
    {"atomic_bit_clear", k124816, false, [](uint64_t m, uint64_t v, unsigned) { return m & ~v; }},
    {"atomic_exclusive_or", k1248, false, [](uint64_t m, uint64_t v, unsigned) { return m ^ v; }},
    {"atomic_bit_set", k124816, false, [](uint64_t m, uint64_t v, unsigned) { return m | v; }},
    {"atomic_signed_max", k1248, true,
     [](uint64_t m, uint64_t v, unsigned b) {
         return static_cast<int64_t>(signExtend(m, b)) >= static_cast<int64_t>(signExtend(v, b)) ? m : v;
     }},
    {"atomic_signed_min", k1248, true,
     [](uint64_t m, uint64_t v, unsigned b) {
         return static_cast<int64_t>(signExtend(m, b)) <= static_cast<int64_t>(signExtend(v, b)) ? m : v;
     }},
    {"atomic_unsigned_max", k1248, true, [](uint64_t m, uint64_t v, unsigned) { return m >= v ? m : v; }},
    {"atomic_unsigned_min", k1248, true, [](uint64_t m, uint64_t v, unsigned) { return m <= v ? m : v; }},
    {"atomic_swap", k124816, false, nullptr},
    {"atomic_compare_and_swap", k124816, false, nullptr},
    {nullptr, 0, false, nullptr},
    {nullptr, 0, false, nullptr},
    {nullptr, 0, false, nullptr},
    {nullptr, 0, false, nullptr},
    {nullptr, 0, false, nullptr},
    {nullptr, 0, false, nullptr},
    {"atomic_metadata_op", 0x1FFFF, false, nullptr},
};
constexpr uint32_t kRowCount = sizeof(kOperations) / sizeof(kOperations[0]);

} // namespace

const OperationRow* row(uint32_t op) { return op < kRowCount && kOperations[op].name ? &kOperations[op] : nullptr; }

const char* operationName(uint32_t op) {
    const OperationRow* r = row(op);
    return r ? r->name : "unknown";
}

} // namespace far_atomic

namespace pv {
namespace {

uint64_t load(const uint8_t* p, unsigned size, bool bigEndian) {
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i)
        v |= uint64_t(p[bigEndian ? size - 1 - i : i]) << (8 * i);
    return v;
}

void store(uint8_t* p, uint64_t v, unsigned size, bool bigEndian) {
    for (unsigned i = 0; i < size; ++i)
        p[bigEndian ? size - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

FarAtomicRequest::FarAtomicRequest(far_atomic::far_atomic_op_t op_, bool bigEndian, bool returnsPrior,
                                   const uint8_t* operandBytes, uint8_t size_)
    : op(op_), size(size_) {
    returns_prior = returnsPrior || (op >= far_atomic::atomic_swap && op <= 15);
    const far_atomic::OperationRow* row = far_atomic::row(op);
    big_endian = bigEndian && row && row->keepsBigEndian;
    if (size <= 16 && operandBytes)
        std::memcpy(operand, operandBytes, op == far_atomic::atomic_compare_and_swap ? 2u * size : size);
}

bool FarAtomicRequest::isWellFormed() const {
    const far_atomic::OperationRow* row = far_atomic::row(op);
    return row && size <= 16 && ((row->wellFormedSizes >> size) & 1);
}

void FarAtomicRequest::perform(uint8_t* memory) {
    using namespace far_atomic;
    if (returns_prior && size <= 16) {
        std::memcpy(prior, memory, size);
        prior_valid = 1;
    }
    const OperationRow* row = far_atomic::row(op);
    bool served = false;
    if (row && op == atomic_metadata_op) {
        served = size == 1 || size == 2 || size == 4 || size == 8;
    } else if (row && size == 16) {
        if (op == atomic_bit_clear || op == atomic_bit_set) {
            for (unsigned half = 0; half < 16; half += 8)
                store(memory + half, row->apply(load(memory + half, 8, false), load(operand + half, 8, false), 64), 8,
                      false);
            served = true;
        } else if (op == atomic_swap) {
            std::memcpy(memory, operand, 16);
            served = true;
        } else if (op == atomic_compare_and_swap) {
            if (std::memcmp(memory, operand, 16) == 0)
                std::memcpy(memory, operand + 16, 16);
            served = true;
        }
    } else if (row && (size == 1 || size == 2 || size == 4 || size == 8)) {
        if (op == atomic_swap) {
            std::memcpy(memory, operand, size);
        } else if (op == atomic_compare_and_swap) {
            if (std::memcmp(memory, operand, size) == 0)
                std::memcpy(memory, operand + size, size);
        } else {
            const uint64_t m = load(memory, size, big_endian);
            const uint64_t v = load(operand, size, big_endian);
            store(memory, row->apply(m, v, 8 * size), size, big_endian);
        }
        served = true;
    }
    setStatus(served ? Tx_Result::OK : Tx_Result::SLVERR);
}

} // namespace pv
