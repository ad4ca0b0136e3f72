#pragma once
// What a mapper asks its controlling device for each new channel, and the decision groups
// through which a device revokes every route it decided under a configuration that changed.

#include "framework/devud/Channel.h"

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

namespace pv {

class RemapDecisionGroup;
class RemapTransactionIntermediary;
class ChannelHandlerBase;

// A registry of live channel handlers; free slots hold odd values so walkers skip them.
class ChannelHandlerRegistry {
public:
    virtual ~ChannelHandlerRegistry() = default;
    virtual void resetOccurred(bool, bool, bool) {}

    uint64_t add(ChannelHandlerBase* handler);
    void remove(uint64_t index);
    size_t slotCount() const { return slots_.size(); }
    int64_t freeHead() const { return freeHead_; }
    // Visits every handler present at the time of its visit.
    template <class F>
    void forEach(F f) {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (!(slots_[i] & 1))
                f(reinterpret_cast<ChannelHandlerBase*>(slots_[i]));
    }

private:
    void clear();
    std::vector<uintptr_t> slots_;
    int64_t freeHead_ = -1;
    uint64_t freeCount_ = 0;
};

struct RemapRequestAttributes {
    TransactionAttributes attributes;
    uint64_t address = 0;
    uint32_t inputPort = 0;
    bool isRead = true;
    uint64_t intermediaryFlags = 0;
    uint64_t remapPageBase = 0;
    bool coherentConversion = false;
    bool cleanInsteadOfInvalidate = false;
    bool keepPageAddress = false;
    bool allowCrossGrants = false;
    TransactionAttributes* liveAttributes = nullptr;
    bool zeroBeats = false;
    bool singleUse = false;
    bool pageAddressOptional = true;
};

class RemapRequest : public RemapRequestAttributes {
public:
    struct token_t {
        uint64_t resetEpoch;
        uint64_t generation;
    };
    enum TransactionState : uint32_t { Untouched = 0, Taken = 1, Completed = 2 };

    virtual ~RemapRequest() = default;
    // Ends the access at the request: the device reads or fills the data itself.
    virtual Transaction getTransaction() = 0;
    // After getTransaction: answers the access with result without going downstream.
    virtual void completeTransaction(Tx_Result result) = 0;

    ReadTransaction getReadTransaction() {
        const Transaction t = getTransaction();
        return ReadTransaction{{t.address, t.payload, t.attributes}};
    }
    WriteTransaction getWriteTransaction() {
        const Transaction t = getTransaction();
        return WriteTransaction{{t.address, t.payload, t.attributes}};
    }

    void addDecisionGroup(RemapDecisionGroup* group);

    std::vector<std::pair<RemapDecisionGroup*, token_t>> groups;
    RemapTransactionIntermediary* transactionIntermediary = nullptr;
    template <class A>
    void setEndPointObserver(EndPointObserver<A>* observer) {
        endPointObserver = observer;
    }
    template <class A>
    EndPointObserver<A>* getEndPointObserver() const {
        return static_cast<EndPointObserver<A>*>(endPointObserver);
    }
    void* endPointObserver = nullptr; // of the access's direction
    uint32_t transactionState = Untouched;
};

class RemapDecisionGroup {
public:
    class Impl;

    RemapDecisionGroup();
    RemapDecisionGroup(const RemapDecisionGroup&) = delete;
    RemapDecisionGroup& operator=(const RemapDecisionGroup&) = delete;
    virtual ~RemapDecisionGroup();
    // The group became idle after a decision went away.
    virtual void allDecisionsGone() {}

    RemapRequest::token_t beginRequest();
    // True when the decision is stale: the group was revoked since beginRequest.
    bool completeRequest(Channel<AccessRead>* channel, RemapRequest::token_t token);
    bool completeRequest(Channel<AccessWrite>* channel, RemapRequest::token_t token);
    void revokeDecisions();
    // Also counts an interconnect reset on every remembered channel.
    void resetDecisions();
    bool isIdle() const;

private:
    Impl* impl_;
};

// Sees every access of the routes it is placed on.
class RemapContextTransactionGenerator {
public:
    virtual Tx_Result forward(uint64_t address, TransactionPayload* payload, bool allowGrant) = 0;
    virtual void retain() = 0;
    virtual void release() = 0;

protected:
    virtual ~RemapContextTransactionGenerator() = default;
};

class RemapTransactionIntermediary {
public:
    RemapTransactionIntermediary();
    virtual Tx_Result read(uint64_t address, TransactionPayload* payload, RemapContextTransactionGenerator* next) = 0;
    virtual Tx_Result write(uint64_t address, TransactionPayload* payload, RemapContextTransactionGenerator* next) = 0;
    // The route lost its upstream channel while being built or after.
    virtual void routeLost(RemapContextTransactionGenerator*) {}
    // Detaches every route that passes through it.
    virtual ~RemapTransactionIntermediary();

    ChannelHandlerRegistry& routes() { return *routes_; }

private:
    ChannelHandlerRegistry* routes_;
};

// Applies the decision of a request to the access's channel: operation conversion and the
// page mapping. remapped is set when the page mapping changes.
template <class A>
void applyRemapToChannel(RemapRequestAttributes& request, DownstreamRequest<A>& access, bool* remapped);

// The request a mapper builds on its stack for one new channel.
template <class A>
class SoleTransactionTrackerAndRemapRequest : public RemapRequest, public Channel<A>::Handler {
public:
    SoleTransactionTrackerAndRemapRequest(DownstreamRequest<A>& access, uint32_t port, bool* remapped);

    Transaction getTransaction() override;
    void completeTransaction(Tx_Result result) override;
    Tx_Result handle(DownstreamRequest<A>& request) override;

    // The steps after the device answered; true when the device completed the access.
    bool finish();
    Tx_Result deviceResult() const { return result_; }

private:
    void apply();

    uint32_t savedOperation_ = ACE::NoOperation;
    uint8_t savedMask_ = 3;
    bool applied_ = false;
    DownstreamRequest<A>* access_;
    Tx_Result result_ = Tx_Result::None;
    bool* remapped_;
    TransactionAttributes capturedAttributes_;
    Transaction captured_;
};

extern template class SoleTransactionTrackerAndRemapRequest<AccessRead>;
extern template class SoleTransactionTrackerAndRemapRequest<AccessWrite>;

} // namespace pv
