#pragma once
// A bus modifier that puts a global exclusive monitor in front of a memory or device without
// one of its own, and pulses "excl_cleared" whenever a reservation is cleared.

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/corvan/DoviInterface.h"
#include "framework/component/StandardPorts.h"
#include "framework/component/TraceField.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/ExclusiveMonitor.h"

#include <memory>
#include <string>

namespace pv {

class DEVudMapper;
class ExclusiveMonitorCheckpointInterface;

// The monitors' register view: per monitor a group of five registers read from the model.
class DEVudExclusiveMonitorDovi : public qz::DoviInterface {
public:
    DEVudExclusiveMonitorDovi(const std::string& name, zt::SimulationContext* context, uint32_t numberOfMonitors,
                              uint64_t extent);
    void setDebugInterface(ExclusiveMonitor::DebugInterface* d) { debugInterface = d; }

private:
    static int32_t readRegister(void* self, int32_t key, void* buffer, size_t capacity, bool sideEffects);
    static int32_t ignoreWrite(void*, int32_t, const void*, size_t, bool) { return 0; }

    ExclusiveMonitor::DebugInterface* debugInterface = nullptr;
    int32_t numberOfMonitors;
    uint64_t extent;
};

// "GLOBAL_MONITOR" and "MONITOR_TRANSACTION": what the monitor model reports, as trace events.
class ExclusiveMonitorTraces : public ExclusiveMonitor::TraceSink {
public:
    using GlobalMonitorSource = trace_source_t<void(uint32_t, uint8_t, uint64_t, uint8_t, uint16_t, uint16_t, uint8_t)>;
    using TransactionSource = trace_source_t<void(uint8_t, uint32_t, uint8_t, uint64_t, uint16_t, uint64_t, uint8_t)>;

    ExclusiveMonitorTraces();
    void globalMonitor(uint32_t masterId, bool isOpen, uint64_t address, bool nonSecure, uint16_t size,
                       uint16_t width, ExclusiveMonitor::Trigger trigger) override;
    void monitorTransaction(ExclusiveMonitor::TransactionType type, uint32_t masterId, bool nonSecure,
                            uint64_t address, uint16_t width, uint64_t data, uint8_t response) override;

    GlobalMonitorSource global;
    TransactionSource transaction;
};

class DEVudExclusiveMonitor : public zt::Component, public ExclusiveMonitor::ExternalInterface {
public:
    DEVudExclusiveMonitor(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~DEVudExclusiveMonitor() override;

    void monitorCleared(uint32_t masterId, uint64_t address, uint32_t log2GranuleSize, bool nonSecure,
                        bool nse) override;

    DEVudMapperControl control;
    Bus devud_s;
    Bus devud_m;
    zt::Signal excl_cleared;

    ExclusiveMonitor::Impl* monitorModel() const { return model.get(); }
    DEVudExclusiveMonitorDovi* debugView() const { return dovi.get(); }
    ExclusiveMonitorTraces& traces() { return traceSources; }

private:
    uint32_t remap(RemapRequest& request);
    void readParameters(const zt::Params& params, ExclusiveMonitor::Configuration& config);

    std::unique_ptr<ExclusiveMonitor::Impl> model;
    std::unique_ptr<DEVudExclusiveMonitorDovi> dovi;
    // "CheckpointInterface0" of the debug interface: the model's reservations.
    std::unique_ptr<ExclusiveMonitorCheckpointInterface> checkpoint;
    ExclusiveMonitorTraces traceSources;
    bool enable_component = true;
    DEVudMapper* busMapper = nullptr;
};

class DEVudExclusiveMonitorFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

protected:
    void buildTargetInfos() override;
};

DEVudExclusiveMonitorFactory* createDEVudExclusiveMonitorFactory();

} // namespace pv
