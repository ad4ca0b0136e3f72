#pragma once

#include "framework/devud/Transaction.h"

#include <cstdint>

namespace far_atomic {

enum far_atomic_op_t : uint8_t {
    atomic_add = 0,
    atomic_bit_clear = 1,
    atomic_exclusive_or = 2,
    atomic_bit_set = 3,
    atomic_signed_max = 4,
    atomic_signed_min = 5,
    atomic_unsigned_max = 6,
    atomic_unsigned_min = 7,
    atomic_swap = 8,
    atomic_compare_and_swap = 9,
    atomic_metadata_op = 16,
};

const char* operationName(uint32_t op);

} // namespace far_atomic

namespace pv {

// An atomic operation a transaction asks the server to perform on memory.
struct FarAtomicRequest {
    uint8_t operand[32] = {}; // compare-and-swap: compare value, then replacement
    uint8_t prior[16] = {};
    int32_t status = 0;
    uint8_t op = 0;
    uint8_t size = 0;
    uint8_t returns_prior = 0;
    uint8_t prior_valid = 0;
    uint8_t big_endian = 0;
    uint8_t serviced = 0;

    FarAtomicRequest() = default;
    FarAtomicRequest(far_atomic::far_atomic_op_t op, bool bigEndian, bool returnsPrior, const uint8_t* operandBytes,
                     uint8_t size);

    bool isWellFormed() const;
    // Applies the operation to `size` bytes at memory; the status tells whether it was served.
    void perform(uint8_t* memory);
    void setStatus(Tx_Result result) { status = static_cast<int32_t>(result); }
    // SLVERR while no server has answered.
    Tx_Result getStatus() const { return status == 0 ? Tx_Result::SLVERR : static_cast<Tx_Result>(status); }
};

} // namespace pv
