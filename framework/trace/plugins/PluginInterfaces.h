#pragma once
// The interfaces every trace plug-in implements: a factory ("PluginFactory0") that makes
// instances ("PluginInstance0"), each in revisions 0 and 1. Plug-in libraries are compiled
// against this header: slot order is ABI.

#include <cstdint>
#include <set>

#include "vuruvi/CAInterface.h"
#include "vuruvi/DoviParameterInfo.h"
#include "vuruvi/DoviReturn.h"

namespace vuruvi {
struct DoviFactoryErrorMessage_t;
}

namespace Zub {
namespace v0 {

class PluginInstance : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "PluginInstance0"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }
    virtual vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface* registry) = 0;
    virtual void Release() = 0;
    virtual const char* GetName() const = 0;
};

class PluginFactory : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "PluginFactory0"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }
    virtual uint32_t GetNumberOfParameters() = 0;
    virtual vuruvi::DoviReturn_t GetParameterInfos(vuruvi::DoviParameterInfo_t* infos) = 0;
    // values is null when count is 0; answers null on failure.
    virtual vuruvi::CAInterface* Instantiate(const char* instanceName, uint32_t count,
                                             const vuruvi::DoviParameterValue_t* values) = 0;
    virtual void Release() = 0;
};

}  // namespace v0

namespace v1 {

class PluginInstance : public v0::PluginInstance {
public:
    static vuruvi::if_rev_t IFREVISION() { return 1; }
    virtual vuruvi::DoviReturn_t RegisterSimulationPhase(vuruvi::CAInterface*, uint32_t) { return vuruvi::DOVI_STATUS_OK; }
    virtual bool SupportsSimulationPhase(uint32_t phase) { return phase == 0; }
    virtual vuruvi::DoviReturn_t SetSimulationPhases(const std::set<uint32_t>&) { return vuruvi::DOVI_STATUS_OK; }
};

class PluginFactory : public v0::PluginFactory {
public:
    static vuruvi::if_rev_t IFREVISION() { return 1; }
    // The kind of plug-in; first part of its instance and parameter names.
    virtual const char* GetType() = 0;
};

// Presents a revision-0 instance as revision 1; does not own or release it when destroyed.
class PluginWrapper1 : public PluginInstance {
public:
    explicit PluginWrapper1(v0::PluginInstance* wrapped) : wrapped_(wrapped) {}
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    vuruvi::DoviReturn_t RegisterSimulation(vuruvi::CAInterface* registry) override {
        return wrapped_->RegisterSimulation(registry);
    }
    void Release() override { wrapped_->Release(); }
    const char* GetName() const override { return wrapped_->GetName(); }

private:
    v0::PluginInstance* wrapped_;
};

}  // namespace v1
}  // namespace Zub

// "ParameterInterface0": an instance's run-time parameters, answered like the Dovi parameter
// operations.
class ParameterInterface0 : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "ParameterInterface0"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }
    virtual vuruvi::DoviReturn_t GetParameters(uint32_t startIndex, uint32_t desiredCount, uint32_t* actualCount,
                                               vuruvi::DoviParameterInfo_t* infos) = 0;
    virtual vuruvi::DoviReturn_t GetParameterInfo(const char* name, vuruvi::DoviParameterInfo_t* info) = 0;
    virtual vuruvi::DoviReturn_t GetParameterValues(uint32_t count, uint32_t* actualRead,
                                                    vuruvi::DoviParameterValue_t* values) = 0;
    virtual vuruvi::DoviReturn_t SetParameters(uint32_t count, const vuruvi::DoviParameterValue_t* values,
                                               vuruvi::DoviFactoryErrorMessage_t* error) = 0;
};
