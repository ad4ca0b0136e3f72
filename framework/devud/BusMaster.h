#pragma once
// The component every modelled master issues bus traffic through: it hands out transaction
// generators on its "control" port and keeps the channel caches they share.

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/StandardPorts.h"
#include "framework/component/TraceField.h"
#include "framework/devud/BusDiscovery.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/ChannelBusMaster.h"
#include "framework/devud/FastRAM.h"
#include "framework/devud/ReentrantList.h"
#include "framework/devud/TransactionGenerator.h"

#include <string>

namespace pv {

class BusMaster : public zt::Component, public BusNode::Handler {
public:
    using DeadlockTrace = trace_source_t<void(bool, bool, bool)>;

    BusMaster(const std::string& instanceName, zt::SimulationContext* context);
    ~BusMaster() override;

    TransactionMasterControl control;
    zt::Signal resetPort;
    Bus devud_m;

    TransactionGenerator* createTransactionGenerator();
    StreamingTransactionGenerator* createStreamingTransactionGenerator();
    RandomContextTransactionGenerator* createRandomContextTransactionGenerator();
    // Counts a master reset on every cached channel.
    void resetChannels() { master_.resetChannels(); }
    void setResetValue(zt::Signal::State state);
    bool handleDiscoveryRequest(int code, const char* text) override;

    ChannelBusMaster& channels() { return master_; }
    // "ArchMsg.Warning.BusDeadlockDetected"; a debug adaptor makes it visible.
    DeadlockTrace& deadlockTrace() { return deadlockTrace_; }
    void reportBusDeadlock(bool masterReset, bool interconnectReset, bool slaveReset);
    // The store serves this master only when one of its master ids matches the instance name.
    // A master builds with the process's store when FastRAM is on.
    void useFastRAM(FastRAM::BusMaster* store);
    FastRAM::BusMaster* fastRAM() const { return fastRam_; }

    // Generators leave their list when deleted.
    void forget(TransactionGenerator* generator) { legacy_.remove(generator); }
    void forget(StreamingTransactionGenerator* generator) { streaming_.remove(generator); }
    void forget(RandomContextTransactionGenerator* generator) { randomContext_.remove(generator); }

private:
    void onComponentReset(int32_t level);

    // Outlives the channels and generators: they may hold pages of the store.
    FastRAM::StoreReference processStore_;
    ChannelBusMaster master_;
    MasterBusNode node_;
    DeadlockTrace deadlockTrace_;
    bool resetLow_ = false;
    FastRAM::BusMaster* fastRam_ = nullptr;
    ReentrantList<TransactionGenerator, 4> legacy_;
    ReentrantList<StreamingTransactionGenerator, 4> streaming_;
    ReentrantList<RandomContextTransactionGenerator, 4> randomContext_;
};

class BusMasterFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;
};
BusMasterFactory* createBusMasterFactory();

// The descriptor of a direct-memory grant left in payload, for the given direction.
bool fillDmiDescriptor(const TransactionPayload& payload, Tx_Result status, bool isRead, DMIDescriptor* descriptor);
// Host memory to back a FastRAM slab [base, base + size): a read-write direct-memory grant at base
// (the store writes through it), with *granted the bytes from base it covers; null without one.
uint8_t* platformMemoryThrough(ChannelBusMaster& master, const TransactionAttributes& attributes, uint64_t base,
                               uint64_t size, uint64_t* granted);
// A zero-beat access that asks only for direct memory access, with no page check.
bool requestDmiThrough(ChannelBusMaster& master, bool isRead, const TransactionAttributes& attributes,
                       ACERequest& ace, uint64_t address, DMIDescriptor* descriptor, UserPayloadBase* extension);

} // namespace pv
