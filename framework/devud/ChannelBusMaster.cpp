#include "framework/devud/ChannelBusMaster.h"

#include "framework/devud/FarAtomic.h"

#include <algorithm>
#include <vector>

namespace pv {

template <class A>
ChannelAddressMap<A>::~ChannelAddressMap() {
    setObserver(nullptr);
    for (auto& entry : channels_) {
        entry.second->removeObserver(this);
        entry.second->release();
    }
}

template <class A>
Channel<A>* ChannelAddressMap<A>::find(uint64_t address) const {
    auto it = channels_.lower_bound(address);
    if (it == channels_.end() || address < it->second->upstreamRange().first)
        return nullptr;
    return it->second;
}

template <class A>
bool ChannelAddressMap<A>::insert(Channel<A>* channel) {
    if (!channels_.emplace(channel->upstreamRange().last, channel).second)
        return false;
    channel->addObserver(this);
    if (observer_)
        channel->addBusMasterObserver(observer_);
    return true;
}

template <class A>
void ChannelAddressMap<A>::channelRevoked(Channel<A>* channel) {
    auto it = channels_.find(channel->upstreamRange().last);
    if (it == channels_.end() || it->second != channel)
        it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& e) { return e.second == channel; });
    if (it == channels_.end())
        return;
    channels_.erase(it);
    const AddressRange64 range = channel->upstreamRange();
    if (observer_) {
        channel->removeBusMasterObserver(observer_);
        observer_->invalidateRange(range);
    }
    channel->release();
}

template <class A>
void ChannelAddressMap<A>::setObserver(BusMasterObserver* observer) {
    for (auto& entry : channels_) {
        if (observer_)
            entry.second->removeBusMasterObserver(observer_);
        if (observer)
            entry.second->addBusMasterObserver(observer);
    }
    observer_ = observer;
}

template <class A>
void ChannelAddressMap<A>::revokeOverlapping(AddressRange64 range) {
    std::vector<Channel<A>*> gone;
    if (!range.empty()) {
        for (auto it = channels_.lower_bound(range.first); it != channels_.end();) {
            if (it->second->upstreamRange().first > range.last)
                break;
            gone.push_back(it->second);
            it = channels_.erase(it);
        }
    }
    for (Channel<A>* channel : gone) {
        if (observer_)
            channel->removeBusMasterObserver(observer_);
        channel->revoke(this);
        channel->release();
    }
    if (observer_)
        observer_->invalidateRange(range);
}

ChannelBusMaster::ChannelBusMaster(Bus& bus, bool wholeSpace) : ChannelBusMasterUncached(bus) {
    readCache_.wholeSpace = wholeSpace;
    writeCache_.wholeSpace = wholeSpace;
    bus.busMapChanged.bind<&ChannelBusMaster::onBusMapChanged>(this);
}

ChannelBusMaster::~ChannelBusMaster() {
    setBusMasterObserver(nullptr);
    readCache_.maps.clear();
    writeCache_.maps.clear();
}

void ChannelBusMaster::refusePageCrossing(TransactionPayload& payload) {
    if (payload.beat_responses)
        std::fill_n(payload.beat_responses, payload.beat_count, responseByte(Tx_Result::SLVERR));
    payload.beats_done = payload.beat_count;
}

template <class A>
std::pair<Tx_Result, Channel<A>*> ChannelBusMaster::checked(uint64_t address, TransactionPayload& payload,
                                                            const TransactionAttributes& attributes) {
    if (!fitsPage(address, payload))
        return {Tx_Result::SLVERR, nullptr};
    return cached<A>(address, payload, attributes);
}

template <class A>
std::pair<Tx_Result, Channel<A>*> ChannelBusMaster::cached(uint64_t address, TransactionPayload& payload,
                                                           const TransactionAttributes& attributes) {
    ChannelCache<A>& cache = cacheOf<A>();
    auto& slot = cache.maps[attributes];
    if (!slot) {
        slot = std::make_unique<ChannelAddressMap<A>>();
        slot->setObserver(cache.observer);
    }
    ChannelAddressMap<A>& map = *slot;
    if (Channel<A>* hit = map.find(address)) {
        Tx_Result status;
        {
            auto request = DownstreamRequest<A>::fromOwner(hit, address, &payload);
            status = hit->access(request, false);
        }
        return {status, hit->chainState() != Channel<A>::Fixed ? hit : nullptr};
    }
    auto* channel = new Channel<A>();
    channel->reopen(attributes, this);
    if (!cache.wholeSpace)
        channel->narrow({{address & ~uint64_t(0xFFF), address | 0xFFF}, address & ~uint64_t(0xFFF)});
    cache.inFlight.append(channel);
    Tx_Result status;
    {
        auto request = DownstreamRequest<A>::fromOwner(channel, address, &payload);
        status = channel->access(request, false);
    }
    bool stillInFlight = false;
    for (size_t i = 0; i < cache.inFlight.size(); ++i)
        stillInFlight |= cache.inFlight.at(i) == channel;
    if (stillInFlight)
        cache.inFlight.remove(channel);
    // The access may have re-entered this master and cached a channel for the address.
    if (Channel<A>* found = map.find(address)) {
        channel->release();
        return {status, found};
    }
    if (channel->chainState() != Channel<A>::Fixed && stillInFlight && map.insert(channel))
        return {status, channel};
    channel->release();
    return {status, nullptr};
}

template <class A>
void ChannelBusMaster::revokeCache(ChannelCache<A>& cache, AddressRange64 range) {
    for (auto& entry : cache.maps)
        entry.second->revokeOverlapping(range);
    while (!cache.inFlight.empty())
        cache.inFlight.popLast()->revoke(nullptr);
}

void ChannelBusMaster::onBusMapChanged(uint64_t base, uint64_t size) {
    const AddressRange64 range =
        size == 0 || base + (size - 1) < base ? kEmptyRange : AddressRange64{base, base + (size - 1)};
    revokeCache(readCache_, range);
    revokeCache(writeCache_, range);
}

void ChannelBusMaster::resetChannels() {
    for (auto& entry : readCache_.maps)
        entry.second->forEach([](Channel<AccessRead>* c) { c->countMasterReset(); });
    for (auto& entry : writeCache_.maps)
        entry.second->forEach([](Channel<AccessWrite>* c) { c->countMasterReset(); });
}

void ChannelBusMaster::setBusMasterObserver(BusMasterObserver* observer) {
    readCache_.observer = observer;
    writeCache_.observer = observer;
    for (auto& entry : readCache_.maps)
        entry.second->setObserver(observer);
    for (auto& entry : writeCache_.maps)
        entry.second->setObserver(observer);
}

bool ChannelBusMaster::extensionAccess(uint32_t extensionSize, FarAtomicRequest* request,
                                       const TransactionAttributes& attributes, uint64_t address, uint8_t* tagBuffer,
                                       uint64_t tagOffset, uint64_t* latency) {
    (void)extensionSize;
    UserPayloadBase extension;
    extension.kind = ExtFarAtomic;
    extension.farAtomic = request;
    TransactionPayload payload;
    payload.width_log2 = -1;
    payload.beat_count = 0;
    payload.dmi_requested = 1;
    payload.tag_buffer = tagBuffer;
    payload.tag_offset = tagOffset;
    payload.latency = latency ? *latency : 0;
    payload.extension = &extension;
    cached<AccessRead>(address, payload, attributes);
    if (latency)
        *latency = payload.latency;
    return true;
}

template class ChannelAddressMap<AccessRead>;
template class ChannelAddressMap<AccessWrite>;
template std::pair<Tx_Result, Channel<AccessRead>*> ChannelBusMaster::cached<AccessRead>(
    uint64_t, TransactionPayload&, const TransactionAttributes&);
template std::pair<Tx_Result, Channel<AccessWrite>*> ChannelBusMaster::cached<AccessWrite>(
    uint64_t, TransactionPayload&, const TransactionAttributes&);
template std::pair<Tx_Result, Channel<AccessRead>*> ChannelBusMaster::checked<AccessRead>(
    uint64_t, TransactionPayload&, const TransactionAttributes&);
template std::pair<Tx_Result, Channel<AccessWrite>*> ChannelBusMaster::checked<AccessWrite>(
    uint64_t, TransactionPayload&, const TransactionAttributes&);

} // namespace pv
