#pragma once
// What a host holds of a simulation: the broker, its simulation factories, the simulation
// and the callbacks the host hands in. Slot order and record layout are ABI.

#include "vuruvi/CAInterface.h"
#include "vuruvi/DoviReturn.h"

#include <cstdint>

namespace vuruvi {

class Dovi;
class DoviSimulationFactory;
class DoviSimulation;
class DoviSimulationCallback;
class DoviErrorCallback;
struct DoviParameterInfo_t;
struct DoviParameterValue_t;
struct DoviTargetInfo_t;

struct DoviSimulationInfo_t {
    uint32_t id;
    char name[1024];
    char description[1024];
};
static_assert(sizeof(DoviSimulationInfo_t) == 2052, "host-visible record layout");

class DoviBroker : public CAInterface {
public:
    DoviBroker();
    DoviBroker(const DoviBroker&);
    DoviBroker& operator=(const DoviBroker&);
    ~DoviBroker() override;
    static const char* IFNAME();
    static if_rev_t IFREVISION();

    virtual void Release() = 0;
    virtual DoviReturn_t GetSimulationFactories(uint32_t startIndex, uint32_t desiredNumber,
                                                DoviSimulationFactory** factories, uint32_t* actualNumber) = 0;
    virtual DoviReturn_t GetSimulationInfos(uint32_t startIndex, uint32_t desiredNumber,
                                            DoviSimulationInfo_t* infos, uint32_t* actualNumber) = 0;
    // `enable` points to three flags: simMessage, simShutdown, simKilled.
    virtual DoviSimulation* SelectSimulation(uint32_t simulationId, DoviErrorCallback* errorCallback,
                                             DoviSimulationCallback* simulationCallback, const char* enable) = 0;
};

class DoviSimulationFactory : public CAInterface {
    VURUVI_INTERFACE_MEMBERS(DoviSimulationFactory)

    virtual void Release() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetDescription() = 0;
    virtual DoviReturn_t GetParameterInfos(uint32_t startIndex, uint32_t desiredNumber,
                                           DoviParameterInfo_t* infos, uint32_t* actualNumber) = 0;
    // `values` ends with an entry whose parameterID is 0xFFFFFFFF.
    virtual DoviSimulation* Instantiate(DoviParameterValue_t* values, DoviErrorCallback* errorCallback,
                                        DoviSimulationCallback* simulationCallback, const char* enable) = 0;
};

class DoviSimulation : public CAInterface {
    VURUVI_INTERFACE_MEMBERS(DoviSimulation)

    virtual void Release(bool shutdown) = 0;
    virtual void AddCallbackObject(DoviSimulationCallback* callback) = 0;
    virtual void RemoveCallbackObject(DoviSimulationCallback* callback) = 0;
    virtual DoviReturn_t GetTargetInfos(uint32_t startIndex, uint32_t desiredNumber,
                                        DoviTargetInfo_t* infos, uint32_t* actualNumber) = 0;
    virtual Dovi* GetTarget(uint32_t targetId) = 0;
};

class DoviSimulationCallback : public CAInterface {
    VURUVI_INTERFACE_MEMBERS(DoviSimulationCallback)

    virtual void simMessage(const char* message) = 0;
    virtual void simShutdown() = 0;
    virtual void simKilled() = 0;
};

class DoviErrorCallback : public CAInterface {
    VURUVI_INTERFACE_MEMBERS(DoviErrorCallback)

    // `severity` is a DoviFactorySeverity_t.
    virtual void Error(uint32_t severity, int32_t errorCode, uint32_t erroneousParameterId,
                       const char* message) = 0;
};

} // namespace vuruvi
