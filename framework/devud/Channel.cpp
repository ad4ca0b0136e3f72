#include "framework/devud/Channel.h"

namespace pv {

template <class A>
Channel<A>::~Channel() {
    // Observers may take and drop references while they hear of the end; none may reach zero.
    refCount_ = 1;
    notifyRevoked(nullptr);
}

template <class A>
void Channel<A>::reopen(const TransactionAttributes& attributes, Handler* defaultHandler) {
    addRef();
    notifyRevoked(nullptr);
    if (defaultHandler) {
        chain_.append(defaultHandler);
        chainState_ = Provisional;
    }
    attributes_ = attributes;
    upstream_ = kFullRange;
    downstream_ = kFullRange;
    operationTable_ = nullptr;
    refreshPlainWindow();
    release();
}

template <class A>
void Channel<A>::narrow(const RangeMapping& mapping) {
    if (upstream_.empty())
        return;
    const Ranges previous{upstream_, downstream_};
    const AddressRange64 common = intersect(downstream_, mapping.source);
    if (common.empty()) {
        upstream_ = kEmptyRange;
        downstream_ = kEmptyRange;
    } else {
        const uint64_t d = mapping.targetLow - mapping.source.first;
        const uint64_t u = previous.upstream.first - previous.downstream.first;
        downstream_ = {common.first + d, common.last + d};
        upstream_ = {common.first + u, common.last + u};
    }
    observers_.walk([&](Observer* o) { o->channelNarrowed(this, previous); });
}

template <class A>
void Channel<A>::setEndPoint(Handler* handler) {
    if (chainState_ == EndPointSet) {
        chain_.at(chain_.size() - 1) = handler;
    } else {
        if (chainState_ == Provisional)
            chain_.clear();
        chain_.append(handler);
    }
    chainState_ = EndPointSet;
    refreshPlainWindow();
    for (size_t i = 0; i + 1 < chain_.size(); ++i)
        if (auto* observer = dynamic_cast<EndPointObserver<A>*>(chain_.at(i)))
            observer->endPointSet(this);
}

template <class A>
void Channel<A>::insertEndPointObserver(EndPointObserver<A>* observer) {
    if (chainState_ == Provisional) {
        chain_.clear();
        chainState_ = Fixed;
    }
    chain_.append(observer);
    refreshPlainWindow();
    if (observer->needsObserverOffset())
        observerOffset_ = downstream_.first - upstream_.first;
}

template <class A>
Tx_Result Channel<A>::translatedAccess(DownstreamRequest<A>& request, bool nested) {
    const uint64_t generation = resetGeneration_;
    TransactionPayload& payload = *request.payload;
    uint32_t saved;
    const uint32_t mask = translateOperation(payload, saved);
    request.hold();
    refCount_ += kAccessInProgress;
    const Tx_Result result = callChain(request);
    refCount_ -= kAccessInProgress;
    restoreOperation(payload, saved, mask);
    return finishAccess(payload, result, generation, nested);
}

template <class A>
Tx_Result Channel<A>::resetDuringAccess(uint64_t generationBefore) {
    const uint64_t changed = resetGeneration_ ^ generationBefore;
    const bool m = (changed & 0xFFFF) != 0;
    const bool i = ((changed >> 16) & 0xFFFF) != 0;
    const bool s = ((changed >> 32) & 0xFFFF) != 0;
    // A master and a slave reset together are one system reset; other mixes may leave the
    // two ends waiting for each other.
    if (m != s || (i && !m && !s)) {
        addRef();
        busMasterObservers_.walk([&](BusMasterObserver* o) { o->resetOccurred(m, i, s); });
        release();
    }
    return Tx_Result::RESET_OCCURRED;
}

template <class A>
void Channel<A>::keepGrantConsistent(TransactionPayload& payload) {
    if (!payload.dmi_requested || payload.dmi_range.empty()) {
        payload.dmi_read_pointer = nullptr;
        payload.dmi_write_pointer = nullptr;
        payload.dmi_range = kEmptyRange;
        payload.tag_view.clear();
        return;
    }
    if (chainState_ == Fixed) {
        payload.clearDmiGrant();
        return;
    }
    if (!crossGrantAllowed_) {
        if (A::isRead) {
            payload.dmi_write_pointer = nullptr;
            payload.dmi_write_granted = 0;
            payload.tag_view.kind &= 0x5555555555555555ULL;
        } else {
            payload.dmi_read_pointer = nullptr;
            payload.dmi_read_granted = 0;
            payload.tag_view.kind &= 0xAAAAAAAAAAAAAAAAULL;
        }
        if (!(A::isRead ? payload.dmi_read_pointer != nullptr : payload.dmi_write_pointer != nullptr))
            payload.tag_view.clear();
    }
    // Clip to the route and move into the owner's space.
    const uint64_t toUpstream = upstream_.first - downstream_.first;
    const AddressRange64 clipped = intersect(payload.dmi_range, downstream_);
    if (clipped.empty()) {
        payload.dmi_read_pointer = nullptr;
        payload.dmi_write_pointer = nullptr;
        payload.dmi_range = kEmptyRange;
    } else {
        const uint64_t advance = clipped.first - payload.dmi_range.first;
        if (payload.dmi_read_pointer)
            payload.dmi_read_pointer += advance;
        if (payload.dmi_write_pointer)
            payload.dmi_write_pointer += advance;
        payload.dmi_range = {clipped.first + toUpstream, clipped.last + toUpstream};
    }
    MetaData::TagBufferView& tags = payload.tag_view;
    if (tags.usable()) {
        const AddressRange64 tagClip = intersect({tags.first, tags.last}, downstream_);
        if (tagClip.empty()) {
            tags.clear();
        } else {
            tags.tags += (tagClip.first >> 4) - (tags.first >> 4);
            tags.first = tagClip.first + toUpstream;
            tags.last = tagClip.last + toUpstream;
        }
    }
    if ((payload.dmi_read_pointer || payload.dmi_write_pointer) && !payload.dmi_range.empty())
        grantOutstanding_ = true;
}

template <class A>
void Channel<A>::notifyRevoked(Observer* exceptObserver) {
    if (exceptObserver)
        observers_.remove(exceptObserver);
    while (!observers_.empty())
        observers_.popLast()->channelRevoked(this);
    if ((refCount_ >> 32) == 0)
        while (!destroyedAndEmptyObservers_.empty())
            destroyedAndEmptyObservers_.popLast()->channelDestroyedAndEmpty(this);
    chain_.clear();
    chainState_ = Fixed;
    refreshPlainWindow();
    upstream_ = kEmptyRange;
    downstream_ = kEmptyRange;
}

template <class A>
void Channel<A>::revoke(Observer* exceptObserver) {
    addRef();
    notifyRevoked(exceptObserver);
    release();
}

template <class A>
void Channel<A>::invalidateRange(AddressRange64 range) {
    if (!grantOutstanding_ || upstream_.empty())
        return;
    const AddressRange64 common = intersect(range, downstream_);
    if (common.empty())
        return;
    const uint64_t toUpstream = upstream_.first - downstream_.first;
    const AddressRange64 mine{common.first + toUpstream, common.last + toUpstream};
    addRef();
    busMasterObservers_.walk([&](BusMasterObserver* o) { o->invalidateRange(mine); });
    const bool whole = (mine.first == 0 && mine.last == ~uint64_t(0)) ||
                       (!(upstream_ == kFullRange) && mine.last - mine.first == upstream_.last - upstream_.first);
    if (whole)
        grantOutstanding_ = false;
    release();
}

template <class A>
void Channel<A>::countReset(unsigned shift) {
    const uint64_t field = uint64_t(0xFFFF) << shift;
    resetGeneration_ = (resetGeneration_ & ~field) | ((resetGeneration_ + (uint64_t(1) << shift)) & field);
}

template <class A>
Tx_Result DownstreamRequest<A>::terminate(typename Channel<A>::Handler* endpoint) {
    hold();
    Channel<A>& c = *channel;
    const bool wasEmpty = c.upstream_.empty();
    uint32_t saved;
    const uint32_t mask = c.translateOperation(*payload, saved);
    c.setEndPoint(endpoint);
    const Tx_Result result = c.callChain(*this);
    if (wasEmpty) {
        c.chain_.clear();
        c.chainState_ = Channel<A>::Fixed;
        c.refreshPlainWindow();
    }
    Channel<A>::restoreOperation(*payload, saved, mask);
    return result;
}

template <class A>
Tx_Result AbortingDownStreamRequestEndpoint<A>::handle(DownstreamRequest<A>& request) {
    TransactionPayload& payload = *request.payload;
    payload.beats_done = payload.beat_count;
    if (payload.beat_responses)
        for (uint32_t i = 0; i < payload.beat_count; ++i)
            payload.beat_responses[i] = responseByte(Tx_Result::SLVERR);
    return Tx_Result::SLVERR;
}

template class Channel<AccessRead>;
template class Channel<AccessWrite>;
template struct DownstreamRequest<AccessRead>;
template struct DownstreamRequest<AccessWrite>;
template class AbortingDownStreamRequestEndpoint<AccessRead>;
template class AbortingDownStreamRequestEndpoint<AccessWrite>;

} // namespace pv
