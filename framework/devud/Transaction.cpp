#include "framework/devud/Transaction.h"

#include <cstring>

namespace ACE {
namespace {

// Each operation with its form inside a shareable domain (inner or outer) and outside one
// (non-shareable or system).
struct OperationRow {
    const char* name;
    ace_operation_t shareable;
    ace_operation_t unshared;
};

const OperationRow kOperations[kOperationCount] = {
    {"ReadNoSnoop", ReadOnce, ReadNoSnoop},
    {"ReadOnce", ReadOnce, ReadNoSnoop},
    {"ReadClean", ReadClean, ReadNoSnoop},
    {"ReadShared", ReadShared, ReadNoSnoop},
    {"ReadNotSharedDirty", ReadNotSharedDirty, ReadNoSnoop},
    {"ReadUnique", ReadUnique, ReadNoSnoop},
    {"CleanShared", CleanShared, CleanShared},
    {"CleanInvalid", CleanInvalid, CleanInvalid},
    {"MakeInvalid", MakeInvalid, MakeInvalid},
    {"CleanUnique", CleanUnique, NoOperation},
    {"MakeUnique", MakeUnique, NoOperation},
    {"WriteNoSnoop", PseudoWriteOnce, WriteNoSnoop},
    {"PseudoWriteOnce", PseudoWriteOnce, WriteNoSnoop},
    {"WriteUnique", WriteUnique, WriteNoSnoop},
    {"WriteLineUnique", WriteLineUnique, WriteNoSnoop},
    {"WriteBack", WriteBack, WriteNoSnoop},
    {"WriteClean", WriteClean, WriteNoSnoop},
    {"Evict", Evict, NoOperation},
    {"Default", Default, Default},
    {"MemoryBarrier", MemoryBarrier, MemoryBarrier},
    {"SynchronisationBarrier", SynchronisationBarrier, SynchronisationBarrier},
    {"NoOperation", NoOperation, NoOperation},
    {"DebugRead", DebugRead, DebugRead},
    {"DebugWrite", DebugWrite, DebugWrite},
};

} // namespace

const char* operationName(uint32_t operation) {
    return operation < kOperationCount ? kOperations[operation].name : "unknown";
}

} // namespace ACE

namespace pv {

namespace MetaData {

Tx_Result combineStatus(Tx_Result first, Tx_Result second) {
    if (first == Tx_Result::EXABORT)
        return static_cast<uint32_t>(second) >= 2 ? second : Tx_Result::EXABORT;
    if (first == Tx_Result::None || first == Tx_Result::OK)
        return second;
    return first;
}

} // namespace MetaData

bool isCacheMaintenanceEncoding(uint32_t attributeWord, uint32_t k, uint32_t row) {
    struct Encoding {
        uint32_t k, inner, outer;
    };
    static const Encoding kEncodings[] = {{7, 0xF, 1}, {7, 0xF, 0}, {6, 0xE, 1}, {6, 0xE, 0}};
    if (row >= 4)
        return false;
    const Encoding& e = kEncodings[row];
    return k == e.k && (attributeWord & 0xF) == e.inner && ((attributeWord >> 4) & 0xF) == e.outer;
}

ACE::ace_operation_t ACERequest::getOperationForDomain(const TransactionAttributes* attributes) const {
    if (operation >= ACE::kOperationCount)
        return static_cast<ACE::ace_operation_t>(operation);
    const ACE::adomain_t domain = attributes ? attributes->domain() : ACE::NonShareable;
    const ACE::OperationRow& row = ACE::kOperations[operation];
    return domain == ACE::InnerShareable || domain == ACE::OuterShareable ? row.shareable : row.unshared;
}

void TransactionPayload::setAccessWidth(uint32_t bytes) {
    switch (bytes) {
    case 1: width_log2 = 0; break;
    case 2: width_log2 = 1; break;
    case 4: width_log2 = 2; break;
    case 8: width_log2 = 3; break;
    case 16: width_log2 = 4; break;
    default: width_log2 = -1; break;
    }
}

bool TransactionPayload::completeBeat(const uint8_t* status) {
    if (beats_done >= beat_count)
        return false;
    if (beat_responses)
        beat_responses[beats_done] = *status;
    ++beats_done;
    if (beats_done < beat_count) {
        data += beatSize();
        return true;
    }
    data -= uint64_t(beatSize()) * (beat_count - 1);
    return false;
}

void TransactionPayload::clearDmiGrant() {
    dmi_read_pointer = nullptr;
    dmi_write_pointer = nullptr;
    dmi_read_granted = 0;
    dmi_write_granted = 0;
    dmi_hint = 0;
    dmi_range = kEmptyRange;
    tag_view.clear();
}

Tx_Result ReadTransaction::setReturnLanes(uint64_t value, uint32_t valueBytes) const {
    const int32_t width = payload->width_log2;
    if (width < 0 || width > 12)
        return Tx_Result::OK;
    const uint32_t n = 1u << width;
    const uint32_t start = static_cast<uint32_t>(address & (valueBytes - 1));
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t byte = start + i;
        payload->data[i] = byte < valueBytes ? static_cast<uint8_t>(value >> (8 * byte)) : 0;
    }
    return Tx_Result::OK;
}

} // namespace pv
