#pragma once
// The transaction generators a bus master hands out: the stateful legacy generator, the
// streaming generator and the random-context generator, with their shared records.

#include "framework/devud/Channel.h"
#include "framework/devud/Transaction.h"

#include <cstdint>

namespace pv {

// The result of a direct-memory request. kind: 1 read, 2 write, 3 read and write.
struct DMIDescriptor {
    uint64_t first = 1;
    uint64_t last = 0;
    uint8_t* pointer = nullptr;
    uint32_t kind = 0;
    uint64_t readLatency = 0;
    uint64_t writeLatency = 0;
};

class TransactionGeneratorBase {
public:
    virtual bool requestDMIWithExtension(bool isRead, const TransactionAttributes& attributes, ACERequest& ace,
                                         uint64_t address, DMIDescriptor* descriptor, UserPayloadBase* extension) {
        (void)isRead, (void)attributes, (void)ace, (void)address, (void)descriptor, (void)extension;
        return false;
    }
    // The same request without an extension.
    virtual bool requestDMI(bool isRead, const TransactionAttributes& attributes, ACERequest& ace, uint64_t address,
                            DMIDescriptor* descriptor) {
        return requestDMIWithExtension(isRead, attributes, ace, address, descriptor, nullptr);
    }
    virtual void setBusMasterObserver(BusMasterObserver* observer) = 0;
    virtual void reportBusDeadlock(bool masterReset, bool interconnectReset, bool slaveReset) = 0;
    virtual ~TransactionGeneratorBase() = default;
};

// Width arguments are log2 of the beat size in bytes; beatResponses may be null.
class TransactionGenerator : public TransactionGeneratorBase {
public:
    virtual void setPrivileged(bool) = 0;
    virtual void setInstruction(bool) = 0;
    virtual void setNonSecure(bool) = 0;
    virtual void setPhysicalAddressSpace(PASpace_t) = 0;
    virtual void setLocked(bool) = 0;
    virtual void setExclusive(bool) = 0;
    virtual void setTransactionAttributes(const TransactionAttributes&) = 0;
    virtual uint32_t getUserFlags() = 0;
    virtual void setUserFlags(uint32_t) = 0;
    virtual void setMasterID(uint32_t) = 0;
    virtual bool dmiAllowed() = 0;
    virtual void setLatency(uint64_t) = 0;
    virtual uint64_t getLatency() = 0;
    virtual bool read(uint64_t address, int32_t width, void* buffer, bool debug, uint8_t* beatResponses) = 0;
    virtual bool write(uint64_t address, int32_t width, const void* buffer, bool debug, uint8_t* beatResponses) = 0;
    virtual bool readWithTags(uint64_t address, int32_t width, void* buffer, uint8_t* beatResponses,
                              uint8_t* tagBuffer) = 0;
    virtual bool writeWithTags(uint64_t address, int32_t width, const void* buffer, uint8_t* beatResponses,
                               uint8_t* tagBuffer) = 0;
    virtual bool readBurst(uint64_t address, void* buffer, int32_t width, uint32_t beats, bool debug,
                           uint8_t* beatResponses) = 0;
    virtual bool writeBurst(uint64_t address, const void* buffer, int32_t width, uint32_t beats, bool debug,
                            uint8_t* beatResponses) = 0;

    bool read8(uint64_t address, uint8_t* value, bool debug = false) { return readValue(address, value, 0, debug); }
    bool read32(uint64_t address, uint32_t* value, bool debug = false) { return readValue(address, value, 2, debug); }
    bool read64(uint64_t address, uint64_t* value, bool debug = false) { return readValue(address, value, 3, debug); }
    bool write32(uint64_t address, const uint32_t* value, bool debug = false) {
        uint32_t v = *value;
        return write(address, 2, &v, debug, nullptr);
    }
    bool write64(uint64_t address, const uint64_t* value, bool debug = false) {
        uint64_t v = *value;
        return write(address, 3, &v, debug, nullptr);
    }

private:
    template <class T>
    bool readValue(uint64_t address, T* value, int32_t width, bool debug) {
        T v{};
        const bool ok = read(address, width, &v, debug, nullptr);
        if (ok)
            *value = v;
        return ok;
    }
};

class StreamingTransactionGenerator {
public:
    virtual ~StreamingTransactionGenerator() = default;
    virtual void setLatency(uint64_t) {}
    virtual uint64_t getLatency() { return 0; }
    virtual void setWindow(uint64_t base, uint64_t size) = 0;
    virtual void seek(uint64_t address) = 0;
    // The next bytes of the stream: a pointer and, in and out, their count.
    virtual bool next(const uint8_t** pointer, uint64_t* length) = 0;
    virtual void setAttributes(const TransactionAttributes&) = 0;
    virtual void setIgnoreWrites(bool) = 0;
};

// The context a random-context access carries with it.
struct RandomContextRequest {
    int32_t width_log2 = -1;
    uint8_t* data = nullptr;
    uint32_t beat_count = 1;
    uint8_t* beat_responses = nullptr;
    bool dmi_allowed = false;
    uint64_t latency = 0;
    UserPayloadBase* extension = nullptr;
    DMIDescriptor* dmi = nullptr; // also asks for direct memory access
    uint8_t dmi_flags = 0;        // bit 0: notify writes
    uint8_t* tag_buffer = nullptr;
    MetaData::TagBufferView* tag_view_out = nullptr;
    uint64_t tag_offset = 0;
};

struct FarAtomicRequest;

class RandomContextTransactionGenerator : public TransactionGeneratorBase {
public:
    virtual void setOption(uint32_t) {}
    virtual Tx_Result read(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace, uint64_t address,
                           RandomContextRequest& context) = 0;
    virtual Tx_Result readWithHint(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace,
                                   uint64_t address, RandomContextRequest& context, bool* dmiAllowed) = 0;
    virtual Tx_Result write(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace,
                            uint64_t address, RandomContextRequest& context) = 0;
    virtual Tx_Result writeWithHint(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace,
                                    uint64_t address, const RandomContextRequest& context, bool* dmiAllowed) = 0;
    virtual bool extensionAccess(uint32_t extensionSize, FarAtomicRequest* request,
                                 const TransactionAttributes& attributes, uint64_t address, uint8_t* tagBuffer,
                                 uint64_t tagOffset) {
        (void)extensionSize, (void)request, (void)attributes, (void)address, (void)tagBuffer, (void)tagOffset;
        return false;
    }
    virtual Tx_Result readPayload(Tx_Result* status, const TransactionAttributes&, uint64_t, TransactionPayload&) {
        return *status = Tx_Result::SLVERR;
    }
    virtual Tx_Result writePayload(Tx_Result* status, const TransactionAttributes&, uint64_t, TransactionPayload&) {
        return *status = Tx_Result::SLVERR;
    }
    virtual bool supportsPayloadAccess() { return false; }
};

} // namespace pv
