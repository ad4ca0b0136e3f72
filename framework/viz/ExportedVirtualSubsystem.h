#pragma once
// The platform's top-component factory as one subsystem of the engine: it creates the top
// component, drives it through the built-in control protocol and keeps the platform's
// parameters (defaults, host values, run-time and wildcard parameters).

#include "framework/component/ComponentFactory.h"
#include "framework/component/ComponentWithPorts.h"
#include "framework/component/Params.h"
#include "framework/component/ZTControlProtocol.h"
#include "framework/debug/Dovi.h"
#include "framework/viz/ScriptAttachment.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace viz {

class SimulationEngine;

// Which full parameter names the platform offers to the host; every name when none is set.
using ParameterVisibility = std::function<bool(const std::string& fullName)>;
void setParameterVisibility(ParameterVisibility visibility);

// "*" any run of characters, "?" one character, anything else itself.
bool simpleGlobMatch(const std::string& pattern, const std::string& text);

class ExportedVirtualSubsystem : public zt::ComponentWithPorts {
public:
    // Registers with the engine; a null factory is a fatal report.
    ExportedVirtualSubsystem(const std::string& name, zt::ComponentFactory* factory);
    ~ExportedVirtualSubsystem() override;
    ExportedVirtualSubsystem(const ExportedVirtualSubsystem&) = delete;
    ExportedVirtualSubsystem& operator=(const ExportedVirtualSubsystem&) = delete;

    // Phases, in the engine's order.
    void instantiate();
    void configure();
    void init();
    void interconnect();
    void populateDoviMap();
    using zt::ComponentWithPorts::populateDoviMap;
    void reset();
    void interrupt();
    void disconnect();
    void terminate();
    void idle();

    uint32_t getNumberOfTargetInfos();
    const zt::ComponentFactory::TargetEntry* getTargetInfo(uint32_t index);
    std::string getPathPrefix() const { return getName() + "."; }
    // Instance path -> interface; the top component's key is the subsystem's name.
    const zt::DoviInterfaceMap& doviMap() const { return doviMap_; }
    zt::ComponentBase* topComponent() const { return top_.get(); }
    bool isResetDone() const { return resetDone_; }
    bool isTerminated() const { return terminated_; }

    // Loading into instances named by a path below the top component, or a glob pattern over
    // the software-executing ones. Before the first reset the requests wait, in arrival order,
    // for loadPendingApplicationsAndData.
    void loadApplication(const std::string& pattern, const std::string& file);
    // `address`: a number in memory space 0, or a space name or id, ":" and a number.
    void loadData(const std::string& pattern, const std::string& file, const std::string& address);
    void loadPendingApplicationsAndData();
    std::vector<std::string> expandInstancePattern(const std::string& pattern);

    // A scripted core "scriptN" as an extra bus master on `port` (a path below the top such as
    // "board.devud_s"), made once the platform is; false with the reason.
    bool attachScript(const std::string& port, const std::string& file, std::string& error);

    // Parameters: paths relative to the top component.
    std::vector<vuruvi::DoviParameterInfo_t> getParameterInfos(const std::map<std::string, std::string>& staticParameters,
                                                               std::ostream& errors);
    bool setParameter(const std::string& path, const std::string& value, bool wildcardsAllowed);
    bool setRunTimeParam(const std::string& path, const std::string& value);
    bool isRunTimeParameter(const std::string& path) const { return runTimeParameters_.count(path) != 0; }
    vuruvi::Dovi* findParameterOwner(const std::string& path);
    bool matchesWildcardParameter(const std::string& path) const;
    const zt::Params& parameters() const { return parameters_; }
    const zt::Params& dependentValues() const { return dependentValues_; }

private:
    void buildParameterTables();
    bool prepareParameters();
    std::vector<vuruvi::DoviParameterInfo_t> generateDependentParameters(std::ostream& errors, const zt::Params& values,
                                                                        const zt::Params& dependent);
    template <class Behaviour, class... Args>
    void callTop(const char* trace, Behaviour zt::ZTControlProtocol::*behaviour, Args&&... args);
    void setDefault(const std::string& path, const vuruvi::DoviParameterInfo_t& info, bool unsignedWhenInverted);
    std::string controlPortCallSimEngine(const std::string& request);
    void controlPortIdle();
    void controlPortQuit();
    void controlPortMessage(const std::string& text, int32_t level);

    zt::Params parameters_;
    std::unordered_map<std::string, vuruvi::DoviParameterValue_t> runTimeParameters_;
    // Sorted, so the list the host sees keeps one order from run to run.
    std::map<std::string, vuruvi::DoviParameterInfo_t> descriptions_;
    SimulationEngine* engine_;
    zt::ComponentFactory* factory_;
    std::unique_ptr<zt::ComponentBase> top_;
    zt::ZTControlProtocol control_;
    zt::DoviInterfaceMap doviMap_;
    bool resetDone_ = false;
    bool terminated_ = false;
    zt::Params dependentValues_;
    struct LoadRequest {
        std::string pattern;
        std::string file;
        std::string address;
    };
    std::vector<LoadRequest> pendingApplications_;
    std::vector<LoadRequest> pendingData_;
    vuruvi::Dovi* findDovi(const std::string& path);
    // Ordered so that generators run, and generated parameters list, in a stable order.
    std::map<std::string, const zt::ComponentFactory::TargetEntry*> wildcards_;
    std::vector<std::unique_ptr<ScriptAttachment>> scripts_;
    void attachScripts();
    template <class Behaviour, class... Args>
    void callScripts(Behaviour zt::ZTControlProtocol::*behaviour, Args&&... args);
    static void scriptMessage(void* self, const std::string& text, int32_t level);
};

} // namespace viz
