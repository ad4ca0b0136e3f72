#pragma once
// A 4 KiB page of a bus slave. It is one block until a mode or storage boundary falls inside
// it, then power-of-two blocks only as fine as the boundaries need. Each block knows where its
// bytes live for reads and writes, its access modes and which host pointers into it were handed
// out; every change of storage or mode withdraws those pointers first.

#include "framework/component/RangeValueMap.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/Channel.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace pv {

class BusSlave;
class MemoryPage;

class Page : public RevokeTransaction {};

// What every access to a slave's pages consults, kept where the pages reach it without a call.
struct SlaveAccessSettings {
    int32_t maxAccessWidthLog2 = -1;
    bool trackedMemory = false;
    bool latencies = false;
    uint32_t servedOperations[2] = {}; // by operation code as issued: [outside, inside] a shareable domain
    uint32_t servedDataOperations[2] = {}; // the same, less the operations that move no data
    // The operations a beat may be served with without the general paths, by the attributes'
    // domain field and the beat's width (log2): the data operations served, up to the widest
    // access of at most 8 bytes; none while accesses are tracked or charged. Whoever changes
    // the fields above calls updatePlainOperations().
    uint32_t plainOperations[4][4] = {};

    static bool shareable(const TransactionAttributes& attributes) {
        const uint32_t domain = attributes.domain();
        return domain == ACE::InnerShareable || domain == ACE::OuterShareable;
    }
    bool serves(uint32_t operation, const TransactionAttributes& attributes) const {
        return operation < 32 && ((servedOperations[shareable(attributes)] >> operation) & 1);
    }
    void updatePlainOperations() {
        const int32_t widest = maxAccessWidthLog2 < 0 || maxAccessWidthLog2 > 3 ? 3 : maxAccessWidthLog2;
        const bool plain = !trackedMemory && !latencies;
        for (uint32_t domain = 0; domain < 4; ++domain) {
            const bool inShareable = domain == ACE::InnerShareable || domain == ACE::OuterShareable;
            for (int32_t width = 0; width < 4; ++width)
                plainOperations[domain][width] = plain && width <= widest ? servedDataOperations[inShareable] : 0;
        }
    }
};

// One direction of a page as the end of routes; its window serves the common access, the page
// everything else.
template <class A>
class MemoryPageHandler : public DownstreamRequestEndpoint<A> {
public:
    MemoryPageHandler(MemoryPage* page, const SlaveAccessSettings* settings) : page_(page) {
        window.operations = settings->plainOperations;
        this->setPlainWindow(&window);
    }
    Tx_Result handle(DownstreamRequest<A>& request) override;

    // Its storage is that of the whole page while the page is one block in memory mode with
    // storage (for writes also unwatched), else null. Whatever changes the block structure,
    // storage, a mode or the watch ends with MemoryPage::refreshPlain().
    PlainWindow window;

private:
    MemoryPage* page_;
};

class MemoryPage : public Page {
public:
    static constexpr uint32_t kPageSize = 4096;
    static constexpr uint64_t kOffsetMask = kPageSize - 1;

    enum Flags : uint16_t {
        kCopyOnWrite = 1 << 0,
        kReadDmiGranted = 1 << 1,
        kWriteDmiGranted = 1 << 2,
        kWriteWatched = 1 << 3,
        kReadModeShift = 4,
        kWriteModeShift = 8,
        // The storage came from the owner's region map; it goes back to the fill pattern when
        // the region loses it.
        kReadProvided = 1 << 12,
        kWriteProvided = 1 << 13,
        kInitialFlags = 0x220,
    };

    struct Block {
        uint8_t* readStorage = nullptr;
        uint8_t* writeStorage = nullptr;
        uint16_t flags = kInitialFlags;

        uint32_t readMode() const { return (flags >> kReadModeShift) & 0xF; }
        uint32_t writeMode() const { return (flags >> kWriteModeShift) & 0xF; }
    };

    MemoryPage(uint64_t base, BusSlave* slave, const SlaveAccessSettings* settings);
    virtual ~MemoryPage();

    uint64_t base() const { return base_; }
    int32_t blockShift() const { return blockShift_; }
    uint32_t blockSize() const { return 1u << blockShift_; }
    uint32_t blockCount() const { return 1u << (12 - blockShift_); }
    Block& blockAt(uint32_t offset) { return blockShift_ == 12 ? inlineBlock_ : blocks_[offset >> blockShift_]; }
    Block& block(uint32_t index) { return blockShift_ == 12 ? inlineBlock_ : blocks_[index]; }

    // The two entries of an access that reached this page.
    Tx_Result read(const TransactionAttributes& attributes, TransactionPayload& payload, uint64_t address) {
        return readHandler.window.serve<true>(address, payload, attributes) ? Tx_Result::OK
                                                                           : entry<ReadSide>(attributes, payload, address);
    }
    Tx_Result write(const TransactionAttributes& attributes, TransactionPayload& payload, uint64_t address) {
        return writeHandler.window.serve<false>(address, payload, attributes)
                   ? Tx_Result::OK
                   : entry<WriteSide>(attributes, payload, address);
    }

    // Storage.
    void applyRegions(bool isNew, MemoryPage& fillPage);
    void splitBlocks(int32_t shift);
    void collapseBlocks();
    void ensureWriteStorage(uint32_t offset);
    uint8_t* atomicStorage(uint32_t offset);
    void allocateBlockStorage(uint32_t offset, bool chunksAllowed);
    uint8_t* readPointer(uint32_t offset) { return at(blockAt(offset).readStorage, offset); }
    uint8_t* writePointer(uint32_t offset) { return at(blockAt(offset).writeStorage, offset); }

    // Modes.
    void applyReadModes(const zt::RangeValueMap<accessMode>& map);
    void applyWriteModes(const zt::RangeValueMap<accessMode>& map);

    // Grants: ranges are bus addresses within the page.
    void setReadDmiGranted(AddressRange64 range);
    void setWriteDmiGranted(AddressRange64 range);
    void invalidateReadChannels(AddressRange64 range);
    void invalidateWriteChannels(AddressRange64 range);
    void markReadDmi(AddressRange64 range);
    void markWriteDmi(AddressRange64 range);

    MemoryPageHandler<AccessRead> readHandler;
    MemoryPageHandler<AccessWrite> writeHandler;

private:
    struct ReadSide;
    struct WriteSide;
    // What differs between the two directions of a block.
    struct ReadSide {
        using Access = AccessRead;
        using Other = WriteSide;
        static constexpr uint16_t kGranted = kReadDmiGranted;
        // Withdrawing a read grant also ends the request to hear of writes.
        static constexpr uint16_t kClearedWithGrant = kReadDmiGranted | kWriteWatched;
        static constexpr int kModeShift = kReadModeShift;
        static uint8_t* storage(const Block& b) { return b.readStorage; }
        static MemoryPageHandler<AccessRead>& handler(MemoryPage& page) { return page.readHandler; }
        static void grant(TransactionPayload& p, uint8_t* pointer, uint64_t cost) {
            p.dmi_read_pointer = pointer;
            p.dmi_read_granted = pointer != nullptr;
            p.read_latency = cost;
        }
    };

    struct WriteSide {
        using Access = AccessWrite;
        using Other = ReadSide;
        static constexpr uint16_t kGranted = kWriteDmiGranted;
        static constexpr uint16_t kClearedWithGrant = kWriteDmiGranted;
        static constexpr int kModeShift = kWriteModeShift;
        static uint8_t* storage(const Block& b) { return b.writeStorage; }
        static MemoryPageHandler<AccessWrite>& handler(MemoryPage& page) { return page.writeHandler; }
        static void grant(TransactionPayload& p, uint8_t* pointer, uint64_t cost) {
            p.dmi_write_pointer = pointer;
            p.dmi_write_granted = pointer != nullptr;
            p.write_latency = cost;
        }
    };

    struct DmiRange {
        AddressRange64 range;
        bool otherDirection;
    };

    uint8_t* at(uint8_t* storage, uint32_t offset) const {
        return storage ? storage + (offset & (blockSize() - 1)) : nullptr;
    }
    AddressRange64 blockRange(uint32_t index) const {
        const uint64_t first = base_ + (uint64_t(index) << blockShift_);
        return {first, first + blockSize() - 1};
    }
    AddressRange64 wholePage() const { return {base_, base_ + kOffsetMask}; }
    void applyRegionToBlock(Block& block, uint64_t first, uint32_t kind, uint64_t offset, MemoryPage& fillPage);
    void refreshPlain();

    template <class Side>
    void setGranted(AddressRange64 range);
    template <class Side>
    void invalidateChannels(AddressRange64 range);
    template <class Side>
    void invalidateBlockChannels(Block& block, AddressRange64 range);
    template <class Side>
    void applyModes(const zt::RangeValueMap<accessMode>& map);
    template <class Side>
    void markDmi(AddressRange64 range);
    template <class Side>
    DmiRange dmiRange(uint32_t offset);

    // Access paths.
    template <class Side>
    Tx_Result entry(const TransactionAttributes& attributes, TransactionPayload& payload, uint64_t address);
    template <class Side>
    Tx_Result capWidth(const TransactionAttributes& attributes, TransactionPayload& payload, uint64_t address);
    template <class Side>
    Tx_Result split(const TransactionAttributes& attributes, TransactionPayload& payload, uint64_t address);
    template <class Side>
    void grantDmi(TransactionPayload& payload, uint64_t address);
    template <class Side>
    Tx_Result singleBeat(const TransactionAttributes& attributes, TransactionPayload& payload, uint64_t address);
    template <class Side>
    Tx_Result multiBeat(const TransactionAttributes& attributes, TransactionPayload& payload, uint64_t address,
                        bool debug);
    template <class Side>
    Tx_Result device(const TransactionAttributes& attributes, TransactionPayload& payload, uint64_t address,
                     bool debug);
    template <class Side>
    void deviceDmiFollowUp(TransactionPayload& payload, Tx_Result result);
    Tx_Result farAtomicOnMemory(const TransactionAttributes& attributes, TransactionPayload& payload,
                                uint64_t address);
    void readBeat(TransactionPayload& payload, uint64_t address);
    void writeBeat(TransactionPayload& payload, uint64_t address);
    uint16_t unwrittenMask(uint32_t offset, uint32_t bytes);
    void markWritten(uint32_t offset, uint32_t bytes);

    uint64_t base_;
    BusSlave* slave_;
    const SlaveAccessSettings* settings_;
    int32_t blockShift_ = 12;
    Block inlineBlock_;
    std::unique_ptr<Block[]> blocks_;
    std::unique_ptr<uint8_t[]> unwrittenMap_; // one bit per byte: never written
};

template <class A>
Tx_Result MemoryPageHandler<A>::handle(DownstreamRequest<A>& request) {
    if constexpr (A::isRead)
        return page_->read(request.channel->attributes(), *request.payload, request.address);
    else
        return page_->write(request.channel->attributes(), *request.payload, request.address);
}

} // namespace pv
