#pragma once
// Port protocols of the core-model components that the framework has no class for.

#include "framework/component/Connector.h"
#include "framework/component/Port.h"

#include <cstdint>

namespace pradel {

// A value a core or cluster drives or samples (configuration inputs, counters, addresses).
class ValuePort : public zt::Port {
public:
    ValuePort() : zt::Port("Vyx::pradel.Value") {}
    zt::PeerConnector<void(uint64_t)> setValue{this, "setValue", zt::DoNothing{}};
};

// Instructions retired, for observers that count them; the platform's instruction-count
// protocol, so a cluster's ticks bind to the subsystem's tick ports.
class InstructionCountPort : public zt::Port {
public:
    InstructionCountPort() : zt::Port("Vyx::pradel.InstructionCount") {}
    zt::MasterConnector<uint64_t()> getValue{this, "getValue"};
    zt::MasterConnector<uint32_t()> getRunState{this, "getRunState"};
};

// The client end of the system counter: what a cluster samples its generic timers from.
class CounterClientPort : public zt::Port {
public:
    CounterClientPort() : zt::Port("Vyx::pradel.CounterInterface") {}
    zt::MasterConnector<uint64_t()> getCounterValue{this, "getCounterValue"};
    zt::MasterConnector<void(uint64_t)> requestSignalUpdate{this, "requestSignalUpdate"};
    zt::SlaveConnector<void()> signalUpdate{this, "signalUpdate"};
    zt::SlaveConnector<void(bool)> setEnabled{this, "setEnabled"};
    zt::MasterConnector<void(uint64_t)> requestEventUpdate{this, "requestEventUpdate"};
    zt::SlaveConnector<void()> eventUpdate{this, "eventUpdate"};
};

// One cross-trigger channel.
class CrossTriggerPort : public zt::Port {
public:
    CrossTriggerPort() : zt::Port("Vyx::pradel.CrossTrigger") {}
    zt::PeerConnector<void(uint32_t)> trigger{this, "trigger", zt::DoNothing{}};
};

// The link between a CPU interface of the distributor and its redistributor end.
class RedistributorPort : public zt::Port {
public:
    RedistributorPort() : zt::Port("Vyx::pradel.Redistributor") {}
    zt::PeerConnector<void(uint64_t)> send{this, "send", zt::DoNothing{}};
};

// Broadcast configuration flags and events between clusters and the interconnect.
class EventPort : public zt::Port {
public:
    EventPort() : zt::Port("Vyx::pradel.Event") {}
    zt::PeerConnector<void()> notify{this, "notify", zt::DoNothing{}};
};

} // namespace pradel
