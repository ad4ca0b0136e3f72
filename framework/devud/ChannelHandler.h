#pragma once
// A handler a mapper places on a route so that a transaction intermediary sees every access:
// the endpoint of the channel reaching the mapper, and the owner of the channel leaving it.

#include "framework/devud/BusPorts.h"
#include "framework/devud/Channel.h"
#include "framework/devud/Remap.h"

#include <cstdint>

namespace pv {

class ChannelHandlerBase {
public:
    using Observer = ChannelHandlerRegistry;

    virtual ~ChannelHandlerBase() = default;
    // Leaves the intermediary and revokes the route, so the master routes afresh.
    virtual void detach() = 0;
    virtual void invalidateRange(uint64_t base, uint64_t size) = 0;
    virtual void reset() = 0;
    // The owning registry is going away.
    virtual void ownerGone() = 0;
};

template <class A>
class ChannelHandler final : public Channel<A>::Handler,
                             public Channel<A>::Observer,
                             public Channel<A>::DestroyedAndEmptyObserver,
                             public BusMasterObserver,
                             public RemapContextTransactionGenerator,
                             public ChannelHandlerBase {
public:
    ChannelHandler(ChannelHandlerRegistry* owner, ChannelHandlerRegistry* intermediaryRoutes, Bus* output,
                   Channel<A>* upstream, const RemapRequest& request);

    Tx_Result handle(DownstreamRequest<A>& request) override;
    Tx_Result forward(uint64_t address, TransactionPayload* payload, bool allowGrant) override;
    void retain() override;
    void release() override;
    void detach() override;
    void invalidateRange(uint64_t base, uint64_t size) override;
    void reset() override;
    void ownerGone() override { owner_ = nullptr; }
    // After the first access: narrows the upstream channel to what the route serves.
    void complete();

    void channelRevoked(Channel<A>* channel) override;
    void channelDestroyedAndEmpty(Channel<A>* channel) override;
    void invalidateRange(AddressRange64 range) override;
    void resetOccurred(bool masterReset, bool interconnectReset, bool slaveReset) override;

    const RemapRequestAttributes& decision() const { return decision_; }

private:
    class ForwardDownstream : public Channel<A>::Handler {
    public:
        explicit ForwardDownstream(Bus* output) : output_(output) {}
        Tx_Result handle(DownstreamRequest<A>& request) override {
            if constexpr (A::isRead)
                return output_->doReadAccess(&request);
            else
                return output_->doWriteAccess(&request);
        }

    private:
        Bus* output_;
    };

    ~ChannelHandler() override;
    static void clearGrant(TransactionPayload& payload);

    RemapRequestAttributes decision_;
    TransactionAttributes decisionAttributes_;
    ChannelHandlerRegistry* owner_;
    uint64_t ownerIndex_ = 0;
    ChannelHandlerRegistry* intermediaryRoutes_;
    uint64_t intermediaryIndex_ = 0;
    ForwardDownstream forwardHandler_;
    Channel<A>* upstream_;
    Channel<A>* downstream_ = nullptr;
    AddressRange64 region_ = kEmptyRange;
    RemapTransactionIntermediary* intermediary_;
    uint32_t setupState_ = 0; // 0 building, 1 upstream lost while building, 2 set up
    uint32_t invalidations_ = 0;
    uint32_t resets_ = 0;
    ReentrantList<Channel<A>, 4> revoked_;
    bool closed_ = false;
    uint32_t refCount_ = 2; // the creator and the upstream route
};

extern template class ChannelHandler<AccessRead>;
extern template class ChannelHandler<AccessWrite>;

} // namespace pv
