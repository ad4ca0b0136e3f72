#pragma once
// What a host holds of the simulation: the broker CreateDoviBroker returns, its one simulation
// factory and the simulation object. All three are thin layers over the engine and are found
// through the engine's "doviSimulation" interface registry.

#include "vuruvi/Dovi.h"
#include "vuruvi/DoviBroker.h"
#include "vuruvi/DoviParameterInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace viz {

class SimulationEngine;
using PlainCallback = void (*)();

class DoviSimulation : public vuruvi::DoviSimulation {
public:
    // Blocks in `resume` until the simulation started; rethrows when it failed to.
    DoviSimulation(SimulationEngine* engine, PlainCallback resume);
    ~DoviSimulation() override;

    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actualRev) override;
    void Release(bool shutdown) override;
    void AddCallbackObject(vuruvi::DoviSimulationCallback* callback) override;
    void RemoveCallbackObject(vuruvi::DoviSimulationCallback* callback) override;
    vuruvi::DoviReturn_t GetTargetInfos(uint32_t start, uint32_t desired, vuruvi::DoviTargetInfo_t* infos,
                                        uint32_t* actual) override;
    vuruvi::Dovi* GetTarget(uint32_t targetId) override;

private:
    SimulationEngine* engine_;
};

class DoviSimulationFactory : public vuruvi::DoviSimulationFactory {
public:
    DoviSimulationFactory(const std::string& name, SimulationEngine* engine, PlainCallback resume);
    ~DoviSimulationFactory() override;

    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actualRev) override;
    void Release() override;
    const char* GetName() override { return name_.c_str(); }
    const char* GetDescription() override { return name_.c_str(); }
    vuruvi::DoviReturn_t GetParameterInfos(uint32_t start, uint32_t desired, vuruvi::DoviParameterInfo_t* infos,
                                           uint32_t* actual) override;
    // Values the engine refuses are reported and skipped; unknown ids are ignored.
    vuruvi::DoviSimulation* Instantiate(vuruvi::DoviParameterValue_t* values, vuruvi::DoviErrorCallback* errorCallback,
                                        vuruvi::DoviSimulationCallback* simulationCallback,
                                        const char* enable) override;
    // The one simulation object, made on the first call; null when the simulation failed to start.
    vuruvi::DoviSimulation* setSimulation(SimulationEngine* engine);

private:
    SimulationEngine* engine_;
    PlainCallback resume_;
    std::string name_;
    const std::vector<vuruvi::DoviParameterInfo_t>& parameterInfos();

    std::vector<vuruvi::DoviParameterInfo_t> parameterInfos_;
    bool parameterInfosRead_ = false;
    std::unique_ptr<DoviSimulation> simulation_;
};

class DoviBroker : public vuruvi::DoviBroker {
public:
    DoviBroker(const std::string& name, PlainCallback resume, PlainCallback join);
    ~DoviBroker() override;

    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actualRev) override;
    // Ends the simulation, joins its thread and deletes the broker.
    void Release() override;
    vuruvi::DoviReturn_t GetSimulationFactories(uint32_t start, uint32_t desired,
                                                vuruvi::DoviSimulationFactory** factories, uint32_t* actual) override;
    vuruvi::DoviReturn_t GetSimulationInfos(uint32_t start, uint32_t desired, vuruvi::DoviSimulationInfo_t* infos,
                                            uint32_t* actual) override;
    vuruvi::DoviSimulation* SelectSimulation(uint32_t simulationId, vuruvi::DoviErrorCallback* errorCallback,
                                             vuruvi::DoviSimulationCallback* simulationCallback,
                                             const char* enable) override;

private:
    SimulationEngine* engine_;
    PlainCallback join_;
    DoviSimulationFactory factory_;
};

// Registers the broker as "vuruvi.DoviBroker2" in the engine's "doviSimulation" registry.
DoviBroker* createDoviBroker(const char* name, PlainCallback resume, PlainCallback join);

} // namespace viz
