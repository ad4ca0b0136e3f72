#pragma once
// Just enough of a simulation for code that finds its services through a simulation context:
// a scheduler that answers zeros, a component registry and the context that leads to it.

#include "framework/component/ComponentFactory.h"
#include "framework/component/SchedulerInterface.h"
#include "vuruvi/CAInterfaceRegistry.h"

#include <cstring>
#include <map>
#include <string>

namespace stub {

// Only its identity and its tick length ever matter to the callers under test.
class Scheduler : public zt::v1_scheduler::SchedulerInterfaceForComponents {
    using FS = zt::v1_scheduler::FrequencySource;

public:
    explicit Scheduler(double secondsPerTick = 0) : secondsPerTick_(secondsPerTick) {}

    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actual) override {
        if (std::strcmp(name, IFNAME()) != 0 || minRev > IFREVISION())
            return nullptr;
        if (actual)
            *actual = IFREVISION();
        return this;
    }
    double getSecondsPerTick() override { return secondsPerTick_; }
    void setSecondsPerTick(double seconds) override { secondsPerTick_ = seconds; }

    zt::v1_scheduler::Timer* createTimer(const char*, zt::v1_scheduler::TimerCallback*) override { return nullptr; }
    zt::v1_scheduler::ThreadSignal* createThreadSignal(const char*) override { return nullptr; }
    void wait(zt::v1_scheduler::ThreadSignal*) override {}
    void wait(uint64_t, FS*) override {}
    void wait(uint64_t) override {}
    void setGlobalQuantum(uint64_t, FS*) override {}
    void setGlobalQuantum(uint64_t) override {}
    double getGlobalQuantum() override { return 0; }
    uint64_t getGlobalQuantum(FS*) override { return 0; }
    void setMinSyncLatency(uint64_t, FS*) override {}
    void setMinSyncLatency(uint64_t) override {}
    double getMinSyncLatency() override { return 0; }
    uint64_t getMinSyncLatency(FS*) override { return 0; }
    void setIgnoredSetting(uint64_t, FS*) override {}
    void setIgnoredSetting(uint64_t) override {}
    double getNextSyncPoint() override { return 0; }
    uint64_t getNextSyncPoint(FS*) override { return 0; }
    uint64_t getMinSyncLatencyAndNextSyncPoint(uint64_t*, uint64_t*) override { return 0; }
    void getMinSyncLatencyAndNextSyncPoint(double*, double*) override {}
    void addCallback(zt::v1_scheduler::SchedulerCallback*) override {}
    void removeCallback(zt::v1_scheduler::SchedulerCallback*) override {}
    double getCurrentTime() override { return 0; }
    uint64_t getCurrentTime(FS*) override { return 0; }
    zt::v1_scheduler::SchedulerThread* getCurrentThread() override { return nullptr; }
    zt::v1_scheduler::SchedulerThread* createThread(const char*, zt::v1_scheduler::SchedulerRunnable*) override {
        return nullptr;
    }
    void stopRequest() override {}
    void stopAcknowledge(zt::v1_scheduler::SchedulerRunnable*) override {}

private:
    double secondsPerTick_;
};

// Answers only lookupComponent, so callers must not depend on the newer getComponent.
class ComponentRegistry : public zt::ComponentRegistry {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actual) override {
        if (std::strcmp(name, IFNAME()) != 0 || minRev > 0)
            return nullptr;
        if (actual)
            *actual = 0;
        return this;
    }
    vuruvi::CAInterface* lookupComponent(const char* name) override {
        auto it = name ? components.find(name) : components.end();
        return it == components.end() ? nullptr : it->second;
    }
    void registerComponent(const char* name, vuruvi::CAInterface* c) override { components[name] = c; }
    void unregisterComponent(const char* name) override { components.erase(name); }
    void enumerateComponents(ComponentListVisitor*) override {}

    std::map<std::string, vuruvi::CAInterface*> components;
};

class Context : public zt::SimulationContext {
public:
    vuruvi::CAInterface* getGlobalInterface() override { return global; }
    vuruvi::CAInterface* global = nullptr;
};

// A simulation as the engine sets it up: the global registry holds the component registry,
// which holds the "scheduler" component.
struct Simulation {
    vuruvi::CAInterfaceRegistry global{"global"};
    ComponentRegistry components;
    Scheduler scheduler;
    Context context;

    Simulation() {
        global.RegisterInterface(ComponentRegistry::IFNAME(), 0, &components);
        components.registerComponent("scheduler", &scheduler);
        context.global = &global;
    }
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;
};

} // namespace stub
