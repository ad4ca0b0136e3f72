#pragma once
// A simulation as the remote-connection plug-in sees it through the plug-in manager's registry:
// the component registry, the "doviSimulation" component, its targets and its broker. Each of them
// can be missing or failing.

#include "debug/server/DoviIPCRemoteConnection.h"
#include "debug/server/tests/FakeTargets.h"
#include "framework/component/ComponentFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_dovi {

namespace rc = DoviIPCRemoteConnection;

class FakeTarget : public vuruvi::DoviAllUnsupported {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::string(name) == "vuruvi.Dovi2" ? this : nullptr;
    }
    vuruvi::DoviReturn_t DoviXfaceAddCallback(vuruvi::DoviCallbackObj* callback, const char* enable) override {
        added.push_back(callback);
        enableSum = 0;
        for (int i = 0; i < 16; ++i)
            enableSum += enable[i];
        return addStatus;
    }
    vuruvi::DoviReturn_t DoviXfaceRemoveCallback(vuruvi::DoviCallbackObj* callback) override {
        removed.push_back(callback);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t addStatus = vuruvi::DOVI_STATUS_OK;
    std::vector<vuruvi::DoviCallbackObj*> added, removed;
    int enableSum = -1;
};

class FakeSimulation : public vuruvi::DoviSimulation {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    void Release(bool) override {}
    void AddCallbackObject(vuruvi::DoviSimulationCallback*) override {}
    void RemoveCallbackObject(vuruvi::DoviSimulationCallback*) override {}
    vuruvi::DoviReturn_t GetTargetInfos(uint32_t start, uint32_t desired, vuruvi::DoviTargetInfo_t* infos,
                                        uint32_t* actual) override {
        ++infoCalls;
        if (failInfos)
            return vuruvi::DOVI_STATUS_GeneralError;
        if (start >= targets.size() && start > 0 && illegalPastTheEnd)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        *actual = 0;
        for (uint32_t i = start; i < targets.size() && *actual < desired; ++i)
            infos[(*actual)++] = describe(names[i], "Target" + std::to_string(i));
        for (uint32_t i = 0; i < *actual; ++i)
            infos[i].id = start + i;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::Dovi* GetTarget(uint32_t id) override {
        return id < targets.size() && id != unknownId ? targets[id].get() : nullptr;
    }
    void resize(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            targets.push_back(std::make_unique<FakeTarget>());
            names.push_back("target" + std::to_string(1000 + i));
        }
    }

    std::vector<std::unique_ptr<FakeTarget>> targets;
    std::vector<std::string> names;
    bool failInfos = false;
    bool illegalPastTheEnd = false;
    uint32_t unknownId = 0xFFFFFFFF;
    int infoCalls = 0;
};

// The "doviSimulation" component: the simulation and the broker, each of which may be missing.
class FakeDoviSimulationComponent : public vuruvi::CAInterface {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        const std::string n = name;
        if (n == "vuruvi.DoviSimulation2")
            return withSimulation ? &simulation : nullptr;
        if (n == "vuruvi.DoviBroker2")
            return withBroker ? &broker : nullptr;
        return nullptr;
    }
    FakeSimulation simulation;
    FakeBroker broker;
    bool withSimulation = true, withBroker = true;
};

class FakeComponents : public zt::ComponentRegistry {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    vuruvi::CAInterface* getComponent(const char* name) override {
        if (std::string(name) != "doviSimulation" || lookupsLeft-- <= 0)
            return nullptr;
        return &component;
    }
    void registerComponent(const char*, vuruvi::CAInterface*) override {}
    void unregisterComponent(const char*) override {}
    void enumerateComponents(ComponentListVisitor*) override {}
    FakeDoviSimulationComponent component;
    int lookupsLeft = 1000;
};

// What the plug-in manager hands to RegisterSimulation.
class FakePluginRegistry : public vuruvi::CAInterface {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return withComponents && std::string(name) == "zt.ComponentRegistry" ? &components : nullptr;
    }
    FakeComponents components;
    bool withComponents = true;
};

inline rc::Plugin* instantiate(const std::string& name, std::vector<vuruvi::DoviParameterValue_t> values = {}) {
    vuruvi::CAInterface* made = rc::GetCAInterface();
    auto* factory = static_cast<Zub::v1::PluginFactory*>(made->ObtainInterface("PluginFactory0", 1, nullptr));
    return static_cast<rc::Plugin*>(
        factory->Instantiate(("REMOTE_CONNECTION." + name).c_str(), static_cast<uint32_t>(values.size()), values.data()));
}

inline vuruvi::DoviParameterValue_t intValue(uint32_t id, int64_t value) {
    return vuruvi::DoviParameterValue_t(id, vuruvi::DOVI_PARAM_INT, value, "");
}

// Plug-in parameters that bind a port of the system's choice on loopback, so tests never compete
// for the default range.
inline std::vector<vuruvi::DoviParameterValue_t> ephemeralPort() {
    return {intValue(0, 1), intValue(2, 0)};
}

} // namespace testing_dovi
