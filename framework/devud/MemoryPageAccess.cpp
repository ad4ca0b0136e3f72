#include "framework/devud/BusSlave.h"
#include "framework/devud/FarAtomic.h"
#include "framework/devud/MemoryPage.h"

#include <algorithm>
#include <cstring>

namespace pv {
namespace {

using Attr = TransactionAttributes;

void fillResponses(TransactionPayload& p, Tx_Result r) {
    if (p.beat_responses)
        std::memset(p.beat_responses, responseByte(r), p.beat_count);
}

// Refuses the whole access: every beat answered, none performed.
Tx_Result refuse(TransactionPayload& p) {
    fillResponses(p, Tx_Result::SLVERR);
    p.beats_done = p.beat_count;
    return Tx_Result::SLVERR;
}

// Each requested beat answers the worst of its sub-beats, at least OK.
void mergeSubBeats(uint8_t* responses, uint32_t beats, const uint8_t* sub, uint32_t perBeat) {
    for (uint32_t i = 0; i < beats; ++i) {
        uint8_t worst = responseByte(Tx_Result::OK);
        for (uint32_t k = 0; k < perBeat; ++k)
            worst = std::max(worst, sub[i * perBeat + k]);
        responses[i] = worst;
    }
}

bool isFarAtomicPayload(const TransactionPayload& p) { return p.extensionKindOfPayload() == ExtFarAtomic; }

} // namespace

template Tx_Result MemoryPage::entry<MemoryPage::ReadSide>(const TransactionAttributes&, TransactionPayload&, uint64_t);
template Tx_Result MemoryPage::entry<MemoryPage::WriteSide>(const TransactionAttributes&, TransactionPayload&, uint64_t);

template <class Side>
Tx_Result MemoryPage::entry(const TransactionAttributes& attributes, TransactionPayload& p, uint64_t address) {
    constexpr bool isRead = Side::Access::isRead;
    const uint32_t offset = static_cast<uint32_t>(address & kOffsetMask);
    // Simulated software must never move host bytes outside the page: an access that runs
    // past its end is refused, whatever the block structure.
    if (p.width_log2 > 4)
        return refuse(p);
    const uint32_t beatSize = p.beatSize();
    const uint64_t bytes = uint64_t(p.beat_count) * beatSize;
    if (beatSize && (offset & ~(beatSize - 1)) + bytes > kPageSize)
        return refuse(p);

    const int32_t maxWidth = slave_->maxAccessWidthLog2();
    if (maxWidth >= 0 && maxWidth <= 4 && p.width_log2 > maxWidth && p.beat_responses)
        return capWidth<Side>(attributes, p, address);

    if (blockShift_ < 12 && p.beat_count && bytes) {
        if (offset + bytes > kPageSize)
            return refuse(p);
        if ((offset >> blockShift_) != ((offset + bytes - 1) >> blockShift_))
            return split<Side>(attributes, p, address);
    }

    const slave_config_t& config = slave_->config();
    if (!settings_->serves(p.operation, attributes))
        return Tx_Result::OK;

    const bool farAtomic = isRead && isFarAtomicPayload(p);
    if (farAtomic && !config.deviceServesAtomics &&
        !(config.pageServesFarAtomics && attributes.extensionKind() == ExtFarAtomic))
        return Tx_Result::WONT_PREFETCH;
    if (p.dmi_requested)
        p.page = this;

    const Block& b = blockAt(offset);
    const uint32_t mode = (b.flags >> Side::kModeShift) & 0xF;
    if (mode == ACCESSMODE_MEMORY && !config.trackedMemory) {
        // Pointers are handed out only to those who ask; the channel would drop them anyway.
        if (p.dmi_requested)
            grantDmi<Side>(p, address);
        if (p.beat_count == 0 && !farAtomic)
            return Tx_Result::OK;
    } else if (p.beat_count == 0 && !farAtomic && !config.passZeroBeatAccesses) {
        return Tx_Result::WONT_PREFETCH;
    }
    const bool debug = attributes.has(Attr::kDebug);
    if (p.beat_count <= 1 && !debug)
        return singleBeat<Side>(attributes, p, address);
    return multiBeat<Side>(attributes, p, address, debug);
}

template <class Side>
Tx_Result MemoryPage::capWidth(const TransactionAttributes& attributes, TransactionPayload& p, uint64_t address) {
    const int32_t width = p.width_log2;
    const uint32_t count = p.beat_count;
    uint8_t* responses = p.beat_responses;
    const int32_t maxWidth = slave_->maxAccessWidthLog2();
    const uint32_t perBeat = 1u << (width - maxWidth);
    // The access lies within the page, so its sub-beats number at most a page of bytes.
    uint8_t sub[kPageSize];
    p.width_log2 = maxWidth;
    p.beat_count = count * perBeat;
    p.beats_done = 0;
    p.beat_responses = sub;
    std::memset(sub, 0, p.beat_count);
    const Tx_Result result = entry<Side>(attributes, p, address);
    mergeSubBeats(responses, count, sub, perBeat);
    p.width_log2 = width;
    p.beat_count = count;
    p.beat_responses = responses;
    p.beats_done = 0;
    return result;
}

template <class Side>
Tx_Result MemoryPage::split(const TransactionAttributes& attributes, TransactionPayload& p, uint64_t address) {
    const uint32_t savedDone = p.beats_done;
    uint8_t* const savedData = p.data;
    const uint64_t savedTagOffset = p.tag_offset;
    uint8_t* const savedResponses = p.beat_responses;
    const uint32_t savedCount = p.beat_count;
    const int32_t savedWidth = p.width_log2;
    // A split access never returns direct access.
    p.dmi_requested = 0;
    p.dmi_read_pointer = nullptr;
    p.dmi_write_pointer = nullptr;
    p.dmi_range = kEmptyRange;

    const uint32_t beatSize = p.beatSize();
    const uint64_t bytes = uint64_t(savedCount) * beatSize;
    int32_t width = savedWidth;
    if (address & (beatSize - 1))
        width = 0;
    else if (blockSize() < beatSize)
        width = blockShift_;
    uint8_t sub[kPageSize];
    const bool narrowed = width != savedWidth && savedResponses;
    uint8_t* responses = narrowed ? sub : savedResponses;

    Tx_Result result = Tx_Result::OK;
    for (uint64_t done = 0; done < bytes;) {
        const uint64_t a = address + done;
        const uint64_t blockEnd = (a | (blockSize() - 1)) + 1;
        const uint64_t length = std::min(blockEnd, address + bytes) - a;
        p.beats_done = done == 0 ? savedDone : 0;
        p.data = savedData + done;
        p.tag_offset = savedTagOffset + done;
        p.beat_responses = responses ? responses + (done >> width) : nullptr;
        p.width_log2 = width;
        p.beat_count = static_cast<uint32_t>(length >> width);
        result = entry<Side>(attributes, p, a);
        if (result != Tx_Result::OK)
            break;
        done += length;
    }
    p.beats_done = savedDone;
    p.data = savedData;
    p.tag_offset = savedTagOffset;
    p.beat_responses = savedResponses;
    p.beat_count = savedCount;
    p.width_log2 = savedWidth;
    if (narrowed)
        mergeSubBeats(savedResponses, savedCount, sub, beatSize >> width);
    return result;
}

template <class Side>
void MemoryPage::grantDmi(TransactionPayload& p, uint64_t address) {
    constexpr bool isRead = Side::Access::isRead;
    const uint32_t offset = static_cast<uint32_t>(address & kOffsetMask);
    const DmiRange d = dmiRange<Side>(offset);
    const uint32_t first = static_cast<uint32_t>(d.range.first & kOffsetMask);
    const uint32_t size = static_cast<uint32_t>(d.range.last - d.range.first + 1);
    const auto grant = [&](auto side, DmiOperation operation, uint8_t* pointer) {
        using S = decltype(side);
        slave_->traceDmi(operation, address, size, pointer);
        S::grant(p, pointer, S::Access::isRead ? slave_->readCost(address) : slave_->writeCost(address));
        p.dmi_range = d.range;
        setGranted<S>(d.range);
    };
    if constexpr (isRead) {
        grant(ReadSide(), CHANNEL_READ_ACCESS_READ, readPointer(first));
        if (p.notify_writes) {
            for (uint32_t o = first; o < first + size; o += blockSize()) {
                Block& b = blockAt(o);
                invalidateBlockChannels<WriteSide>(b, blockRange(o >> blockShift_));
                b.flags |= kWriteWatched;
            }
            refreshPlain();
        }
        const Block& b = blockAt(offset);
        if (d.otherDirection && !(b.flags & kWriteWatched) && b.writeMode() == ACCESSMODE_MEMORY && b.writeStorage)
            grant(WriteSide(), CHANNEL_READ_ACCESS_WRITE, writePointer(first));
    } else {
        grant(WriteSide(), CHANNEL_WRITE_ACCESS_WRITE, atomicStorage(first));
        const Block& b = blockAt(offset);
        if (d.otherDirection && b.readMode() == ACCESSMODE_MEMORY && b.readStorage)
            grant(ReadSide(), CHANNEL_WRITE_ACCESS_READ, readPointer(first));
    }
}

template <class Side>
Tx_Result MemoryPage::device(const TransactionAttributes& attributes, TransactionPayload& p, uint64_t address,
                             bool debug) {
    constexpr bool isRead = Side::Access::isRead;
    Device& port = slave_->device;
    Tx_Result result;
    if constexpr (isRead) {
        const ReadTransaction tx{{address, &p, &attributes}};
        result = debug ? port.debugRead(tx) : port.read(tx);
    } else {
        const WriteTransaction tx{{address, &p, &attributes}};
        result = debug ? port.debugWrite(tx) : port.write(tx);
    }
    return result;
}

template <class Side>
void MemoryPage::deviceDmiFollowUp(TransactionPayload& p, Tx_Result result) {
    if (result != Tx_Result::OK || !p.dmi_requested)
        return;
    const AddressRange64 r = p.dmi_range;
    const AddressRange64 w{p.tag_view.first, p.tag_view.last};
    const AddressRange64 granted = r.empty() ? w : w.empty() ? r : intersect(r, w);
    const bool pointer = Side::Access::isRead ? p.dmi_read_pointer != nullptr : p.dmi_write_pointer != nullptr;
    if (pointer && !granted.empty())
        markDmi<Side>(granted);
}

Tx_Result MemoryPage::farAtomicOnMemory(const TransactionAttributes& attributes, TransactionPayload& p,
                                        uint64_t address) {
    FarAtomicRequest* request = p.extension ? p.extension->farAtomicRequest() : nullptr;
    const uint32_t offset = static_cast<uint32_t>(address & kOffsetMask);
    if (request && attributes.extensionKind() == ExtFarAtomic && blockAt(offset).writeMode() == ACCESSMODE_MEMORY &&
        slave_->config().pageServesFarAtomics) {
        // The operand must lie within one block of host storage.
        if (request->size > 16 || (offset & (blockSize() - 1)) + request->size > blockSize()) {
            request->serviced = 1;
            request->setStatus(Tx_Result::SLVERR);
            return Tx_Result::WONT_PREFETCH;
        }
        uint8_t* storage = atomicStorage(offset);
        request->perform(storage);
        request->serviced = 1;
        slave_->traceAtomicAccess(attributes, address, *request, storage);
    }
    return Tx_Result::WONT_PREFETCH;
}

uint16_t MemoryPage::unwrittenMask(uint32_t offset, uint32_t bytes) {
    if (!unwrittenMap_) {
        unwrittenMap_ = std::make_unique<uint8_t[]>(kPageSize / 8);
        std::memset(unwrittenMap_.get(), 0xFF, kPageSize / 8);
    }
    uint16_t mask = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint32_t o = offset + i;
        if ((unwrittenMap_[o >> 3] >> (o & 7)) & 1)
            mask = static_cast<uint16_t>(mask | (1u << i));
    }
    return mask;
}

void MemoryPage::markWritten(uint32_t offset, uint32_t bytes) {
    unwrittenMask(offset, 0); // creates the map
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint32_t o = offset + i;
        unwrittenMap_[o >> 3] = static_cast<uint8_t>(unwrittenMap_[o >> 3] & ~(1u << (o & 7)));
    }
}

void MemoryPage::readBeat(TransactionPayload& p, uint64_t address) {
    const uint32_t size = p.beatSize();
    if (!size)
        return;
    const uint32_t o = static_cast<uint32_t>(address & kOffsetMask) & ~(size - 1);
    if (slave_->config().trackedMemory) {
        const uint16_t mask = unwrittenMask(o, size);
        if (mask)
            slave_->traceUninitialisedRead(address, 8 * size, mask);
    }
    const ReadTransaction tx{{address, &p, nullptr}};
    const auto word = [this](uint32_t at, uint32_t n) {
        uint64_t v = 0;
        if (const uint8_t* source = readPointer(at))
            std::memcpy(&v, source, n);
        return v;
    };
    switch (size) {
    case 1: tx.setReturnData8(static_cast<uint8_t>(word(o, 1))); break;
    case 2: tx.setReturnData16(static_cast<uint16_t>(word(o, 2))); break;
    case 4: tx.setReturnData32(static_cast<uint32_t>(word(o, 4))); break;
    case 8: tx.setReturnData64(word(o, 8)); break;
    default: {
        // 16 bytes as two halves; the upper one may lie in the next block.
        const uint64_t halves[2] = {word(o, 8), word(o + 8, 8)};
        std::memcpy(p.data, halves, 16);
    }
    }
}

void MemoryPage::writeBeat(TransactionPayload& p, uint64_t address) {
    const uint32_t size = p.beatSize();
    if (!size)
        return;
    const uint32_t o = static_cast<uint32_t>(address & kOffsetMask) & ~(size - 1);
    if (slave_->config().trackedMemory)
        markWritten(o, size);
    const uint32_t first = std::min<uint32_t>(size, 8);
    ensureWriteStorage(o);
    std::memcpy(writePointer(o), p.data, first);
    if (size == 16) {
        ensureWriteStorage(o + 8);
        std::memcpy(writePointer(o + 8), p.data + 8, 8);
    }
}

template <class Side>
Tx_Result MemoryPage::singleBeat(const TransactionAttributes& attributes, TransactionPayload& p, uint64_t address) {
    constexpr bool isRead = Side::Access::isRead;
    const slave_config_t& config = slave_->config();
    const uint32_t offset = static_cast<uint32_t>(address & kOffsetMask);
    const uint32_t mode = (blockAt(offset).flags >> Side::kModeShift) & 0xF;
    FarAtomicRequest* request = p.extension ? p.extension->farAtomicRequest() : nullptr;
    const bool farAtomicAttr = attributes.extensionKind() == ExtFarAtomic;

    const auto viaDevice = [&]() {
        if (isRead && attributes.extensionKind() != ExtNone && !config.deviceServesAtomics)
            return Tx_Result::WONT_PREFETCH;
        const Tx_Result r = device<Side>(attributes, p, address, false);
        if (p.beat_responses)
            p.beat_responses[0] = responseByte(r);
        deviceDmiFollowUp<Side>(p, r);
        const Block& now = blockAt(offset);
        if (((now.flags >> Side::kModeShift) & 0xF) == ACCESSMODE_MEMORY && !config.trackedMemory &&
            !attributes.has(Attr::kExclusive)) {
            if (isRead)
                p.dmi_read_granted = 1;
            else
                p.dmi_write_granted = 1;
        }
        return r;
    };

    switch (mode) {
    case ACCESSMODE_DEVICE: return viaDevice();
    case ACCESSMODE_ABORT:
        if (isRead && farAtomicAttr && request) {
            request->serviced = 1;
            request->setStatus(Tx_Result::SLVERR);
            return Tx_Result::WONT_PREFETCH;
        }
        if (p.beat_responses)
            p.beat_responses[0] = responseByte(Tx_Result::SLVERR);
        return Tx_Result::SLVERR;
    case ACCESSMODE_MEMORY: break;
    default: // ignore
        if constexpr (isRead) {
            if (request && farAtomicAttr) {
                request->serviced = 1;
                if (request->returns_prior) {
                    std::memset(request->prior, 0, std::min<uint8_t>(request->size, 16));
                    request->prior_valid = 1;
                }
                request->setStatus(Tx_Result::OK);
                return Tx_Result::WONT_PREFETCH;
            }
            if (p.data)
                std::memset(p.data, 0, p.beatSize());
        }
        p.beats_done = p.beat_count;
        return Tx_Result::OK;
    }

    if constexpr (isRead) {
        if (attributes.extensionKind() != ExtNone)
            return farAtomicOnMemory(attributes, p, address);
    }
    if (attributes.has(Attr::kExclusive)) {
        if (config.deviceServesExclusives)
            return viaDevice();
        slave_->traceUnmonitoredExclusive(address, attributes.has(Attr::kNonSecure), isRead ? 1 : 0);
        return Tx_Result::EXABORT;
    }
    if constexpr (isRead) {
        if (ACE::carriesNoData(p.operation))
            return viaDevice();
        p.dmi_read_granted = 1;
        p.latency += uint64_t(p.beatSize()) * slave_->readCost(address);
        readBeat(p, address);
    } else {
        writeBeat(p, address);
        p.dmi_write_granted = 1;
        p.latency += uint64_t(p.beatSize()) * slave_->writeCost(address);
    }
    p.beats_done = p.beat_count;
    return Tx_Result::OK;
}

template <class Side>
Tx_Result MemoryPage::multiBeat(const TransactionAttributes& attributes, TransactionPayload& p, uint64_t address,
                                bool debug) {
    constexpr bool isRead = Side::Access::isRead;
    const slave_config_t& config = slave_->config();
    const uint32_t offset = static_cast<uint32_t>(address & kOffsetMask);
    const uint32_t mode = (blockAt(offset).flags >> Side::kModeShift) & 0xF;
    const uint32_t size = p.beatSize();
    FarAtomicRequest* request = p.extension ? p.extension->farAtomicRequest() : nullptr;
    const bool farAtomicAttr = attributes.extensionKind() == ExtFarAtomic;
    const bool exclusive = attributes.has(Attr::kExclusive);
    const auto completeAll = [&](Tx_Result r) {
        const uint8_t status = responseByte(r);
        while (p.beats_done < p.beat_count)
            p.completeBeat(&status);
    };

    if (isRead && request && farAtomicAttr && (mode == ACCESSMODE_ABORT || mode >= ACCESSMODE_IGNORE)) {
        request->serviced = 1;
        if (mode == ACCESSMODE_ABORT) {
            request->setStatus(Tx_Result::SLVERR);
        } else {
            if (request->returns_prior) {
                std::memset(request->prior, 0, std::min<uint8_t>(request->size, 16));
                request->prior_valid = 1;
            }
            request->setStatus(Tx_Result::OK);
        }
        return Tx_Result::WONT_PREFETCH;
    }

    switch (mode) {
    case ACCESSMODE_ABORT:
        if constexpr (isRead) {
            fillResponses(p, Tx_Result::SLVERR);
            p.beats_done = p.beat_count;
        } else {
            completeAll(Tx_Result::SLVERR);
        }
        return Tx_Result::SLVERR;
    case ACCESSMODE_DEVICE: {
        Tx_Result result = Tx_Result::OK;
        if (p.beat_count == 0) {
            result = device<Side>(attributes, p, address, debug);
        } else {
            uint64_t a = address;
            while (p.beats_done < p.beat_count) {
                const Tx_Result r = device<Side>(attributes, p, a, debug);
                if (r != Tx_Result::OK)
                    result = r;
                const uint8_t status = responseByte(r);
                p.completeBeat(&status);
                a += size;
            }
        }
        if (result != Tx_Result::OK) {
            if (isRead) {
                p.dmi_read_pointer = nullptr;
                p.dmi_read_granted = 0;
            } else {
                p.dmi_write_pointer = nullptr;
                p.dmi_write_granted = 0;
            }
            p.dmi_range = kEmptyRange;
        } else {
            deviceDmiFollowUp<Side>(p, result);
        }
        if (((blockAt(offset).flags >> Side::kModeShift) & 0xF) == ACCESSMODE_MEMORY && !config.trackedMemory &&
            !exclusive) {
            if (isRead)
                p.dmi_read_granted = 1;
            else
                p.dmi_write_granted = 1;
        }
        return result;
    }
    case ACCESSMODE_MEMORY: break;
    default: // ignore
        if constexpr (isRead) {
            uint8_t* const start = p.data;
            for (; p.beats_done < p.beat_count; ++p.beats_done, p.data += size)
                std::memset(p.data, 0, size);
            p.data = start;
        } else {
            completeAll(Tx_Result::OK);
        }
        return Tx_Result::OK;
    }

    uint8_t* const start = p.data;
    uint64_t a = address;
    if constexpr (isRead) {
        if (!exclusive)
            p.dmi_read_granted = 1;
        for (; p.beats_done < p.beat_count; ++p.beats_done, p.data += size, a += size)
            readBeat(p, a);
        p.data = start;
        fillResponses(p, Tx_Result::OK);
        p.latency += uint64_t(size) * p.beat_count * slave_->readCost(address);
    } else {
        ensureWriteStorage(offset);
        const uint8_t ok = responseByte(Tx_Result::OK);
        while (p.beats_done < p.beat_count) {
            writeBeat(p, a);
            a += size;
            p.completeBeat(&ok);
        }
        if (!exclusive)
            p.dmi_write_granted = 1;
        p.latency += uint64_t(size) * p.beat_count * slave_->writeCost(address);
    }
    return Tx_Result::OK;
}

} // namespace pv
