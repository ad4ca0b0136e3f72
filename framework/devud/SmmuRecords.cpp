#include "framework/devud/SmmuRecords.h"

namespace smmuv3 {

dvm_hazard_scope_t dvm_hazard_scope_of(const dvm_tlb_invalidate_t& message) {
    dvm_hazard_scope_t scope;
    if (!(message.option & 2))
        return scope;
    if (message.option & 1) {
        scope.kind = dvm_hazard_scope_t::block;
        scope.qualifier = message.qualifier;
        scope.size_code = static_cast<uint32_t>((message.option >> 44) & 0xF);
        scope.address = message.address;
    } else {
        scope.kind = dvm_hazard_scope_t::everything;
    }
    return scope;
}

auto_response_cause_t auto_response_cause_t::from_queue_state(uint64_t request_id, bool queue_full, bool abort_state,
                                                              bool smmuen, bool smmuen_acknowledged, bool priqen,
                                                              bool priqen_acknowledged, bool disabled_by_error,
                                                              uint32_t security_state, const char* origin) {
    auto_response_cause_t cause;
    cause.origin = origin;
    cause.request_id = request_id;
    const bool flags[] = {queue_full, abort_state, smmuen, smmuen_acknowledged, priqen, priqen_acknowledged,
                          disabled_by_error};
    for (unsigned i = 0; i < 7; ++i)
        cause.queue_state |= uint64_t(flags[i]) << i;
    cause.queue_state |= uint64_t(security_state & 3) << 7;
    return cause;
}

} // namespace smmuv3
