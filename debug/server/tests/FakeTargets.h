#pragma once
// Stand-ins for what the server publishes: targets behind wrappers, a host that describes them,
// and a broker with one simulation factory.

#include "debug/server/DVRegistry.h"
#include "vuruvi/DoviBroker.h"

#include <cstring>
#include <string>
#include <vector>

namespace testing_dovi {

class FakeWrapper : public vuruvi::DoviWrapperHostInterface {
public:
    void attachServer(vuruvi::DoviServer* server) override { attached.push_back(server); }
    vuruvi::Dovi* getDovi() override { return &target; }
    vuruvi::DoviReturn_t addRef(uint16_t&) override { return vuruvi::DOVI_STATUS_OK; }
    vuruvi::DoviReturn_t release(uint16_t&) override { return vuruvi::DOVI_STATUS_OK; }
    void released() override {}
    void setPeerVersion(uint32_t) override {}
    vuruvi::DoviReturn_t setApplication(const char*) override { return vuruvi::DOVI_STATUS_OK; }
    void consoleOutput(const char* text) override { console.push_back(text); }
    void readConsoleInput(uint32_t, uint32_t, uint32_t* count, char*) override { *count = 0; }

    vuruvi::DoviAllUnsupported target;
    std::vector<vuruvi::DoviServer*> attached;
    std::vector<std::string> console;
};

inline vuruvi::DoviTargetInfo_t describe(const std::string& instance, const std::string& target) {
    return vuruvi::DoviTargetInfo_t(7, target.c_str(), instance.c_str(), "1.0", ("the " + target).c_str(), "Memory", 2,
                                    true, 1, "TestSystem", 3, "a test system", true);
}

class FakeHost : public vuruvi::DoviHostInterface {
public:
    void simulationSelected() override {}
    void shutdownRequested(bool shutdown) override { shutdowns.push_back(shutdown); }
    void dispatchRequest(vuruvi::ChannelMessage request, vuruvi::DoviCallReceiver* receiver) override {
        receiver->handleRequest(request);
    }
    void getTargetInfo(const vuruvi::ServerTargetEntry& entry, vuruvi::DoviTargetInfo_t* info) override {
        *info = describe(entry.instanceName, entry.targetName);
    }
    std::vector<bool> shutdowns;
};

class FakeFactory : public vuruvi::DoviSimulationFactory {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    void Release() override {}
    const char* GetName() override { return "Tovo4_RD_Halvard"; }
    const char* GetDescription() override { return "the platform"; }
    vuruvi::DoviReturn_t GetParameterInfos(uint32_t, uint32_t, vuruvi::DoviParameterInfo_t*, uint32_t*) override {
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviSimulation* Instantiate(vuruvi::DoviParameterValue_t*, vuruvi::DoviErrorCallback*,
                                        vuruvi::DoviSimulationCallback*, const char*) override {
        return nullptr;
    }
};

// Answers as the engine's broker does: its one factory, only from index 0.
class FakeBroker : public vuruvi::DoviBroker {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    void Release() override {}
    vuruvi::DoviReturn_t GetSimulationFactories(uint32_t start, uint32_t desired, vuruvi::DoviSimulationFactory** factories,
                                                uint32_t* actual) override {
        if (!factories || !actual || desired == 0 || start != 0)
            return vuruvi::DOVI_STATUS_IllegalArgument;
        factories[0] = &factory;
        *actual = 1;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t GetSimulationInfos(uint32_t, uint32_t, vuruvi::DoviSimulationInfo_t*, uint32_t*) override {
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    }
    vuruvi::DoviSimulation* SelectSimulation(uint32_t, vuruvi::DoviErrorCallback*, vuruvi::DoviSimulationCallback*,
                                             const char*) override {
        return nullptr;
    }
    FakeFactory factory;
};

} // namespace testing_dovi
