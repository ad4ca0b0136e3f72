#pragma once
// The port classes of the protocols the clock-tree components speak. They pair with the clock
// library's ports behaviour by behaviour, so either kind connects to the other.

#include "framework/component/Connector.h"
#include "framework/component/SchedulerInterface.h"
#include "framework/component/StandardPorts.h"

#include <cstdint>

namespace Tovo4_RD_Halvard_NMS {

using zt::PeerConnector;
using zt::SlaveConnector;
using FrequencySource = zt::v1_scheduler::FrequencySource;

// Unlike the library's ClockSignal, nothing is bound until a peer implements it.
class ClockSignal_93 : public zt::Port {
public:
    PeerConnector<void(FrequencySource*)> setClock{this, "setClock"};
    PeerConnector<FrequencySource*()> getClock{this, "getClock"};
    PeerConnector<double()> rateInHz{this, "rateInHz"};
    PeerConnector<uint64_t()> currentTicks{this, "currentTicks"};
};

class Signal_93 : public zt::Port {
public:
    Signal_93() : zt::Port("Vyx::zt.Signal") {}
    PeerConnector<void(zt::Signal::State)> setValue{this, "setValue"};
};

// Unconnected, setting it does nothing.
class Value_93 : public zt::Port {
public:
    PeerConnector<void(uint32_t)> setValue{this, "setValue", zt::DoNothing{}};
};

class ValueState_93 : public zt::Port {
public:
    PeerConnector<void(uint32_t)> setValue{this, "setValue"};
    PeerConnector<uint32_t()> getValue{this, "getValue"};
};

class ClockRateControl_93 : public zt::Port {
public:
    PeerConnector<void(uint32_t, uint32_t)> set{this, "set"};
    PeerConnector<void(uint64_t, uint64_t)> set64{this, "set64"};
};

template <class Count>
class TimerControlOf_93 : public zt::Port {
public:
    SlaveConnector<void()> cancel{this, "cancel"};
    SlaveConnector<void(Count)> set{this, "set"};
    SlaveConnector<bool()> isSet{this, "isSet"};
    SlaveConnector<Count()> remaining{this, "remaining"};
};
class TimerControl_93 : public TimerControlOf_93<uint32_t> {};
class TimerControl64_93 : public TimerControlOf_93<uint64_t> {};

template <class Count>
class TimerCallbackOf_93 : public zt::Port {
public:
    PeerConnector<Count()> signal{this, "signal"};
};
class TimerCallback_93 : public TimerCallbackOf_93<uint32_t> {};
class TimerCallback64_93 : public TimerCallbackOf_93<uint64_t> {};

} // namespace Tovo4_RD_Halvard_NMS

namespace zt {
// What a scheduler thread is set up with; only the stack size is read.
struct SchedulerThreadParameters {
    uint64_t stackSize = 0;
};
} // namespace zt

namespace Tovo4_RD_Halvard_NMS {

// The thread component implements waitTicks and setupThread; its owner implements threadProc.
class SchedulerThreadControl_93 : public zt::Port {
public:
    SlaveConnector<void(uint64_t)> waitTicks{this, "waitTicks"};
    SlaveConnector<void(uint32_t, void*, const zt::SchedulerThreadParameters*)> setupThread{this, "setupThread"};
    zt::MasterConnector<void(uint32_t, void*)> threadProc{this, "threadProc"};
};

class SchedulerThreadEventControl_93 : public zt::Port {
public:
    SlaveConnector<void()> wait{this, "wait"};
    SlaveConnector<void()> notify{this, "notify"};
};

} // namespace Tovo4_RD_Halvard_NMS
