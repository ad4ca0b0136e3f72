#pragma once
// The fixed one-line text forms in which every message of the platform names a transaction,
// its attributes and the PCIe service records that travel with it. Every printer leaves the
// stream's number format as it found it.

#include "framework/devud/FarAtomic.h"
#include "framework/devud/Transaction.h"

#include <cstdint>
#include <ostream>
#include <vector>

namespace ACE {
std::ostream& printOperation(std::ostream& out, ace_operation_t operation);
}

namespace pv {

std::ostream& printTransaction(std::ostream& out, const Transaction& transaction);
// The member forms of the attribute record live here so the record itself stays plain data.
std::ostream& printAttributes(std::ostream& out, const TransactionAttributes& attributes);
std::ostream& printAttributesWithFlags(std::ostream& out, const TransactionAttributes& attributes);
std::ostream& operator<<(std::ostream& out, const TransactionAttributes& attributes);
std::ostream& printCacheAttributes(std::ostream& out, uint32_t cacheField, bool transient, bool gathering,
                                   bool reordering);
std::ostream& printId(std::ostream& out, uint32_t id);
std::ostream& printFarAtomic(std::ostream& out, const FarAtomicRequest& request);
std::ostream& operator<<(std::ostream& out, const FarAtomicRequest& request);

} // namespace pv

namespace pcie_service {

struct TranslationEntry {
    uint64_t address = 0;
    uint32_t flags = 0; // 0 x, 1 w, 2 r, 3 G, 11:4 value, 21 flag, 29:22 inexpressible, 30 outer na, 31 inner na
    uint32_t attributes = 0;
};

struct TranslationRequest {
    uint8_t trusted = 0;
    const char* label = nullptr;
    uint64_t address = 0;
    uint32_t requested_count = 0;
    uint8_t no_write = 0;
    uint8_t requester_flag = 0;
    uint8_t execute = 0;
    uint8_t privileged = 0;
    uint32_t completion_status = 0; // 1 Unsupported Request, 4 Completer Abort
    uint64_t entry_size = 0;
    uint32_t entry_count = 0;
    std::vector<TranslationEntry> entries;

    TranslationRequest(uint64_t address, uint32_t requestedCount, bool noWrite, bool requesterFlag,
                       bool execute = false, bool privileged = false);

    void setUnsupportedRequest() { completion_status = 1; }
    void setCompleterAbort() { completion_status = 4; }
    bool addTranslation(uint32_t permissions, zt::range_t<uint64_t> range, const pv::TransactionAttributes* attributes,
                        bool innerNoAllocate, bool outerNoAllocate, uint8_t inexpressible, bool bit21);
    bool addFaultEntry(uint8_t value, bool global, zt::range_t<uint64_t> range, uint8_t inexpressible);
    struct AllocationChanged {
        bool inner;
        bool outer;
    };
    AllocationChanged entryAttributes(const TranslationEntry& entry, bool isWrite,
                                      pv::TransactionAttributes* out) const;
    std::ostream& print(std::ostream& out) const;

private:
    bool acceptRange(zt::range_t<uint64_t> range);
};
std::ostream& operator<<(std::ostream& out, const TranslationRequest& request);

struct ATCInvalidateRequest {
    uint8_t trusted = 0;
    uint64_t address = 0;
    int32_t substream_id = -1;
    uint16_t address_bits = 0;
    uint8_t global = 0;

    std::ostream& print(std::ostream& out) const;
};

struct PRIRequest {
    uint8_t trusted = 0;
    uint64_t address = 0;
    uint32_t prg_index = 0;
    uint8_t last = 0;
    uint8_t read = 0;
    uint8_t write = 0;
    uint8_t execute = 0;
    uint8_t privileged = 0;

    PRIRequest(uint64_t address, uint32_t prgIndex, bool last, bool read, bool write, bool execute = false,
               bool privileged = false);
    std::ostream& print(std::ostream& out) const;
};

struct PRIResponse {
    enum response_code_t : uint32_t { success = 0, invalid_request = 1, response_failure = 15 };
    uint32_t prg_index = 0;
    int32_t pasid = -1;
    response_code_t response_code = success;

    PRIResponse(uint32_t prgIndex, response_code_t code) : prg_index(prgIndex), response_code(code) {}
    PRIResponse(int32_t pasid, uint32_t prgIndex, response_code_t code)
        : prg_index(prgIndex), pasid(pasid), response_code(code) {}
};

std::ostream& printResponseCode(std::ostream& out, PRIResponse::response_code_t code);
const char* printMemoryType(uint32_t cacheField, bool noAllocate, bool transient, bool reordering, bool gre);
std::ostream& printMaskedAddress(std::ostream& out, uint64_t value, uint64_t mask);

} // namespace pcie_service
