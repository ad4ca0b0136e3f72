#pragma once
// Value records the SMMUv3 model builds through this library: the hazard scope of a received
// DVM TLB invalidation, and why a page request was answered without software.

#include <cstdint>

namespace smmuv3 {

// The three fields of a DVM TLB-invalidation message that decide its hazard scope.
struct dvm_tlb_invalidate_t {
    uint64_t option = 0; // bit 0 block, bit 1 hazard present, bits 47:44 block-size code
    uint8_t qualifier = 0;
    uint64_t address = 0;
};

struct dvm_hazard_scope_t {
    enum : uint32_t { none = 0, block = 1, everything = 2 };
    uint32_t kind = none;
    // Meaningful for a block only.
    uint8_t qualifier = 0;
    uint32_t size_code = 0;
    uint64_t address = 0;
};

dvm_hazard_scope_t dvm_hazard_scope_of(const dvm_tlb_invalidate_t& message);

struct auto_response_cause_t {
    const char* origin = nullptr; // null: no cause
    uint64_t request_id = 0;
    uint64_t queue_state = 0;
    uint64_t details[3] = {};

    static auto_response_cause_t from_queue_state(uint64_t request_id, bool queue_full, bool abort_state, bool smmuen,
                                                  bool smmuen_acknowledged, bool priqen, bool priqen_acknowledged,
                                                  bool disabled_by_error, uint32_t security_state,
                                                  const char* origin);
};

} // namespace smmuv3
