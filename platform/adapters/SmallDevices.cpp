#include "platform/adapters/SmallDevices.h"

#include "framework/corvan/DebugDescriptions.h"
#include "framework/corvan/PreResetQueue.h"
#include "framework/devud/BusSlave.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/timing/ClockDivider.h"
#include "platform/CounterModule.h"
#include "platform/adapters/AdapterShape.h"
#include "platform/filters/FilterRows.h"
#include "vuruvi/Dovi.h"

#include <array>
#include <iostream>
#include <sstream>

namespace Tovo4_RD_Halvard_NMS {

namespace {

using zt::ParameterStorage;

template <class T>
T& as(zt::DescriptorComponent& c) {
    return static_cast<T&>(c);
}

// ---- timer ----

class Timer;
void timerInit(zt::DescriptorComponent& c);
void timerReset(zt::DescriptorComponent& c, int32_t);

const zt::ComponentBehaviours kTimerBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = &timerInit;
    b.reset = &timerReset;
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    return b;
}();

const zt::ComponentDescriptor kTimer = [] {
    zt::ComponentDescriptor d = adapters::describeIdentity({"Tovo2_Timer", "Peripheral", "Tovo2 Timer"});
    // The maximum below the minimum leaves the value unclamped.
    d.parameters = {adapters::diagnosticsRow(),
                    adapters::integerRow("timer_interval", 0x100000BF, ParameterStorage::U32, 0, 0, -1, "0",
                                         "Timer ticks to count before firing interrupt")};
    d.ports = {{"irq_out", &zt::makePort<Signal_93>},
               {"clock", &zt::makePort<ClockSignal_93>},
               {"timer_freq", &zt::makePort<ClockRateControl_93>},
               {"timer_value", &zt::makePort<ValueState_93>},
               {"enable", &zt::makePort<Signal_93>}};
    d.children = {{"counter", &CounterModule_ComponentFactoryClass_new, {}},
                  {"clk_div", &zt::createClockDividerFactory, {}}};
    d.connections = {{"counter.intr_out", "irq_out"},
                     {"clock", "clk_div.clk_in"},
                     {"timer_freq", "clk_div.rate"},
                     {"clk_div.clk_out", "counter.clk_in"}};
    d.behaviours = &kTimerBehaviours;
    return d;
}();

class Timer : public zt::DescriptorComponent {
public:
    Timer(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : zt::DescriptorComponent(kTimer, name.c_str(), context, params),
          counter_(static_cast<Component__CounterModule*>(child("counter"))) {
        auto& value = portAs<ValueState_93>(*this, "timer_value");
        value[proto::ValueState::setValue].bind<&Timer::setValue>(this);
        value[proto::ValueState::getValue].bind<&Timer::getValue>(this);
        portAs<Signal_93>(*this, "enable")[proto::Signal::setValue].bind<&Timer::setEnable>(this);
    }

    void onInit() {
        value_ = static_cast<uint32_t>(intParameter("timer_interval"));
        enabled_ = false;
    }

    // After the children's reset; requests that came before the first reset then take effect.
    void onReset() {
        enabled_ = false;
        value_ = 0;
        if (counter_) {
            counter_->setLoad(0);
            counter_->setEnable(0);
        }
        early_.reset();
    }

private:
    bool verbose() const { return intParameter("diagnostics") == 4; }

    void setEnable(zt::Signal::State state) {
        enabled_ = state == zt::Signal::Set;
        if (!early_.ready()) {
            early_.run([this, state] { setEnable(state); });
            return;
        }
        if (verbose())
            std::cout << adapters::pathOf(*this) << ": Setting timer to " << (enabled_ ? "enable" : "disable")
                      << std::endl;
        if (counter_)
            counter_->setEnable(enabled_ ? 1 : 0);
    }

    void setValue(uint32_t value) {
        value_ = value;
        if (!early_.ready()) {
            early_.run([this, value] { setValue(value); });
            return;
        }
        if (verbose()) {
            const std::string path = adapters::pathOf(*this);
            std::cout << path << ": Timer value set to 0x" << std::hex << value << std::dec << "\n"
                      << path << ": Timer is " << (enabled_ ? "enabled, will start counting down" : "disabled")
                      << std::endl;
        }
        if (counter_)
            counter_->setLoad(value);
    }

    uint32_t getValue() {
        if (!early_.ready() || !counter_)
            return value_;
        return static_cast<uint32_t>(counter_->currentValue());
    }

    Component__CounterModule* counter_;
    zt::PreResetQueue early_;
    bool enabled_ = false;
    uint32_t value_ = 0;
};

void timerInit(zt::DescriptorComponent& c) { as<Timer>(c).onInit(); }
void timerReset(zt::DescriptorComponent& c, int32_t) { as<Timer>(c).onReset(); }

// ---- temperature ----

constexpr uint32_t kCoreInputs = 8;

void temperatureInit(zt::DescriptorComponent& c);
void temperatureReset(zt::DescriptorComponent& c, int32_t);

const zt::ComponentBehaviours kTemperatureBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = &temperatureInit;
    b.reset = &temperatureReset;
    return b;
}();

const zt::ComponentDescriptor kTemperature = [] {
    zt::ComponentDescriptor d = adapters::describeIdentity(
        {"Temperature", "Peripheral", "Component to synthesis the temperature value of the connected core"});
    d.parameters = {adapters::unrangedRow("core_coefficient", 0x10000057, ParameterStorage::U32, 0, "0",
                                          "Temperature Coefficient"),
                    adapters::integerRow("num_cores", 0x1000005A, ParameterStorage::U32, 4, 1, 8, "4",
                                         "Number of cores"),
                    adapters::diagnosticsRow()};
    d.ports = {{"temperature", &zt::makePort<ValueState_93>},
               {"cluster_powerdown", &zt::makePort<Signal_93>},
               {"core_powerdown", &zt::makePort<Signal_93>, kCoreInputs},
               {"freq_changed", &zt::makePort<ValueState_93>}};
    d.behaviours = &kTemperatureBehaviours;
    return d;
}();

class Temperature : public zt::DescriptorComponent {
public:
    Temperature(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : zt::DescriptorComponent(kTemperature, name.c_str(), context, params) {
        portAs<Signal_93>(*this, "cluster_powerdown")[proto::Signal::setValue].bind<&Temperature::setCluster>(this);
        portAs<ValueState_93>(*this, "freq_changed")[proto::ValueState::setValue].bind<&Temperature::setFrequency>(
            this);
        for (uint32_t i = 0; i < kCoreInputs; ++i) {
            cores_[i] = {this, i};
            auto& port = static_cast<Signal_93&>(findPortElement("core_powerdown", static_cast<int32_t>(i)));
            port[proto::Signal::setValue].bind(&cores_[i], [](void* self, zt::Signal::State state) {
                auto* core = static_cast<Core*>(self);
                core->owner->setCore(core->index, state);
            });
        }
    }

    // Cluster and every core powered down, frequency 0; nothing is sent.
    void powerOnState() {
        clusterOff_ = 1;
        frequency_ = 0;
        coreOff_.fill(1);
    }

    void onInit() {
        const bool verbose = diagnostics() == 4;
        if (verbose)
            std::cout << adapters::pathOf(*this) << "::init() enter" << std::endl;
        powerOnState();
        if (verbose)
            std::cout << adapters::pathOf(*this) << "::init() leave" << std::endl;
    }

private:
    struct Core {
        Temperature* owner;
        uint32_t index;
    };

    uint32_t diagnostics() const { return static_cast<uint32_t>(intParameter("diagnostics")); }
    // The parameter row's range keeps the count within the eight inputs, also after a write.
    uint32_t coreCount() const { return static_cast<uint32_t>(intParameter("num_cores")); }

    void setCluster(zt::Signal::State state) {
        if (diagnostics() >= 2)
            std::cout << adapters::pathOf(*this) << ": Cluster" << (state == zt::Signal::Set ? " OFF" : " ON")
                      << std::endl;
        clusterOff_ = state == zt::Signal::Set ? 1 : 0;
        update();
    }

    void setCore(uint32_t index, zt::Signal::State state) {
        if (index >= coreCount())
            return;
        if (diagnostics() >= 2)
            std::cout << adapters::pathOf(*this) << ": core number " << index
                      << (state == zt::Signal::Set ? " OFF" : " ON") << std::endl;
        coreOff_[index] = state == zt::Signal::Set ? 1 : 0;
        update();
    }

    void setFrequency(uint32_t hz) {
        frequency_ = hz;
        update();
    }

    // Unsigned 32-bit throughout, in this order: divisions truncate, products wrap.
    void update() {
        uint32_t value = 25;
        if (clusterOff_ == 0) {
            const uint32_t count = coreCount();
            uint32_t on = 0;
            for (uint32_t i = 0; i < count; ++i)
                on += coreOff_[i] == 0 ? 1 : 0;
            uint32_t t = frequency_ / 1000000;
            t = t * static_cast<uint32_t>(intParameter("core_coefficient"));
            t = t / 100;
            t = t * on;
            t = t / count;
            t = t / 50;
            value = t + 25;
        }
        auto& send = portAs<ValueState_93>(*this, "temperature")[proto::ValueState::setValue];
        if (!send.isBound())
            return;
        send(value);
        if (diagnostics() >= 1)
            std::cout << adapters::pathOf(*this) << ": temperature = " << value << std::endl;
    }

    uint32_t clusterOff_ = 1;
    uint32_t frequency_ = 0;
    // One entry per input from construction: inputs before init touch existing entries.
    std::array<uint32_t, kCoreInputs> coreOff_{1, 1, 1, 1, 1, 1, 1, 1};
    std::array<Core, kCoreInputs> cores_{};
};

void temperatureInit(zt::DescriptorComponent& c) { as<Temperature>(c).onInit(); }
void temperatureReset(zt::DescriptorComponent& c, int32_t) { as<Temperature>(c).powerOnState(); }

// ---- counter synchronisation control block ----

constexpr char kSyncType[] = "Tovo4_System_Time_Synchronization_Control";

struct SyncRegister {
    uint32_t offset;
    const char* name;
    int32_t constant;  // -1: read-write storage
};

const SyncRegister kSyncRegisters[] = {
    {0x000, "MST_GCNT_SYNC_CTRL", -1},
    {0x004, "SLVCHIP_GCNT_SYNC_CTRL", -1},
    {0x008, "SLVCHIP_GCNT_OFFSET_THRESHOLD", -1},
    {0x00C, "SLVCHIP_GCNT_INT_STATUS", -1},
    {0x010, "SLVCHIP_GCNT_TIMEOUT", -1},
    {0x014, "SLVCHIP_GCNT_SYNC_INTERVAL", -1},
    {0x018, "SLVCHIP_GCNT_UPDT_TVALUE", -1},
    {0xFD0, "PID4", 0x04},
    {0xFE0, "PID0", 0x98},
    {0xFE4, "PID1", 0xB0},
    {0xFE8, "PID2", 0x1B},
    {0xFEC, "PID3", 0x00},
    {0xFF0, "COMPID0", 0x0D},
    {0xFF4, "COMPID1", 0xF0},
    {0xFF8, "COMPID2", 0x05},
    {0xFFC, "COMPID3", 0xB1},
};
constexpr uint32_t kStorageRegisters = 7;

// Registers are read on the bus path: decoded by offset, not searched.
const SyncRegister* findSyncRegister(uint32_t offset) {
    if (offset & 3)
        return nullptr;
    if (offset < 4 * kStorageRegisters)
        return &kSyncRegisters[offset / 4];
    if (offset == 0xFD0)
        return &kSyncRegisters[kStorageRegisters];
    if (offset >= 0xFE0 && offset <= 0xFFC)
        return &kSyncRegisters[kStorageRegisters + 1 + (offset - 0xFE0) / 4];
    return nullptr;
}

void syncInit(zt::DescriptorComponent& c);
void syncReset(zt::DescriptorComponent& c, int32_t level);
void syncDebugRegisters(zt::DescriptorComponent& c, zt::DebugRegisterTables& tables);
void syncDiagnostics(zt::DescriptorComponent& c);

const zt::ComponentBehaviours kSyncBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = &syncInit;
    b.reset = &syncReset;
    b.initPlacement = zt::Placement::OwnRoutine;
    b.resetPlacement = zt::Placement::OwnRoutine;
    b.debugRegisters = &syncDebugRegisters;
    b.parameterWritten = [](zt::DescriptorComponent& c, const char*) { syncDiagnostics(c); };
    return b;
}();

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

const zt::ComponentDescriptor kSync = [] {
    zt::ComponentDescriptor d =
        adapters::describeIdentity({kSyncType, "Peripheral", "Tovo4 System Time Synchronization Control"});
    d.parameters = {adapters::diagnosticsRow()};
    d.ports = {{"devud_s", &zt::makePort<DEVud_93>}, {"device", &zt::makePort<pv::Device>, 0, true}};
    d.children = {{"pvbusslave", &busSlaveFactory, childFilterSettings(kSyncType, "pvbusslave"),
                   childFilter(kSyncType, "pvbusslave")}};
    d.connections = {{"devud_s", "pvbusslave.devud_s"}, {"pvbusslave.device", "device"}};
    d.behaviours = &kSyncBehaviours;
    return d;
}();

class SyncControl : public zt::DescriptorComponent {
public:
    SyncControl(const std::string& name, zt::SimulationContext* context, const zt::Params& params)
        : zt::DescriptorComponent(kSync, name.c_str(), context, params),
          access_(zt::registers::DeviceRegisters::of<SyncControl, &SyncControl::readRegister,
                                                     &SyncControl::writeRegister>(*this)),
          delegates_(zt::registers::DeviceRegisters::of<SyncControl, &SyncControl::readRegister,
                                                        &SyncControl::writeRegister>(*this)) {
        access_.serve(*static_cast<pv::Device*>(internalPort("device")));
    }

    uint32_t readRegister(uint32_t offset) {
        if (diagnostics() == 4)
            say(1, ": read from ", offset);
        const SyncRegister* r = findSyncRegister(offset);
        if (!r) {
            say(0, ": Read access error: Invalid address 0x", offset);
            return 0;
        }
        return r->constant < 0 ? storage_[r - kSyncRegisters] : static_cast<uint32_t>(r->constant);
    }

    void writeRegister(uint32_t offset, uint32_t value) {
        if (diagnostics() == 4) {
            std::ostringstream text;
            text << adapters::pathOf(*this) << ": write of " << std::hex << value << " to " << offset << "\n";
            message(text.str(), 1);
        }
        const SyncRegister* r = findSyncRegister(offset);
        if (!r || r->constant >= 0) {
            say(0, ": Write access error: Invalid address 0x", offset);
            return;
        }
        storage_[r - kSyncRegisters] = value;
    }

    void traced(const char* what) {
        if (diagnostics() > 3)
            message(adapters::pathOf(*this) + what + "\n", 1);
    }
    void clear() { storage_.fill(0); }
    void refreshDiagnostics() { diagnostics_ = static_cast<uint32_t>(intParameter("diagnostics")); }

    void describeRegisters(zt::DebugRegisterTables& tables) {
        for (const SyncRegister& r : kSyncRegisters) {
            zt::DoviRegisterDescription description;
            description.name = r.name;
            description.groups = "Default";
            description.id = r.offset;
            description.description = "";
            description.attribute = vuruvi::DOVI_REG_READ_WRITE;
            tables.registers.push_back({description, true});
            tables.delegates.push_back(delegates_.delegates());
        }
    }

private:
    // Kept by the parameter hook: the register routines are on the bus path.
    uint32_t diagnostics() const { return diagnostics_; }
    void say(int32_t level, const char* text, uint32_t offset) {
        std::ostringstream line;
        line << adapters::pathOf(*this) << text << std::hex << offset << "\n";
        message(line.str(), level);
    }

    std::array<uint32_t, kStorageRegisters> storage_{};
    uint32_t diagnostics_ = static_cast<uint32_t>(intParameter("diagnostics"));
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

void syncInit(zt::DescriptorComponent& c) {
    auto& sync = as<SyncControl>(c);
    sync.traced("::init() enter");
    c.walk(&zt::ZTControlProtocol::init);
    sync.traced("::init() leave");
}

void syncReset(zt::DescriptorComponent& c, int32_t level) {
    auto& sync = as<SyncControl>(c);
    sync.clear();
    sync.traced("::reset() enter");
    sync.traced("::reset() about to trigger composition.reset()");
    c.walk(&zt::ZTControlProtocol::reset, level);
    sync.traced("::common_reset() enter");
    sync.traced("::common_reset() leave");
    sync.traced("::reset() leave");
}

void syncDiagnostics(zt::DescriptorComponent& c) { as<SyncControl>(c).refreshDiagnostics(); }

void syncDebugRegisters(zt::DescriptorComponent& c, zt::DebugRegisterTables& tables) {
    as<SyncControl>(c).describeRegisters(tables);
}

} // namespace

zt::ComponentFactory* Tovo2_Timer_ComponentFactoryClass_new() { return newGeneratedFactory<Timer, kTimer>(); }

zt::ComponentFactory* Temperature_ComponentFactoryClass_new() {
    return newGeneratedFactory<Temperature, kTemperature>();
}

zt::ComponentFactory* Tovo4_System_Time_Synchronization_Control_ComponentFactoryClass_new() {
    return newGeneratedFactory<SyncControl, kSync>();
}

} // namespace Tovo4_RD_Halvard_NMS
