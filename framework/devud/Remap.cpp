#include "framework/devud/Remap.h"

#include "framework/devud/ChannelHandler.h"

#include <array>

namespace pv {

// ---- channel handler registry ----

uint64_t ChannelHandlerRegistry::add(ChannelHandlerBase* handler) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(handler);
    if (freeHead_ < 0) {
        slots_.push_back(value);
        return slots_.size() - 1;
    }
    const uint64_t index = static_cast<uint64_t>(freeHead_ - 1) / 2;
    freeHead_ = static_cast<int64_t>(slots_[index]);
    slots_[index] = value;
    --freeCount_;
    return index;
}

void ChannelHandlerRegistry::remove(uint64_t index) {
    if (index >= slots_.size())
        return;
    if (index + 1 == slots_.size()) {
        slots_.pop_back();
        if (slots_.size() == freeCount_)
            clear();
        return;
    }
    // -1 is all ones, so it reads as odd like every other free-list link.
    slots_[index] = static_cast<uintptr_t>(freeHead_);
    freeHead_ = static_cast<int64_t>(2 * index + 1);
    if (++freeCount_ == slots_.size())
        clear();
}

void ChannelHandlerRegistry::clear() {
    slots_.clear();
    freeHead_ = -1;
    freeCount_ = 0;
}

// ---- decision groups ----

class RemapDecisionGroup::Impl {
public:
    template <class A>
    class Decision;

    template <class A>
    struct DecisionList {
        std::list<Decision<A>*> active;
        std::list<Decision<A>*> draining;
    };

    explicit Impl(RemapDecisionGroup* owner_) : owner(owner_) {}
    ~Impl() {
        deleteAll(reads);
        deleteAll(writes);
    }

    void addRef() { ++refCount; }
    void release() {
        if (--refCount == 0)
            delete this;
    }
    bool idle() const {
        return outstanding == 0 && reads.active.empty() && reads.draining.empty() && writes.active.empty() &&
               writes.draining.empty();
    }
    void tellIfGone() {
        if (owner && idle())
            owner->allDecisionsGone();
    }
    template <class A>
    DecisionList<A>& listOf() {
        if constexpr (A::isRead)
            return reads;
        else
            return writes;
    }

    template <class A>
    bool complete(Channel<A>* channel, RemapRequest::token_t token);
    template <class A>
    void revokeAll();
    template <class A>
    void countResets();
    template <class A>
    void deleteAll(DecisionList<A>& list);

    RemapDecisionGroup* owner;
    uint32_t refCount = 1;
    uint64_t resetEpoch = 0;
    uint64_t generation = 0;
    uint32_t outstanding = 0;
    DecisionList<AccessRead> reads;
    DecisionList<AccessWrite> writes;
};

template <class A>
class RemapDecisionGroup::Impl::Decision : public Channel<A>::Observer, public Channel<A>::DestroyedAndEmptyObserver {
public:
    Decision(Impl* impl, Channel<A>* channel) : impl_(impl), active_(channel) {
        channel->addObserver(this);
        impl_->listOf<A>().active.push_back(this);
        where_ = std::prev(impl_->listOf<A>().active.end());
    }
    ~Decision() override {
        if (active_)
            active_->removeObserver(this);
        if (draining_)
            draining_->removeDestroyedAndEmptyObserver(this);
    }

    Channel<A>* activeChannel() const { return active_; }
    Channel<A>* drainingChannel() const { return draining_; }

    void unlink() {
        (draining_ || inDraining_ ? impl_->listOf<A>().draining : impl_->listOf<A>().active).erase(where_);
    }
    void startDraining(Channel<A>* channel) {
        draining_ = channel;
        inDraining_ = true;
        channel->addDestroyedAndEmptyObserver(this);
        impl_->listOf<A>().draining.push_back(this);
        where_ = std::prev(impl_->listOf<A>().draining.end());
    }
    // Drops the active channel without telling it (it is being revoked).
    Channel<A>* forgetActive() {
        Channel<A>* c = active_;
        active_ = nullptr;
        return c;
    }

    void channelRevoked(Channel<A>* channel) override {
        active_ = nullptr;
        unlink();
        if (!channel->accessInProgress()) {
            Impl* impl = impl_;
            delete this;
            impl->tellIfGone();
        } else {
            startDraining(channel);
        }
    }
    void channelDestroyedAndEmpty(Channel<A>*) override {
        draining_ = nullptr;
        unlink();
        Impl* impl = impl_;
        delete this;
        impl->tellIfGone();
    }

private:
    Impl* impl_;
    Channel<A>* active_;
    Channel<A>* draining_ = nullptr;
    bool inDraining_ = false;
    typename std::list<Decision*>::iterator where_;
};

template <class A>
bool RemapDecisionGroup::Impl::complete(Channel<A>* channel, RemapRequest::token_t token) {
    const bool stale = token.generation != generation;
    --outstanding;
    if (!channel) {
        tellIfGone();
        return stale;
    }
    if (token.resetEpoch != resetEpoch)
        channel->countInterconnectReset();
    if (channel->upstreamRange().empty() || stale) {
        if (channel->accessInProgress()) {
            auto* decision = new Decision<A>(this, channel);
            decision->unlink();
            channel->removeObserver(decision);
            decision->forgetActive();
            decision->startDraining(channel);
        }
        channel->revoke(nullptr);
        tellIfGone();
    } else {
        new Decision<A>(this, channel);
    }
    return stale;
}

template <class A>
void RemapDecisionGroup::Impl::revokeAll() {
    auto& list = listOf<A>();
    while (!list.active.empty()) {
        Decision<A>* decision = list.active.front();
        list.active.pop_front();
        Channel<A>* channel = decision->forgetActive();
        channel->addRef();
        channel->revoke(decision);
        if (!channel->accessInProgress()) {
            channel->release();
            delete decision;
        } else {
            decision->startDraining(channel);
            channel->release();
        }
    }
}

template <class A>
void RemapDecisionGroup::Impl::countResets() {
    auto& list = listOf<A>();
    for (auto* lst : {&list.active, &list.draining})
        for (Decision<A>* d : *lst) {
            if (d->activeChannel())
                d->activeChannel()->countInterconnectReset();
            if (d->drainingChannel())
                d->drainingChannel()->countInterconnectReset();
        }
}

template <class A>
void RemapDecisionGroup::Impl::deleteAll(DecisionList<A>& list) {
    for (auto* lst : {&list.active, &list.draining}) {
        while (!lst->empty()) {
            Decision<A>* d = lst->front();
            lst->pop_front();
            delete d;
        }
    }
}

RemapDecisionGroup::RemapDecisionGroup() : impl_(new Impl(this)) {}

RemapDecisionGroup::~RemapDecisionGroup() {
    impl_->addRef();
    impl_->revokeAll<AccessRead>();
    impl_->revokeAll<AccessWrite>();
    ++impl_->generation;
    impl_->owner = nullptr;
    impl_->release();
    impl_->release();
}

RemapRequest::token_t RemapDecisionGroup::beginRequest() {
    ++impl_->outstanding;
    return {impl_->resetEpoch, impl_->generation};
}

bool RemapDecisionGroup::completeRequest(Channel<AccessRead>* channel, RemapRequest::token_t token) {
    return impl_->complete(channel, token);
}

bool RemapDecisionGroup::completeRequest(Channel<AccessWrite>* channel, RemapRequest::token_t token) {
    return impl_->complete(channel, token);
}

void RemapDecisionGroup::revokeDecisions() {
    Impl* impl = impl_;
    impl->addRef();
    impl->revokeAll<AccessRead>();
    impl->revokeAll<AccessWrite>();
    ++impl->generation;
    impl->release();
}

void RemapDecisionGroup::resetDecisions() {
    Impl* impl = impl_;
    impl->addRef();
    impl->countResets<AccessRead>();
    impl->countResets<AccessWrite>();
    ++impl->resetEpoch;
    impl->revokeAll<AccessRead>();
    impl->revokeAll<AccessWrite>();
    ++impl->generation;
    impl->release();
}

bool RemapDecisionGroup::isIdle() const { return impl_->idle(); }

void RemapRequest::addDecisionGroup(RemapDecisionGroup* group) { groups.push_back({group, group->beginRequest()}); }

// ---- intermediaries ----

RemapTransactionIntermediary::RemapTransactionIntermediary() : routes_(new ChannelHandlerRegistry()) {}

RemapTransactionIntermediary::~RemapTransactionIntermediary() {
    routes_->forEach([](ChannelHandlerBase* handler) { handler->detach(); });
    delete routes_;
}

// ---- requests ----

namespace {

// 64 entries indexed by operation: low 6 bits the new operation, top 2 bits the response mask.
using ConversionTable = std::array<uint8_t, 64>;

ConversionTable makeTable(int kind) {
    ConversionTable t{};
    for (uint32_t op = 0; op < 64; ++op) {
        uint32_t to = op;
        if (kind == 2) {
            if (op == ACE::MakeInvalid)
                to = ACE::CleanInvalid;
        } else if (op <= ACE::ReadUnique) {
            to = kind == 0 ? ACE::ReadNoSnoop : ACE::ReadOnce;
        } else if (op == ACE::CleanUnique || op == ACE::MakeUnique || op == ACE::Evict) {
            to = ACE::NoOperation;
        } else if (op >= ACE::WriteNoSnoop && op <= ACE::WriteClean) {
            to = kind == 0 ? ACE::WriteNoSnoop : ACE::PseudoWriteOnce;
        }
        t[op] = static_cast<uint8_t>(to | (kind == 2 ? 0xC0 : 0));
    }
    return t;
}

const ConversionTable kToNonCoherent = makeTable(0);
const ConversionTable kToCoherent = makeTable(1);
const ConversionTable kClean = makeTable(2);

bool coherent(const TransactionAttributes& a) {
    const uint32_t domain = (a.attributes >> 8) & 3;
    return (domain == 1 || domain == 2) && (a.attributes & 0xCC) != 0;
}

} // namespace

template <class A>
void applyRemapToChannel(RemapRequestAttributes& r, DownstreamRequest<A>& access, bool* remapped) {
    Channel<A>& channel = *access.channel;
    const bool before = coherent(r.attributes);
    const bool after = coherent(channel.attributes());
    if (r.cleanInsteadOfInvalidate)
        channel.setOperationTable(kClean.data());
    else if (before && !after)
        channel.setOperationTable(kToNonCoherent.data());
    else if ((!before && after) || (before && after && r.coherentConversion))
        channel.setOperationTable(kToCoherent.data());
    if (r.keepPageAddress)
        return;
    if (remapped)
        *remapped = true;
    const uint64_t page = r.address & ~uint64_t(0xFFF);
    access.address += r.remapPageBase - page;
    channel.narrow({{page, page + 0xFFF}, r.remapPageBase});
}

template <class A>
SoleTransactionTrackerAndRemapRequest<A>::SoleTransactionTrackerAndRemapRequest(DownstreamRequest<A>& access,
                                                                                uint32_t port, bool* remapped)
    : access_(&access), remapped_(remapped) {
    Channel<A>& channel = *access.channel;
    attributes = channel.attributes();
    address = access.address;
    inputPort = port;
    isRead = A::isRead;
    remapPageBase = access.address & ~uint64_t(0xFFF);
    liveAttributes = &channel.liveAttributes();
    zeroBeats = access.payload->beat_count == 0;
}

template <class A>
void SoleTransactionTrackerAndRemapRequest<A>::apply() {
    if (applied_)
        return;
    applied_ = true;
    applyRemapToChannel(*this, *access_, remapped_);
}

template <class A>
Tx_Result SoleTransactionTrackerAndRemapRequest<A>::handle(DownstreamRequest<A>& request) {
    capturedAttributes_ = request.channel->attributes();
    captured_ = {request.address, request.payload, &capturedAttributes_};
    transactionState = Taken;
    return Tx_Result::OK;
}

template <class A>
Transaction SoleTransactionTrackerAndRemapRequest<A>::getTransaction() {
    if (transactionState != Untouched)
        return captured_;
    apply();
    access_->terminate(this);
    TransactionPayload& payload = *access_->payload;
    savedOperation_ = payload.operation;
    if (const uint8_t* table = access_->channel->operationTable()) {
        const uint8_t entry = table[payload.operation & 63];
        payload.operation = entry & 63;
        savedMask_ = entry >> 6;
    } else {
        savedMask_ = 3;
    }
    return captured_;
}

template <class A>
void SoleTransactionTrackerAndRemapRequest<A>::completeTransaction(Tx_Result result) {
    transactionState = Completed;
    result_ = result;
    access_->channel->revoke(nullptr);
}

template <class A>
bool SoleTransactionTrackerAndRemapRequest<A>::finish() {
    Channel<A>* channel = access_->channel;
    if (singleUse)
        channel->revoke(nullptr);
    if (!allowCrossGrants)
        channel->setCrossGrantAllowed(false);
    if (transactionState == Untouched) {
        apply();
    } else {
        TransactionPayload& payload = *access_->payload;
        payload.operation = savedOperation_;
        payload.request_flag &= static_cast<uint8_t>((savedMask_ << 2) | 0xF3);
    }
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        it->first->completeRequest(channel, it->second);
    return transactionState == Completed;
}

template void applyRemapToChannel(RemapRequestAttributes&, DownstreamRequest<AccessRead>&, bool*);
template void applyRemapToChannel(RemapRequestAttributes&, DownstreamRequest<AccessWrite>&, bool*);
template class SoleTransactionTrackerAndRemapRequest<AccessRead>;
template class SoleTransactionTrackerAndRemapRequest<AccessWrite>;

} // namespace pv
