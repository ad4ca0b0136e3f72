#pragma once
// The system counter: one 64-bit count shown through a control frame and a read frame, and
// served to timers and watchdogs over CounterInterface. Nothing runs per count: the count is
// the complement of one clock timer's remaining ticks, and each request queue arms one more
// timer for its earliest target.

#include "framework/component/ComponentFactory.h"
#include "framework/component/TraceField.h"
#include "framework/corvan/DoviInterface.h"
#include "framework/devud/EmbeddedPorts.h"
#include "framework/timing/ClockTimer.h"
#include "framework/timing/ValuePort64.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace zt {
// The counter's end of the protocol: it makes the connection to each client, so it answers
// getCounterValue and the requests and calls the clients' notifications.
using CounterInterface = Tovo4_RD_Halvard_NMS::CounterInterface_93;
} // namespace zt

class MemoryMappedCounterModule : public zt::ComponentWithSchedulerAccess {
public:
    struct Parameters {
        bool startAtDefault = false;
        uint32_t baseFrequency = 100000000;
        bool useRealTime = false;
        uint32_t fixedFrequency = 0;
        uint32_t cidrControl = 0;
        uint32_t pidr0123Control = 0;
        uint32_t pidr4567Control = 0;
        uint32_t cidrRead = 0;
        uint32_t pidr0123Read = 0;
        uint32_t pidr4567Read = 0;
        bool readOnlyIsWI = false;
        uint32_t diagnostics = 0;
        bool hasScaling = false;
        static Parameters from(const zt::Params& params);
    };

    // The two frames as the bus slaves see them.
    class ControlInterface : public pv::pvbusslave_t::device_if {
    public:
        explicit ControlInterface(MemoryMappedCounterModule& m) : m_(m) {}
        pv::Tx_Result read(int32_t, pv::ReadTransaction tx) override;
        pv::Tx_Result write(int32_t, pv::WriteTransaction tx) override;
        pv::Tx_Result debugRead(int32_t i, pv::ReadTransaction tx) override { return read(i, tx); }
        pv::Tx_Result debugWrite(int32_t i, pv::WriteTransaction tx) override { return write(i, tx); }
        uint32_t queryAddressPage(int32_t, const pv::TransactionAttributes*, uint64_t, bool) override { return 0; }

    private:
        MemoryMappedCounterModule& m_;
    };
    class ReadInterface : public pv::pvbusslave_t::device_if {
    public:
        explicit ReadInterface(MemoryMappedCounterModule& m) : m_(m) {}
        pv::Tx_Result read(int32_t, pv::ReadTransaction tx) override;
        pv::Tx_Result write(int32_t, pv::WriteTransaction tx) override;
        pv::Tx_Result debugRead(int32_t i, pv::ReadTransaction tx) override { return read(i, tx); }
        pv::Tx_Result debugWrite(int32_t i, pv::WriteTransaction tx) override { return write(i, tx); }
        uint32_t queryAddressPage(int32_t, const pv::TransactionAttributes*, uint64_t, bool) override { return 0; }

    private:
        MemoryMappedCounterModule& m_;
    };

    MemoryMappedCounterModule(const std::string& instanceName, zt::SimulationContext* context,
                              const zt::Params& params);
    ~MemoryMappedCounterModule() override;

    // The count as CNTCV reads it.
    uint64_t countValue();
    qz::DoviInterface& dovi();
    const Parameters& parameters() const { return p_; }
    zt::EventSourceBase& unknownBehaviourTrace() { return traceUnknown_; }

private:
    class Checkpoint;
    class Dovi;
    using Queue = std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>>;
    // One request queue with its timer and notification.
    struct Requests {
        Queue points;
        bool inCallback = false;
        zt::TimerControl64* timer = nullptr;
        zt::SlaveConnector<void()>* notify = nullptr;
    };
    // Keeps one raw count for everything an outermost operation does.
    class CountScope {
    public:
        explicit CountScope(MemoryMappedCounterModule& m) : m_(m), saved_(m.cache_) { m.cache_ = m.rawCount(); }
        ~CountScope() { m_.cache_ = saved_; }

    private:
        MemoryMappedCounterModule& m_;
        uint64_t saved_;
    };

    uint64_t rawCount();
    bool running() { return countTimer_->isSet(); }
    void notify(Requests& r);
    void request(Requests& r, uint64_t at);
    void arm(Requests& r);
    uint64_t expire(Requests& r);
    uint64_t countTimerExpired();
    void startCounting();
    uint64_t realTimePeriod() const;
    void writeControl(uint32_t value);
    void setRealTimeFrequency(uint32_t frequency);
    void raiseUnknown(const char* reason) { traceUnknown_.fire(reason); }
    void reset();
    void init();
    void terminate();
    void onCounterReset(zt::Signal::State state);
    void onClock(zt::v1_scheduler::FrequencySource* source);

    // Registers by offset: the 64-bit holder a bus read takes its bytes from; false for an
    // offset the frame does not have.
    bool readControlRegister(uint32_t offset, uint64_t& value);
    bool readReadRegister(uint32_t offset, uint64_t& value);
    static bool readIdentification(uint32_t offset, uint32_t pidr4567, uint32_t pidr0123, uint32_t cidr,
                                   uint64_t& value);
    // False when the write is refused.
    bool writeRegister(uint32_t offset, uint32_t value);
    void writeWholeCount(uint64_t value);
    static pv::Tx_Result returnBytes(pv::ReadTransaction tx, uint64_t holder);

    uint64_t getCounterValue();
    void requestSignalUpdate(uint64_t at);
    void requestEventUpdate(uint64_t at);
    void setClients(bool enabled);

    void buildDebugView(const zt::Params& params);
    void serialize(cp::SerializationInterface* s);
    void serializeQueue(cp::SerializationInterface* s, const char* name, Queue& q);

    Parameters p_;
    uint32_t cntcr_ = 0;
    uint32_t cntsr_ = 0;
    uint32_t cntscr_ = 0;
    uint32_t cntid_ = 0;
    uint32_t cntfid0_ = 0;
    bool enabled_ = false;
    uint32_t scale_ = 0x01000000;
    uint64_t saved_ = 0;
    uint64_t lowWatermark_ = 0;
    uint64_t cache_ = 0;
    // Host-time counting: the real-time timer cannot hold 2^64 ticks, so it runs in periods
    // and the count is the periods' base plus the ticks elapsed in the current one.
    uint64_t realTimeBase_ = 0;
    uint64_t realTimePeriod_ = 0;
    uint32_t realTimeFrequency_ = 0;
    Requests signals_;
    Requests events_;

    ControlInterface controlDevice_{*this};
    ReadInterface readDevice_{*this};
    pv::pvbusslave_t controlFrame_;
    pv::pvbusslave_t readFrame_;
    zt::ClockSignal clkIn_;
    zt::CounterInterface cntvalueb_;
    zt::Signal counterReset_;

    // Per timer of each set: count, signal, event.
    std::array<zt::TimerControl64, 3> simControl_;
    std::array<zt::TimerCallback64Port, 3> simCallback_;
    std::array<zt::ClockSignal, 3> simClock_;
    std::array<zt::TimerControl64, 3> realControl_;
    std::array<zt::TimerCallback64Port, 3> realCallback_;
    std::array<zt::ValuePort64, 3> realFrequency_;
    std::array<zt::ZTControlProtocol, 3> simTimerControl_;
    zt::TimerControl64* countTimer_ = nullptr;

    trace_source_t<void(const char*)> traceUnknown_;
    std::unique_ptr<Dovi> dovi_;
    std::unique_ptr<Checkpoint> checkpoint_;
};

class MemoryMappedCounterModuleComponentFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

protected:
    void buildTargetInfos() override;
};

zt::ComponentFactory* MemoryMappedCounterModule_ComponentFactoryClass_new();
