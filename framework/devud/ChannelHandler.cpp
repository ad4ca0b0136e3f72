#include "framework/devud/ChannelHandler.h"

namespace pv {

template <class A>
ChannelHandler<A>::ChannelHandler(ChannelHandlerRegistry* owner, ChannelHandlerRegistry* intermediaryRoutes,
                                  Bus* output, Channel<A>* upstream, const RemapRequest& request)
    : decision_(request), decisionAttributes_(request.liveAttributes ? *request.liveAttributes : request.attributes),
      owner_(owner), intermediaryRoutes_(intermediaryRoutes), forwardHandler_(output), upstream_(upstream),
      intermediary_(request.transactionIntermediary) {
    decision_.liveAttributes = &decisionAttributes_;
    if (owner_)
        ownerIndex_ = owner_->add(this);
    if (intermediaryRoutes_)
        intermediaryIndex_ = intermediaryRoutes_->add(this);
    upstream_->addDestroyedAndEmptyObserver(this);
}

template <class A>
ChannelHandler<A>::~ChannelHandler() {
    if (upstream_) {
        upstream_->removeDestroyedAndEmptyObserver(this);
        upstream_->revoke(nullptr);
    }
    if (downstream_) {
        downstream_->removeBusMasterObserver(this);
        downstream_->revoke(this);
        downstream_->release();
    }
    if (intermediaryRoutes_)
        intermediaryRoutes_->remove(intermediaryIndex_);
    if (owner_)
        owner_->remove(ownerIndex_);
}

template <class A>
void ChannelHandler<A>::clearGrant(TransactionPayload& payload) {
    payload.dmi_requested = 0;
    payload.notify_writes = 0;
    payload.dmi_range = kEmptyRange;
    payload.dmi_read_pointer = nullptr;
    payload.dmi_write_pointer = nullptr;
}

template <class A>
Tx_Result ChannelHandler<A>::handle(DownstreamRequest<A>& request) {
    // Only keeps the handler alive across the access; retain() is an intermediary's own request
    // and would close a route that keeps its page address.
    ++refCount_;
    Tx_Result result;
    if (intermediary_) {
        if constexpr (A::isRead)
            result = intermediary_->read(request.address, request.payload, this);
        else
            result = intermediary_->write(request.address, request.payload, this);
    } else {
        result = forward(request.address, request.payload, false);
    }
    release();
    return result;
}

template <class A>
Tx_Result ChannelHandler<A>::forward(uint64_t address, TransactionPayload* payload, bool allowGrant) {
    if (closed_)
        return Tx_Result::SLVERR;
    if (!allowGrant)
        clearGrant(*payload);
    Channel<A>* c = downstream_;
    const bool created = c == nullptr;
    if (created) {
        c = new Channel<A>();
        c->reopen(decisionAttributes_, &forwardHandler_);
        c->addObserver(this);
    }
    ++refCount_;
    const uint32_t invalidations = invalidations_, resets = resets_;
    Tx_Result result;
    {
        DownstreamRequest<A> request(c, c->toDownstream(address), payload);
        result = c->access(request, false);
        if (c != downstream_) {
            bool kept = false;
            if (created && resets_ != resets)
                c->countMasterReset();
            bool wasRevoked = false;
            for (size_t i = 0; i < revoked_.size(); ++i)
                wasRevoked |= revoked_.at(i) == c;
            if (wasRevoked) {
                revoked_.remove(c);
                if (created)
                    c->release();
                c->revoke(this);
            } else if (created && !downstream_ && c->chainState() != Channel<A>::Fixed &&
                       invalidations_ == invalidations && resets_ == resets) {
                downstream_ = c;
                kept = true;
                c->addBusMasterObserver(this);
                const AddressRange64& served = c->upstreamRange();
                if (upstream_ && !region_.empty() && (region_.first < served.first || region_.last > served.last))
                    upstream_->revoke(nullptr);
            } else {
                if (created)
                    c->release();
                c->revoke(this);
            }
            if (!kept)
                clearGrant(*payload);
        }
    }
    if (!allowGrant)
        clearGrant(*payload);
    release();
    return result;
}

template <class A>
void ChannelHandler<A>::complete() {
    if (setupState_ == 1 && intermediary_)
        intermediary_->routeLost(this);
    setupState_ = 2;
    if (!upstream_)
        return;
    if (downstream_ && downstream_->chainState() != Channel<A>::Fixed) {
        region_ = downstream_->upstreamRange();
    } else {
        const uint64_t base = decision_.remapPageBase;
        region_ = base + 4095 < base ? kEmptyRange : AddressRange64{base, base + 4095};
    }
    upstream_->narrow({region_, region_.first});
}

template <class A>
void ChannelHandler<A>::channelRevoked(Channel<A>* channel) {
    if (channel == downstream_) {
        downstream_ = nullptr;
        channel->removeBusMasterObserver(this);
        channel->release();
    } else {
        revoked_.append(channel);
    }
}

template <class A>
void ChannelHandler<A>::channelDestroyedAndEmpty(Channel<A>*) {
    if (setupState_ < 2)
        setupState_ = 1;
    else if (intermediary_)
        intermediary_->routeLost(this);
    upstream_ = nullptr;
    release();
}

template <class A>
void ChannelHandler<A>::invalidateRange(AddressRange64 range) {
    if (upstream_)
        upstream_->invalidateRange(range);
}

template <class A>
void ChannelHandler<A>::resetOccurred(bool m, bool i, bool s) {
    if (intermediaryRoutes_)
        intermediaryRoutes_->resetOccurred(m, i, s);
    if (owner_)
        owner_->resetOccurred(m, i, s);
}

template <class A>
void ChannelHandler<A>::retain() {
    ++refCount_;
    if (decision_.keepPageAddress)
        closed_ = true;
}

template <class A>
void ChannelHandler<A>::release() {
    if (--refCount_ == 0)
        delete this;
}

template <class A>
void ChannelHandler<A>::detach() {
    if (refCount_ == 0)
        return;
    ++refCount_;
    intermediary_ = nullptr;
    if (intermediaryRoutes_) {
        intermediaryRoutes_->remove(intermediaryIndex_);
        intermediaryRoutes_ = nullptr;
    }
    if (upstream_)
        upstream_->revoke(nullptr);
    release();
}

template <class A>
void ChannelHandler<A>::invalidateRange(uint64_t base, uint64_t size) {
    ++invalidations_;
    if (!downstream_ || size == 0 || base + (size - 1) < base)
        return;
    if (!intersect({base, base + size - 1}, downstream_->upstreamRange()).empty())
        downstream_->revoke(nullptr);
}

template <class A>
void ChannelHandler<A>::reset() {
    if (upstream_)
        upstream_->countSlaveReset();
    ++resets_;
    if (downstream_)
        downstream_->countMasterReset();
}

template class ChannelHandler<AccessRead>;
template class ChannelHandler<AccessWrite>;

} // namespace pv
