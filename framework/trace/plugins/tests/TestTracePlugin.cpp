// A trace plug-in library: its instances watch one named trace source in every component and
// count the events; they unregister their callbacks when released.

#include <cstring>
#include <string>
#include <vector>

#include "framework/component/EventSource.h"
#include "framework/trace/plugins/PluginInterfaces.h"
#include "framework/trace/plugins/tests/TestTracePlugin.h"

namespace {

TestTracePluginStats stats;

class Instance : public Zub::v1::PluginInstance {
public:
    explicit Instance(const char* name) : name_(name) {}
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actual) override {
        if (std::strcmp(ifName, IFNAME()) != 0 || minRev > 1) return nullptr;
        if (actual) *actual = 1;
        return this;
    }
    vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface* registry) override {
        ++stats.registrations;
        auto* system = static_cast<Zub::v1::SystemTraceInterface*>(
            registry->ObtainInterface(Zub::v1::SystemTraceInterface::IFNAME(), 0, nullptr));
        if (!system) return vuruvi::DOVI_STATUS_GeneralError;
        for (uint32_t i = 0; i < system->getNumberOfComponents(); ++i) {
            Zub::v1::TraceSource* source =
                system->getComponentTraceByIndex(i)->findTraceSource(stats.watchedSource.c_str());
            if (!source) continue;
            ++stats.sourcesFound;
            Zub::v1::EventClass* c = source->createEventClass(1);
            c->registerCallback(&onEvent, this);
            classes_.push_back(c);
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    void Release() override {
        for (Zub::v1::EventClass* c : classes_) c->unregisterCallback(&onEvent, this);
        ++stats.released;
        delete this;
    }
    const char* GetName() const override { return name_.c_str(); }

private:
    static void onEvent(void*, const Zub::v1::EventClass* c, const uint8_t* record) {
        ++stats.events;
        std::memcpy(&stats.lastValue, record + c->getFieldOffset(0), 4);
    }
    std::string name_;
    std::vector<Zub::v1::EventClass*> classes_;
};

class Factory : public Zub::v1::PluginFactory {
public:
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actual) override {
        if (std::strcmp(ifName, IFNAME()) != 0 || minRev > 1) return nullptr;
        if (actual) *actual = 1;
        return this;
    }
    uint32_t GetNumberOfParameters() override { return 3; }
    vuruvi::DoviReturn_t GetParameterInfos(vuruvi::DoviParameterInfo_t* infos) override {
        if (!infos) return vuruvi::DOVI_STATUS_IllegalArgument;
        infos[0] = {0, "source", vuruvi::DOVI_PARAM_STRING, "Trace source to watch", 0, 0, 0, 0, "irq"};
        infos[1] = {1, "verbose", vuruvi::DOVI_PARAM_BOOL, "Talk", 0, 0, 1, 0, ""};
        infos[2] = {2, "limit", vuruvi::DOVI_PARAM_INT, "Limit", 0, 0, 1000, 5, ""};
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::CAInterface* Instantiate(const char* name, uint32_t count, const vuruvi::DoviParameterValue_t* values) override {
        ++stats.instantiated;
        stats.lastInstanceName = name;
        for (uint32_t i = 0; i < count; ++i) {
            if (values[i].parameterID == 0) stats.watchedSource = values[i].stringValue;
            if (values[i].parameterID == 1) stats.verbose = values[i].intValue != 0;
            if (values[i].parameterID == 2) stats.limit = values[i].intValue;
        }
        return new Instance(name);
    }
    void Release() override {}
    const char* GetType() override { return "TEST"; }
};

Factory factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) vuruvi::CAInterface* GetCAInterface() { return &factory; }
extern "C" __attribute__((visibility("default"))) TestTracePluginStats* testTracePluginStats() { return &stats; }
