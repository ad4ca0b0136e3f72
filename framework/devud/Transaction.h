#pragma once
// The transaction every bus access is: address, payload (data, beats, operation, grants) and
// attributes, with the result codes and the far-atomic operation a payload may carry.

#include "framework/component/RangeValueMap.h"
#include "framework/devud/TagBuffer.h"

#include <cstdint>
#include <cstring>

namespace ACE {

enum ace_operation_t : uint32_t {
    ReadNoSnoop = 0, ReadOnce, ReadClean, ReadShared, ReadNotSharedDirty, ReadUnique, CleanShared,
    CleanInvalid, MakeInvalid, CleanUnique, MakeUnique, WriteNoSnoop, PseudoWriteOnce, WriteUnique,
    WriteLineUnique, WriteBack, WriteClean, Evict, Default, MemoryBarrier, SynchronisationBarrier,
    NoOperation, DebugRead, DebugWrite,
};
constexpr uint32_t kOperationCount = 24;
// Operations that move no data, as a mask indexed by code.
constexpr uint32_t kNoDataOperations = 0x1A07C0;

inline bool carriesNoData(uint32_t operation) { return operation < 32 && ((kNoDataOperations >> operation) & 1); }
const char* operationName(uint32_t operation);

enum adomain_t : uint32_t { NonShareable = 0, InnerShareable = 1, OuterShareable = 2, System = 3 };

struct SnoopRequest {
    ace_operation_t operation = Default;
    uint8_t* data = nullptr;
    uint64_t first = 1; // bits 63:62 tag the address space, 63 is NS
    uint64_t last = 0;
    uint32_t snoop_word = 0;
    uint8_t response = 0;
    adomain_t domain = NonShareable;
    ace_operation_t downstream_operation = Default;

    enum Response : uint8_t { DataTransfer = 1, Error = 2, PassDirty = 4, IsShared = 8, WasUnique = 16 };
    uint64_t size() const { return last < first ? 0 : last - first + 1; }
};

} // namespace ACE

namespace pv {

class MemoryPage;
struct FarAtomicRequest;

enum class Tx_Result : uint32_t {
    None = 0,
    OK = 1,
    SLVERR = 2,
    WONT_PREFETCH = 5,
    DECERR = 6,
    EXABORT = 7,
    RESET_OCCURRED = 10,
};

inline uint8_t responseByte(Tx_Result r) { return static_cast<uint8_t>(r); }

namespace MetaData {
Tx_Result combineStatus(Tx_Result first, Tx_Result second);
}

using AddressRange64 = zt::range_t<uint64_t>;
constexpr AddressRange64 kEmptyRange{1, 0};
constexpr AddressRange64 kFullRange{0, ~uint64_t(0)};

inline AddressRange64 intersect(AddressRange64 a, AddressRange64 b) {
    if (a.empty() || b.empty())
        return kEmptyRange;
    AddressRange64 r{a.first > b.first ? a.first : b.first, a.last < b.last ? a.last : b.last};
    return r.empty() ? kEmptyRange : r;
}

enum PASpace_t : uint32_t { Secure = 0, NonSecure = 1, Root = 2, Realm = 3 };

enum ExtensionKind : uint32_t { ExtNone = 0, ExtPCIe = 1, ExtFarAtomic = 2, ExtAcceleratorAtomic = 3 };

struct TransactionAttributes {
    enum Bits : uint32_t {
        kInnerMask = 0xF,
        kOuterShift = 4,
        kDomainShift = 8,
        kPrivileged = 1u << 10,
        kNonSecure = 1u << 11,
        kInstruction = 1u << 12,
        kDeviceReordering = 1u << 13,
        kDeviceGathering = 1u << 14,
        kInnerTransient = 1u << 15,
        kOuterTransient = 1u << 16,
        kExclusive = 1u << 17,
        kDebug = 1u << 18,
        kCacheMaintenance = 1u << 19,
        kLocked = 1u << 20,
        kAtsTranslated = 1u << 21,
        kNonAddressRouted = 1u << 22,
        kNonStallable = 1u << 24,
        kHasMetaData = 1u << 25,
        kNSE = 1u << 26,
    };

    uint32_t attributes = 0;
    uint32_t master_id = 0xFFFFFFFF;
    uint64_t user = 0; // 31:0 user flags, 35:32 extension kind
    uint64_t extended_id = 0;

    bool has(uint32_t bit) const { return (attributes & bit) != 0; }
    uint32_t inner() const { return attributes & kInnerMask; }
    uint32_t outer() const { return (attributes >> kOuterShift) & 0xF; }
    ACE::adomain_t domain() const { return static_cast<ACE::adomain_t>((attributes >> kDomainShift) & 3); }
    PASpace_t pas() const { return static_cast<PASpace_t>(has(kNonSecure) + 2 * has(kNSE)); }
    // Bit 21 is the low bit and bit 24 the high bit: 1 ATS translated, 2 non-stallable,
    // 3 translation-fault flow.
    uint32_t translationSelector() const { return has(kAtsTranslated) + 2 * has(kNonStallable); }
    uint32_t extensionKind() const { return static_cast<uint32_t>(user >> 32) & 0xF; }
    bool isDeviceGRE() const { return outer() == 1 && has(kDeviceReordering) && has(kDeviceGathering); }
    bool isDeviceReordering() const { return outer() == 1 && has(kDeviceReordering); }
};

// The maintenance-operation encodings the SMMU classifies: row i matches when k and the
// two cacheability fields equal the row's.
bool isCacheMaintenanceEncoding(uint32_t attributeWord, uint32_t k, uint32_t row);

// Base of transaction extensions; kind 2 carries a far atomic request.
class UserPayloadBase {
public:
    virtual ~UserPayloadBase() = default;
    uint32_t kind = ExtNone;
    FarAtomicRequest* farAtomic = nullptr;

    FarAtomicRequest* farAtomicRequest() const { return kind == ExtFarAtomic ? farAtomic : nullptr; }
};

struct ACERequest {
    uint32_t operation = ACE::Default;
    uint32_t request_word = 0;
    uint8_t request_flag = 0;

    ACE::ace_operation_t getOperationForDomain(const TransactionAttributes* attributes) const;
};

struct TransactionPayload : ACERequest {
    uint8_t* data = nullptr;
    UserPayloadBase* extension = nullptr;
    uint8_t* dmi_write_pointer = nullptr;
    const uint8_t* dmi_read_pointer = nullptr;
    MemoryPage* page = nullptr;
    AddressRange64 dmi_range = kEmptyRange;
    uint8_t dmi_requested = 0;
    uint8_t notify_writes = 0;
    uint8_t dmi_hint = 0;
    uint8_t dmi_read_granted = 0;
    uint8_t dmi_write_granted = 0;
    uint8_t* tag_buffer = nullptr;
    uint64_t tag_offset = 0;
    MetaData::TagBufferView tag_view;
    uint64_t latency = 0;
    uint64_t read_latency = 0;
    uint64_t write_latency = 0;
    uint32_t beat_count = 1;
    uint8_t* beat_responses = nullptr;
    uint32_t beats_done = 0;
    int32_t width_log2 = -1;

    void setAccessWidth(uint32_t bytes);
    // 0 when the payload has no data width.
    uint32_t beatSize() const { return width_log2 < 0 ? 0 : 1u << width_log2; }
    // Records the current beat's response and moves to the next beat; after the last beat
    // `data` is back at the first. False when no further beat follows.
    bool completeBeat(const uint8_t* status);
    uint32_t extensionKindOfPayload() const { return extension ? extension->kind : ExtNone; }
    void clearDmiGrant();
};

struct Transaction {
    uint64_t address = 0;
    TransactionPayload* payload = nullptr;
    const TransactionAttributes* attributes = nullptr;
};

struct ReadTransaction : Transaction {
    // Each stores the value for the access's width; narrower accesses take the bytes selected
    // by the low address bits and bytes beyond the value read as zero.
    Tx_Result setReturnData8(uint8_t value) const { return setReturnData(value, 0); }
    Tx_Result setReturnData16(uint16_t value) const { return setReturnData(value, 1); }
    Tx_Result setReturnData32(uint32_t value) const { return setReturnData(value, 2); }
    Tx_Result setReturnData64(uint64_t value) const { return setReturnData(value, 3); }

private:
    template <class T>
    Tx_Result setReturnData(T value, int32_t valueLog2) const {
        if (payload->width_log2 == valueLog2) {
            std::memcpy(payload->data, &value, sizeof(T));
            return Tx_Result::OK;
        }
        return setReturnLanes(value, sizeof(T));
    }
    Tx_Result setReturnLanes(uint64_t value, uint32_t valueBytes) const;
};

struct WriteTransaction : Transaction {};

} // namespace pv
