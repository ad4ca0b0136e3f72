#pragma once
// Access channels: a cached route from a master to the endpoint that serves its accesses over
// one address range. The first access travels down as a request and is narrowed and translated
// by each router; later accesses in the range call the endpoint directly. Routes are revoked,
// never patched. Everything runs on the simulation thread; the reference rules below keep
// lists and channels valid when handlers and observers revoke while a list is walked.

#include "framework/devud/PlainWindow.h"
#include "framework/devud/ReentrantList.h"
#include "framework/devud/Transaction.h"

#include <cstdint>

namespace pv {

struct AccessRead {
    static constexpr bool isRead = true;
};
struct AccessWrite {
    static constexpr bool isRead = false;
};

template <class A>
class Channel;
template <class A>
struct DownstreamRequest;
template <class A>
class EndPointObserver;

class BusMasterObserver {
public:
    virtual void invalidateRange(AddressRange64 range) = 0;
    virtual void resetOccurred(bool masterReset, bool interconnectReset, bool slaveReset) = 0;
    virtual ~BusMasterObserver() = default;
};

template <class A>
class Channel {
public:
    enum ChainState : uint32_t { Fixed = 0, Provisional = 1, EndPointSet = 2 };

    struct Ranges {
        AddressRange64 upstream;
        AddressRange64 downstream;
    };
    // A source range in the downstream space and the address its low maps to in the next space.
    struct RangeMapping {
        AddressRange64 source;
        uint64_t targetLow;
    };

    class Handler {
    public:
        virtual ~Handler() = default;
        virtual Tx_Result handle(DownstreamRequest<A>& request) = 0;
        // An endpoint that is plain memory publishes its window for the lifetime of the handler.
        const PlainWindow* plainWindow() const { return plainWindow_; }

    protected:
        void setPlainWindow(const PlainWindow* window) { plainWindow_ = window; }

    private:
        const PlainWindow* plainWindow_ = nullptr;
    };
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void channelRevoked(Channel* channel) = 0;
        virtual void channelNarrowed(Channel*, const Ranges&) {}
    };
    class DestroyedAndEmptyObserver {
    public:
        virtual ~DestroyedAndEmptyObserver() = default;
        virtual void channelDestroyedAndEmpty(Channel* channel) = 0;
    };

    static constexpr uint64_t kAccessInProgress = uint64_t(1) << 32;

    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    void addRef() { ++refCount_; }
    void release() {
        if (--refCount_ == 0)
            delete this;
    }

    // Makes the channel its owner's again: revoked, with the default handler alone on a full
    // range. The caller holds a reference.
    void reopen(const TransactionAttributes& attributes, Handler* defaultHandler);
    void narrow(const RangeMapping& mapping);
    void setEndPoint(Handler* handler);
    // nested: a component on the way performs the access, not the owner.
    Tx_Result access(DownstreamRequest<A>& request, bool nested) {
        // Translated routes are rare; keeping them out of line leaves the common path short.
        if (operationTable_)
            return translatedAccess(request, nested);
        if (servePlain(request.address, *request.payload)) {
            if (!nested)
                dropGrant(*request.payload);
            return Tx_Result::OK;
        }
        const uint64_t generation = resetGeneration_;
        request.hold();
        refCount_ += kAccessInProgress;
        const Tx_Result result = callChain(request);
        refCount_ -= kAccessInProgress;
        return finishAccess(*request.payload, result, generation, nested);
    }
    // The owner's access when the route's first handler's window serves it (see PlainWindow):
    // nothing can revoke or reset the route meanwhile, so no reference, in-progress mark or
    // generation check is needed. False: nothing done.
    bool plainAccess(uint64_t ownerAddress, TransactionPayload& payload) {
        if (!servePlain(toDownstream(ownerAddress), payload))
            return false;
        dropGrant(payload);
        return true;
    }
    void revoke(Observer* exceptObserver);
    // A downstream range whose direct-memory grants are void.
    void invalidateRange(AddressRange64 range);

    void addObserver(Observer* o) { observers_.append(o); }
    void removeObserver(Observer* o) { observers_.remove(o); }
    void addDestroyedAndEmptyObserver(DestroyedAndEmptyObserver* o) { destroyedAndEmptyObservers_.append(o); }
    void removeDestroyedAndEmptyObserver(DestroyedAndEmptyObserver* o) { destroyedAndEmptyObservers_.remove(o); }
    void addBusMasterObserver(BusMasterObserver* o) { busMasterObservers_.append(o); }
    void removeBusMasterObserver(BusMasterObserver* o) { busMasterObservers_.remove(o); }

    // Reset generations: bits 15:0 master, 31:16 interconnect, 47:32 slave resets.
    void countMasterReset() { countReset(0); }
    void countInterconnectReset() { countReset(16); }
    void countSlaveReset() { countReset(32); }

    const AddressRange64& upstreamRange() const { return upstream_; }
    const AddressRange64& downstreamRange() const { return downstream_; }
    ChainState chainState() const { return chainState_; }
    size_t chainLength() const { return chain_.size(); }
    Handler* chainElement(size_t i) const { return chain_.at(i); }
    const TransactionAttributes& attributes() const { return attributes_; }
    uint64_t refCount() const { return refCount_; }
    uint64_t resetGeneration() const { return resetGeneration_; }
    bool grantOutstanding() const { return grantOutstanding_; }
    bool crossGrantAllowed() const { return crossGrantAllowed_; }
    void setCrossGrantAllowed(bool allowed) { crossGrantAllowed_ = allowed; }
    uint64_t observerOffset() const { return observerOffset_; }
    void setOperationTable(const uint8_t* table) {
        operationTable_ = table;
        refreshPlainWindow();
    }
    const uint8_t* operationTable() const { return operationTable_; }
    // Routers that rewrite the attributes of the route they decide change them here.
    TransactionAttributes& liveAttributes() { return attributes_; }
    bool accessInProgress() const { return (refCount_ >> 32) != 0; }
    // The downstream address of an address in the owner's space.
    uint64_t toDownstream(uint64_t address) const { return downstream_.first + (address - upstream_.first); }

private:
    friend struct DownstreamRequest<A>;

    ~Channel();

    // Translates the operation for the handlers; the result is the mask of response bits the
    // route passes back.
    uint32_t translateOperation(TransactionPayload& payload, uint32_t& saved) const {
        saved = payload.operation;
        if (!operationTable_)
            return 3;
        const uint8_t entry = operationTable_[payload.operation & 63];
        payload.operation = entry & 63;
        return entry >> 6;
    }
    static void restoreOperation(TransactionPayload& payload, uint32_t saved, uint32_t mask) {
        payload.operation = saved;
        payload.request_flag &= static_cast<uint8_t>((mask << 2) | 0xF3);
    }
    [[gnu::noinline]] Tx_Result translatedAccess(DownstreamRequest<A>& request, bool nested);
    Tx_Result finishAccess(TransactionPayload& payload, Tx_Result result, uint64_t generation, bool nested) {
        if (resetGeneration_ != generation)
            return resetDuringAccess(generation);
        if (!nested) {
            if (!payload.dmi_requested)
                dropGrant(payload);
            else
                keepGrantConsistent(payload);
        }
        return result;
    }
    // The owner gets no direct access it did not ask for.
    static void dropGrant(TransactionPayload& payload) {
        payload.dmi_read_pointer = nullptr;
        payload.dmi_write_pointer = nullptr;
        payload.dmi_range = kEmptyRange;
        if (payload.tag_view.kind || payload.tag_view.tags)
            payload.tag_view.clear();
    }
    bool servePlain(uint64_t address, TransactionPayload& payload) {
        const PlainWindow* window = plainWindow_;
        return window && window->serve<A::isRead>(address, payload, attributes_);
    }
    void refreshPlainWindow() {
        plainWindow_ = chain_.empty() || operationTable_ ? nullptr : chain_.at(0)->plainWindow();
    }
    Tx_Result resetDuringAccess(uint64_t generationBefore);
    void notifyRevoked(Observer* exceptObserver);
    void keepGrantConsistent(TransactionPayload& payload);
    void countReset(unsigned shift);
    void insertEndPointObserver(EndPointObserver<A>* observer);
    Tx_Result callChain(DownstreamRequest<A>& request) {
        // A revoked route has no handler left; its owner routes afresh.
        if (chain_.empty())
            return Tx_Result::SLVERR;
        request.nextHandler = 1;
        return chain_.at(0)->handle(request);
    }

    AddressRange64 upstream_ = kEmptyRange;
    AddressRange64 downstream_ = kEmptyRange;
    const uint8_t* operationTable_ = nullptr; // 64 entries: low 6 bits operation, top 2 bits response mask
    ReentrantList<Handler, 3> chain_;
    // The first handler's window while the route is not translated, so a plain access tests
    // one word. Every change of the chain or the operation table ends with refreshPlainWindow().
    const PlainWindow* plainWindow_ = nullptr;
    ChainState chainState_ = Fixed;
    TransactionAttributes attributes_;
    uint64_t refCount_ = 1; // low half references, high half accesses in progress
    ReentrantList<Observer, 8> observers_;
    ReentrantList<DestroyedAndEmptyObserver, 1> destroyedAndEmptyObservers_;
    ReentrantList<BusMasterObserver, 2> busMasterObservers_;
    uint64_t resetGeneration_ = 0;
    bool grantOutstanding_ = false;
    bool crossGrantAllowed_ = true;
    uint64_t observerOffset_ = 0;
};

// One access on its way down. Its creator keeps the channel alive up to the access; from the
// moment the access may run code that could drop the channel (the general access path, a
// request ended at an endpoint) the request holds a reference until it ends. A plain access
// runs no such code, so it leaves the count alone.
template <class A>
struct DownstreamRequest {
    uint64_t address;
    TransactionPayload* payload;
    Channel<A>* channel;
    int32_t nextHandler = 0;
    bool held = false;

    DownstreamRequest(Channel<A>* channel_, uint64_t address_, TransactionPayload* payload_)
        : address(address_), payload(payload_), channel(channel_) {}
    // A request for an address of the owner's space.
    static DownstreamRequest fromOwner(Channel<A>* channel, uint64_t ownerAddress, TransactionPayload* payload) {
        return DownstreamRequest(channel, channel->toDownstream(ownerAddress), payload);
    }
    DownstreamRequest(DownstreamRequest&& other)
        : address(other.address), payload(other.payload), channel(other.channel), nextHandler(other.nextHandler),
          held(other.held) {
        other.channel = nullptr;
        other.held = false;
    }
    DownstreamRequest(const DownstreamRequest&) = delete;
    DownstreamRequest& operator=(const DownstreamRequest&) = delete;
    ~DownstreamRequest() {
        if (held)
            channel->release();
    }
    void hold() {
        if (!held) {
            channel->addRef();
            held = true;
        }
    }

    // Ends the request at the endpoint and performs the access through the chain.
    Tx_Result terminate(typename Channel<A>::Handler* endpoint);
    // Places a pass-through handler before the endpoint to come.
    void addEndPointObserver(EndPointObserver<A>* observer) { channel->insertEndPointObserver(observer); }
    // Passes the request to the next element of the chain (for pass-through handlers).
    Tx_Result passOn() { return channel->chainElement(nextHandler++)->handle(*this); }
};

// A pass-through handler placed before the endpoint.
template <class A>
class EndPointObserver : public Channel<A>::Handler {
public:
    virtual void endPointSet(Channel<A>*) {}
    virtual bool needsObserverOffset() { return false; }
};

// An endpoint that keeps the channels ending at it and revokes them when it goes away.
template <class A>
class DownstreamRequestEndpoint : public Channel<A>::Handler, public Channel<A>::Observer {
public:
    ~DownstreamRequestEndpoint() override {
        while (!channels_.empty())
            channels_.popLast()->revoke(static_cast<typename Channel<A>::Observer*>(this));
    }

    // Registers the channel before the request is terminated here.
    void attach(Channel<A>* channel) {
        channels_.append(channel);
        channel->addObserver(this);
    }
    void channelRevoked(Channel<A>* channel) override { channels_.remove(channel); }
    void channelNarrowed(Channel<A>*, const typename Channel<A>::Ranges&) override {}

    // Each channel is held while it is visited; one that leaves the list meanwhile only empties its slot.
    template <class F>
    void forEachChannel(F f) {
        channels_.walk([&](Channel<A>* channel) {
            channel->addRef();
            f(channel);
            channel->release();
        });
    }
    size_t channelCount() const { return channels_.size(); }

private:
    ReentrantList<Channel<A>, 4> channels_;
};

// Where unroutable requests end: SLVERR for every beat.
template <class A>
class AbortingDownStreamRequestEndpoint : public Channel<A>::Handler {
public:
    Tx_Result handle(DownstreamRequest<A>& request) override;
};

extern template class Channel<AccessRead>;
extern template class Channel<AccessWrite>;
extern template struct DownstreamRequest<AccessRead>;
extern template struct DownstreamRequest<AccessWrite>;
extern template class AbortingDownStreamRequestEndpoint<AccessRead>;
extern template class AbortingDownStreamRequestEndpoint<AccessWrite>;

} // namespace pv
