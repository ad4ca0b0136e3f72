#pragma once
// Reads a window of memory as a stream of pointers: each prefetch region holds a direct host
// pointer from a 4 KiB direct-memory grant or from the FastRAM store, or a 4 KiB copy read over
// the bus.

#include "framework/devud/FastRAM.h"
#include "framework/devud/TransactionGenerator.h"

#include <memory>

namespace pv {

class BusMaster;
class ChannelBusMaster;
class StreamingTransactionGeneratorImpl;

struct PrefetchBuffer {
    uint64_t first = 1;
    uint64_t last = 0;
    uint8_t* data = nullptr;
    bool direct = false; // data points into memory owned elsewhere

    ~PrefetchBuffer() { dropData(); }
    void dropData() {
        if (!direct)
            delete[] data;
        data = nullptr;
        direct = false;
    }
    void dropDirect() {
        if (direct)
            dropData();
    }
};

class PrefetchRegion : public PrefetchBuffer,
                       public Channel<AccessRead>::Observer,
                       public BusMasterObserver,
                       public FastRAM::DMI::Master {
public:
    PrefetchRegion(StreamingTransactionGeneratorImpl& generator, uint64_t first_, uint64_t last_);
    ~PrefetchRegion() override;

    void channelRevoked(Channel<AccessRead>*) override;
    void invalidateRange(AddressRange64) override { dropDirect(); }
    void resetOccurred(bool, bool, bool) override {}
    // The store asks for the memory behind a slab, and tells of pages written behind our back.
    uint8_t* getPlatformDMI(uint64_t base, uint64_t size, uint64_t* granted) override;
    void invalidateRange(uint64_t, uint64_t) override { dropDirect(); }

    bool access(uint64_t address, TransactionPayload& payload);
    bool mapDirectly(uint64_t address);
    // Reads from address up to the page end, the region end or the requested length.
    bool fillByCopy(uint64_t address, uint64_t length, uint64_t* count);

    PrefetchRegion* next = nullptr;

private:
    // Served from the store's memory when it covers the access; false leaves it to the bus.
    bool fastAccess(FastRAM::BusMaster& store, uint64_t address, TransactionPayload& payload);
    void dropChannel();

    StreamingTransactionGeneratorImpl& generator_;
    Channel<AccessRead>* channel_ = nullptr;
};

class StreamingTransactionGeneratorImpl final : public StreamingTransactionGenerator {
public:
    explicit StreamingTransactionGeneratorImpl(BusMaster& owner);
    ~StreamingTransactionGeneratorImpl() override;

    void setLatency(uint64_t latency) override { latency_ = latency; }
    uint64_t getLatency() override { return latency_; }
    void setWindow(uint64_t base, uint64_t size) override;
    void seek(uint64_t address) override;
    bool next(const uint8_t** pointer, uint64_t* length) override;
    void setAttributes(const TransactionAttributes& attributes) override;
    void setIgnoreWrites(bool ignore) override;

private:
    friend class PrefetchRegion;

    void clearRegions();
    PrefetchRegion* following(PrefetchRegion* region);
    PrefetchRegion* insertAfter(PrefetchRegion* region, uint64_t first, uint64_t last);

    BusMaster& owner_;
    ChannelBusMaster& busMaster_;
    AddressRange64 window_ = kEmptyRange;
    uint64_t cursor_ = 0;
    PrefetchRegion* regions_ = nullptr;
    PrefetchRegion* current_ = nullptr;
    uint64_t latency_ = 0;
    bool notifyOnWrites_ = true;
    TransactionAttributes attributes_;
    bool midRegion_ = false;
};

} // namespace pv
