#pragma once
// The component through which a controlling device steers bus traffic: for every new channel it
// asks the device (remap on "control") which output serves it; the decision then lives in the
// channel until a map change, a reset or the device's decision group revokes it.

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/StandardPorts.h"
#include "framework/component/TraceField.h"
#include "framework/devud/BusDiscovery.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/MapperDVM.h"
#include "framework/devud/ChannelHandler.h"
#include "framework/devud/LegacyAccessAdapter.h"
#include "framework/devud/Remap.h"
#include "framework/devud/SingleValueSlave.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pv {

constexpr uint32_t PVBUSMAPPER_ABORT = 0xFFFFFFFF;
constexpr uint32_t PVBUSMAPPER_IGNORE = 0xFFFFFFFE;

class DEVudMapper : public zt::Component, public ChannelHandlerRegistry {
public:
    enum handling_mode_t : uint32_t { error = 0, forward = 1, terminate = 2, handle = 3 };
    enum busmapchanged_mode_t : uint32_t { bmc_error = 0, bmc_forward = 1, use_remapdecisiongroup = 2 };
    // "ArchMsg.Error.BusActiveDuringReset" and "ArchMsg.Warning.BusDeadlockDetected"; a debug
    // adaptor makes them visible.
    using bus_active_during_reset_t = trace_source_t<void()>;
    using bus_deadlock_trace_t = trace_source_t<void(bool, bool, bool)>;

    // outputs: 1 publishes "devud_m" as a plain port, more publish elements of "devud_m".
    DEVudMapper(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params,
                uint32_t outputs);
    ~DEVudMapper() override;

    Bus devud_s;
    std::vector<std::unique_ptr<Bus>> devud_m;
    DEVudMapperControl control;
    zt::Signal reset;

    uint32_t outputCount() const { return static_cast<uint32_t>(devud_m.size()); }
    RemapDecisionGroup& decisionGroup() { return group_; }

    uint32_t dvmFromUpstream() const { return dvmFromUpstream_; }
    uint32_t dvmFromDownstream() const { return dvmFromDownstream_; }
    MapperDVMNode& dvmNode() { return *dvmNode_; }
    // Asserting reset revokes the routing decisions and resets the channel handlers once.
    void setReset(bool asserted);
    // Non-debug accesses that reached the mapper while reset was asserted.
    uint64_t accessesDuringReset() const { return accessesDuringReset_; }
    bus_active_during_reset_t& busActiveDuringReset() { return busActiveDuringReset_; }
    bus_deadlock_trace_t& busDeadlockTrace() { return busDeadlockTrace_; }
    // A channel handler of this mapper met a reset while an access was in flight.
    void resetOccurred(bool intermediaryReset, bool interconnectReset, bool slaveReset) override;

    static const char* handlingModeName(uint32_t mode);
    static const char* busMapChangedModeName(uint32_t mode);

private:
    template <class A>
    Tx_Result doAccess(DownstreamRequest<A>* request);
    Bus* selectOutput(RemapRequest& request);
    void busMapChanged(uint32_t output, uint64_t base, uint64_t size);
    void readParameters(const zt::Params& params);
    void wireSideTraffic();

    MapperBusNode node_;
    LegacyAccessAdapter adapter_;
    RemapDecisionGroup group_;
    std::unique_ptr<SingleValueSlave> abortSlave_;
    std::unique_ptr<SingleValueSlave> ignoreSlave_;
    Bus abortTarget_;
    Bus ignoreTarget_;
    bool remappedSinceMapChange_ = false;
    uint32_t dvmFromUpstream_ = forward;
    uint32_t dvmFromDownstream_ = forward;
    uint32_t upstreamSnoopHandling_ = forward;
    uint32_t upstreamBusMapChangedHandling_ = bmc_forward;
    bool busActive_ = false;
    bool resetSeen_ = false;
    bool inReset_ = false;
    uint64_t accessesDuringReset_ = 0;
    bus_active_during_reset_t busActiveDuringReset_;
    bus_deadlock_trace_t busDeadlockTrace_;
    std::unique_ptr<MapperDVMNode> dvmNode_;
};

// Creates mappers with a fixed output count.
class DEVudMapperFactory : public zt::QZComponentFactory {
public:
    explicit DEVudMapperFactory(uint32_t outputs) : outputs_(outputs) {}
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;
    uint32_t outputs() const { return outputs_; }

private:
    uint32_t outputs_;
};

// The published forms: modifier (1 output), modifier x2 (2), mapper (64), 128 and 256.
DEVudMapperFactory* createDEVudModifierFactory();
DEVudMapperFactory* createDEVudModifierx2Factory();
DEVudMapperFactory* createDEVudMapperFactory();
DEVudMapperFactory* createDEVudMapper128Factory();
DEVudMapperFactory* createDEVudMapper256Factory();

} // namespace pv
