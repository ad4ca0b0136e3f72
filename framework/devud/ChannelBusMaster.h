#pragma once
// How a bus master issues accesses: per direction and attribute set, a cache of channels keyed
// by address range, so repeated accesses to a region reach its endpoint without routing.

#include "framework/devud/BusPorts.h"
#include "framework/devud/Channel.h"
#include "framework/devud/ReentrantList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace pv {

struct FarAtomicRequest;

struct AttributesLess {
    bool operator()(const TransactionAttributes& a, const TransactionAttributes& b) const {
        if (a.attributes != b.attributes)
            return a.attributes < b.attributes;
        if (a.user != b.user)
            return a.user < b.user;
        if (a.master_id != b.master_id)
            return a.master_id < b.master_id;
        return a.extended_id < b.extended_id;
    }
};

inline bool sameAttributes(const TransactionAttributes& a, const TransactionAttributes& b) {
    return a.attributes == b.attributes && a.master_id == b.master_id && a.user == b.user &&
           a.extended_id == b.extended_id;
}

// The channels of one direction and attribute set; their ranges never overlap.
template <class A>
class ChannelAddressMap : public Channel<A>::Observer {
public:
    ~ChannelAddressMap() override;
    Channel<A>* find(uint64_t address) const;
    // Takes over the caller's reference; false when the key is taken.
    bool insert(Channel<A>* channel);
    void channelRevoked(Channel<A>* channel) override;
    void setObserver(BusMasterObserver* observer);
    // Revokes and forgets every channel overlapping range.
    void revokeOverlapping(AddressRange64 range);
    template <class F>
    void forEach(F f) {
        for (auto& entry : channels_)
            f(entry.second);
    }

private:
    std::map<uint64_t, Channel<A>*> channels_; // by last address
    BusMasterObserver* observer_ = nullptr;
};

template <class A>
struct ChannelCache {
    std::map<TransactionAttributes, std::unique_ptr<ChannelAddressMap<A>>, AttributesLess> maps;
    BusMasterObserver* observer = nullptr;
    bool wholeSpace = true;
    ReentrantList<Channel<A>, 4> inFlight;
};

class ChannelBusMasterUncached : public Channel<AccessRead>::Handler, public Channel<AccessWrite>::Handler {
public:
    explicit ChannelBusMasterUncached(Bus& bus) : bus_(bus) {}
    Tx_Result handle(DownstreamRequest<AccessRead>& request) override { return bus_.doReadAccess(&request); }
    Tx_Result handle(DownstreamRequest<AccessWrite>& request) override { return bus_.doWriteAccess(&request); }

protected:
    Bus& bus_;
};

class ChannelBusMaster : public ChannelBusMasterUncached {
public:
    ChannelBusMaster(Bus& bus, bool wholeSpace);
    ~ChannelBusMaster() override;

    template <class A>
    std::pair<Tx_Result, Channel<A>*> cached(uint64_t address, TransactionPayload& payload,
                                             const TransactionAttributes& attributes);
    // Refuses an access that leaves its 4 KiB page, then cached().
    template <class A>
    std::pair<Tx_Result, Channel<A>*> checked(uint64_t address, TransactionPayload& payload,
                                              const TransactionAttributes& attributes);
    void setBusMasterObserver(BusMasterObserver* observer);
    bool extensionAccess(uint32_t extensionSize, FarAtomicRequest* request, const TransactionAttributes& attributes,
                         uint64_t address, uint8_t* tagBuffer, uint64_t tagOffset, uint64_t* latency);
    uint64_t& extensionLatency() { return extensionLatency_; }
    void onBusMapChanged(uint64_t base, uint64_t size);
    void resetChannels();

    static bool withinPage(uint64_t address, const TransactionPayload& payload) {
        return (address & 0xFFF) + uint64_t(payload.beat_count) * payload.beatSize() <= 4096;
    }
    // False (and the payload answered SLVERR) when the access leaves its page.
    static bool fitsPage(uint64_t address, TransactionPayload& payload) {
        if (withinPage(address, payload))
            return true;
        refusePageCrossing(payload);
        return false;
    }
    static void refusePageCrossing(TransactionPayload& payload);

private:
    template <class A>
    ChannelCache<A>& cacheOf() {
        if constexpr (A::isRead)
            return readCache_;
        else
            return writeCache_;
    }
    template <class A>
    void revokeCache(ChannelCache<A>& cache, AddressRange64 range);

    ChannelCache<AccessRead> readCache_;
    ChannelCache<AccessWrite> writeCache_;
    uint64_t extensionLatency_ = 0;
};

extern template class ChannelAddressMap<AccessRead>;
extern template class ChannelAddressMap<AccessWrite>;

} // namespace pv
