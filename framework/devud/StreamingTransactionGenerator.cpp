#include "framework/devud/StreamingTransactionGenerator.h"

#include "framework/devud/BusMaster.h"

#include <algorithm>
#include <cstring>

namespace pv {
namespace {
constexpr uint64_t kPage = 4096;
}

PrefetchRegion::PrefetchRegion(StreamingTransactionGeneratorImpl& generator, uint64_t first_, uint64_t last_)
    : generator_(generator) {
    first = first_;
    last = last_;
}

PrefetchRegion::~PrefetchRegion() { dropChannel(); }

void PrefetchRegion::dropChannel() {
    if (!channel_)
        return;
    Channel<AccessRead>* c = channel_;
    channel_ = nullptr;
    c->removeBusMasterObserver(this);
    c->revoke(this);
    c->release();
}

void PrefetchRegion::channelRevoked(Channel<AccessRead>* c) {
    if (c == channel_) {
        channel_ = nullptr;
        c->removeBusMasterObserver(this);
        c->release();
    }
    dropDirect();
}

bool PrefetchRegion::fastAccess(FastRAM::BusMaster& store, uint64_t address, TransactionPayload& payload) {
    const uint64_t bytes = payload.width_log2 < 0 ? 0 : uint64_t(payload.beat_count) << payload.width_log2;
    if (!store.covers(address, bytes))
        return false;
    FastRAM::Slab* slab = store.getSlab(address, this);
    if (!slab)
        return false;
    // Sharing registers the region as a holder, so writes through the store drop its pointer.
    FastRAM::PageGrant grant{this};
    const uint8_t* source =
        slab->accessPage(address, grant, payload.notify_writes ? FastRAM::Slab::share : FastRAM::Slab::peek);
    if (bytes)
        std::memcpy(payload.data, source, bytes);
    payload.dmi_read_pointer = grant.hostPointer;
    payload.dmi_range = {grant.start, grant.start + grant.size - 1};
    payload.dmi_read_granted = 1;
    return true;
}

uint8_t* PrefetchRegion::getPlatformDMI(uint64_t base, uint64_t size, uint64_t* granted) {
    return platformMemoryThrough(generator_.busMaster_, generator_.attributes_, base, size, granted);
}

bool PrefetchRegion::access(uint64_t address, TransactionPayload& payload) {
    if (FastRAM::BusMaster* store = generator_.owner_.fastRAM())
        if (!payload.tag_buffer && fastAccess(*store, address, payload))
            return true;
    if (!channel_) {
        channel_ = new Channel<AccessRead>();
        channel_->reopen(generator_.attributes_, &generator_.busMaster_);
        channel_->addObserver(this);
        channel_->addBusMasterObserver(this);
    }
    const bool beats = payload.beat_count != 0;
    if (beats)
        payload.latency = generator_.latency_;
    Channel<AccessRead>* c = channel_;
    Tx_Result status;
    {
        auto request = DownstreamRequest<AccessRead>::fromOwner(c, address, &payload);
        status = c->access(request, false);
    }
    if (beats)
        generator_.latency_ = payload.latency;
    return status == Tx_Result::OK;
}

bool PrefetchRegion::mapDirectly(uint64_t address) {
    TransactionPayload payload;
    payload.beat_count = 0;
    payload.width_log2 = -1;
    payload.dmi_requested = 1;
    payload.notify_writes = generator_.notifyOnWrites_;
    if (!access(address, payload) || !payload.dmi_requested)
        return false;
    DMIDescriptor grant;
    if (!fillDmiDescriptor(payload, Tx_Result::OK, true, &grant))
        return false;
    if (grant.last - grant.first != kPage - 1 || (reinterpret_cast<uintptr_t>(grant.pointer) & (kPage - 1)) != 0)
        return false;
    uint64_t newFirst = std::max(grant.first, first);
    uint64_t newLast = grant.last;
    if (next && next->first - 1 < newLast)
        newLast = next->first - 1;
    dropData();
    data = grant.pointer + (newFirst - grant.first);
    direct = true;
    first = newFirst;
    last = newLast;
    return true;
}

bool PrefetchRegion::fillByCopy(uint64_t address, uint64_t length, uint64_t* count) {
    const uint64_t pageFirst = address & ~(kPage - 1), pageLast = pageFirst + kPage - 1;
    const uint64_t lastBefore = last;
    if (!data || direct) {
        dropData();
        uint64_t newLast = std::min(last, pageLast);
        if (next && next->first - 1 < newLast)
            newLast = next->first - 1;
        first = std::max(pageFirst, first);
        last = newLast;
        data = new uint8_t[kPage];
        direct = false;
    }
    const uint64_t end = std::min({address + length - 1, lastBefore, pageLast});
    *count = end - address + 1;
    TransactionPayload payload;
    payload.width_log2 = 0;
    payload.beat_count = static_cast<uint32_t>(*count);
    payload.data = data;
    return access(address, payload);
}

StreamingTransactionGeneratorImpl::StreamingTransactionGeneratorImpl(BusMaster& owner)
    : owner_(owner), busMaster_(owner.channels()) {}

StreamingTransactionGeneratorImpl::~StreamingTransactionGeneratorImpl() {
    owner_.forget(this);
    clearRegions();
}

void StreamingTransactionGeneratorImpl::clearRegions() {
    while (regions_) {
        PrefetchRegion* r = regions_;
        regions_ = r->next;
        delete r;
    }
    current_ = nullptr;
    midRegion_ = false;
}

void StreamingTransactionGeneratorImpl::setWindow(uint64_t base, uint64_t size) {
    const uint64_t current = window_.empty() ? 0 : window_.last - window_.first + 1;
    if (base == window_.first && size == current)
        return;
    clearRegions();
    window_ = size == 0 || base + (size - 1) < base ? kEmptyRange : AddressRange64{base, base + (size - 1)};
}

void StreamingTransactionGeneratorImpl::setAttributes(const TransactionAttributes& attributes) {
    attributes_ = attributes;
    clearRegions();
}

void StreamingTransactionGeneratorImpl::setIgnoreWrites(bool ignore) {
    notifyOnWrites_ = !ignore;
    clearRegions();
}

PrefetchRegion* StreamingTransactionGeneratorImpl::insertAfter(PrefetchRegion* region, uint64_t first, uint64_t last) {
    auto* added = new PrefetchRegion(*this, first, last);
    added->next = region->next;
    region->next = added;
    return added;
}

PrefetchRegion* StreamingTransactionGeneratorImpl::following(PrefetchRegion* region) {
    if (region->next)
        return region->next->first == region->last + 1 ? region->next
                                                        : insertAfter(region, region->last + 1, region->next->first - 1);
    if (region->last >= window_.last)
        return nullptr;
    return insertAfter(region, region->last + 1, window_.last);
}

void StreamingTransactionGeneratorImpl::seek(uint64_t address) {
    if (window_.empty() || address < window_.first || address > window_.last) {
        current_ = nullptr;
        return;
    }
    if (current_ && midRegion_)
        current_->dropData();
    if (!regions_)
        regions_ = new PrefetchRegion(*this, window_.first, window_.last);
    if (address < regions_->first) {
        auto* head = new PrefetchRegion(*this, window_.first, regions_->first - 1);
        head->next = regions_;
        regions_ = head;
    }
    cursor_ = address;
    midRegion_ = false;
    current_ = nullptr;
    for (PrefetchRegion* r = regions_; r; r = following(r)) {
        if (cursor_ >= r->first && cursor_ <= r->last) {
            current_ = r;
            return;
        }
    }
}

bool StreamingTransactionGeneratorImpl::next(const uint8_t** pointer, uint64_t* length) {
    const uint64_t requested = *length;
    if (!current_) {
        *pointer = nullptr;
        *length = 0;
        midRegion_ = false;
        return false;
    }
    PrefetchRegion& r = *current_;
    const uint8_t* p;
    uint64_t available;
    if (r.data && r.direct) {
        p = r.data + (cursor_ - r.first);
        available = r.last + 1 - cursor_;
    } else if (r.mapDirectly(cursor_)) {
        if (cursor_ < r.first || cursor_ > r.last) {
            *pointer = nullptr;
            *length = 0;
            return midRegion_;
        }
        p = r.data + (cursor_ - r.first);
        available = r.last + 1 - cursor_;
    } else {
        uint64_t count = 0;
        if (!r.fillByCopy(cursor_, requested, &count)) {
            *pointer = nullptr;
            *length = 0;
            return midRegion_;
        }
        p = r.data;
        available = count;
    }
    *pointer = p;
    *length = std::min(requested, available);
    cursor_ += *length;
    if (cursor_ > r.last || cursor_ - 1 >= window_.last || cursor_ < r.first) {
        current_ = cursor_ - 1 >= window_.last ? nullptr : following(&r);
        midRegion_ = false;
    } else {
        midRegion_ = true;
    }
    return true;
}

} // namespace pv
