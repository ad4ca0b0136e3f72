#pragma once
// The debug adaptor every debuggable component owns. Each operation goes to the component's
// own implementation when it bound one to the matching port behaviour, else the base answers
// from the tables the component described: registers, memory spaces, parameters, breakpoints.

#include "framework/debug/DoviCallbacks.h"
#include "framework/debug/DoviPorts.h"
#include "framework/debug/DoviTables.h"
#include "framework/debug/SDovi.h"
#include "vuruvi/CAInterfaceRegistry.h"
#include "vuruvi/Dovi.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zt {

class ComponentWithPorts;
class DoviParameterStore;

class DoviBase : public vuruvi::Dovi {
public:
    // engine: the simulation engine whose "doviExec" and "simExec" ports the adaptor joins,
    // or null for an adaptor connected later (connectToSimulation) or never.
    DoviBase(const std::string& instanceName, ComponentWithPorts* engine);
    ~DoviBase() override;
    DoviBase(const DoviBase&) = delete;
    DoviBase& operator=(const DoviBase&) = delete;

    // --- Construction API for adaptors and components ---
    void connectToSimulation(ComponentWithPorts* engine);
    void setTargetName(const char* name) { vuruvi::setDoviText(features_.targetName, name); }
    void setTargetVersion(const char* version) { vuruvi::setDoviText(features_.targetVersion, version); }
    void setHandledBreakpoints(uint16_t types) { features_.handledBreakpoints = types; }
    void setPCRegister(uint32_t registerNumber) { features_.nPCRegNum = registerNumber; }
    vuruvi::DoviTargetFeatures_t& features() { return features_; }

    // Returns false, adding nothing, when a component register names a missing compound.
    bool AddRegister(const DoviRegisterDescription& description, const DoviRegisterDelegates& delegates = {});
    bool addRegisterFromValues(const std::string& name, const std::string& groups, uint32_t id, uint32_t bitsWide,
                               uint32_t display, const std::string& description, void* value,
                               const DoviRegisterDelegates& delegates = {});
    // A component of the compound register with the same id, reached through RegisterRead.
    bool addRegisterSimple(const std::string& name, uint32_t id, uint32_t bitsWide, uint32_t display,
                           const std::string& description);

    void AddMemorySpace(const std::string& name, const std::string& description, uint32_t id, uint32_t bitsPerMau,
                        uint64_t maxAddress, bool isProgramMemory, uint8_t endianness = 0, uint8_t invariance = 0,
                        bool isVirtualMemory = false, bool isCache = false);
    // Null when no space has that id; the caller installs the block's delegates on the result.
    DoviMemoryBlock* addMemoryBlock(uint32_t spaceId, const std::string& name, const std::string& description,
                                    uint16_t parentId, uint64_t start, uint64_t size, uint32_t cyclesToAccess,
                                    uint32_t readWrite, const std::vector<uint32_t>& supportedMultiples,
                                    uint64_t tag = 0, uint8_t endianness = 0, uint8_t invariance = 0);
    DoviMemorySpace* findMemorySpace(uint32_t id);
    // Index of the first block of space number `space` holding the address, or -1.
    int32_t findMemoryBlock(uint32_t space, uint64_t address) const;

    void installParameterTable(const DoviParameterAccessor* accessors, uint32_t accessorCount,
                               const vuruvi::DoviParameterInfo_t* descriptions, uint32_t descriptionCount);
    // Read-only parameters of a hand-written component, valued from its instance's settings.
    void setupParameterValues(const vuruvi::DoviParameterInfo_t* descriptions, uint32_t count,
                              const std::map<std::string, std::string>& instanceValues);
    // Generated components install registers (entries with delegates take the next record of
    // `delegates`) and parameters once.
    void setupTables(const DoviRegisterTableEntry* registers, uint32_t registerCount,
                     const DoviRegisterDelegates* delegates, const DoviParameterAccessor* accessors,
                     uint32_t accessorCount, const vuruvi::DoviParameterInfo_t* descriptions,
                     uint32_t descriptionCount);

    // After this, the first query aggregates the children found in doviMap().
    void markSetupComplete() { setupComplete_ = true; }
    bool isSetupComplete() const { return setupComplete_; }
    std::map<std::string, vuruvi::Dovi*>& doviMap() { return doviMap_; }

    void reportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static vuruvi::DoviReturn_t AccessFuncResultToDoviStatus(int32_t result);
    // For derived classes answering further bypass commands.
    static bool matchBypassCommand(uint32_t length, const char* command, const char* prefix, const char** argument);

    const std::string& instanceName() const { return instanceName_; }
    vuruvi::CAInterfaceRegistry& interfaceRegistry() { return registry_; }
    vuruvi::Dovi& dovi() { return *this; }
    SDovi& sdovi() { return *sdovi_; }
    // The slice of the register entry being accessed; delegates of wide registers consult it.
    uint32_t currentSlice() const { return currentSlice_; }

    DoviExecutionControlProtocolCorvan& execPort() { return exec_; }
    SimExecutionControlProtocolCorvan& simPort() { return sim_; }
    DoviProtocol& doviPort() { return dovi_; }
    UserDoviImplementationProtocol& userPort() { return user_; }

    // --- vuruvi::Dovi ---
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
#define ZT_DOVIBASE_DECLARE(R, name, params, args, unsupported) R name params override;
    VURUVI_DOVI_OPERATIONS(ZT_DOVIBASE_DECLARE)
#undef ZT_DOVIBASE_DECLARE

    // --- Reached by the engine and the component ---
    virtual void signalRunning();
    virtual void signalStopped();
    virtual void signalKillInterface();
    virtual void emitDoString(const std::string& text);
    virtual void signalResetDone(uint32_t level);
    virtual void signalModeChange(uint32_t mode, uint32_t breakpoint);
    virtual void requestSimShutdown();
    virtual int32_t refreshIfStopped(uint32_t reason);
    virtual void signalBreakpointHit(uint32_t breakpoint);
    virtual void requestSimulationStop();
    virtual vuruvi::DoviReturn_t handleBypass(uint32_t length, const char* command, uint32_t maxResponse,
                                              char* response);
    virtual vuruvi::DoviReturn_t memoryWriteInSimThread(vuruvi::DoviAddrComplete_t start, uint32_t units,
                                                        uint32_t unitSize, const void* data, uint32_t* written,
                                                        bool sideEffects);
    virtual vuruvi::DoviReturn_t memoryReadInSimThread(vuruvi::DoviAddrComplete_t start, uint32_t units,
                                                       uint32_t unitSize, void* data, uint32_t* read,
                                                       bool sideEffects);
    virtual vuruvi::DoviReturn_t loadApplicationInSimThread(const char* fileName, bool loadDataOnly, bool verbose,
                                                            const char* parameters);
    virtual vuruvi::DoviReturn_t applyParameterValues(uint32_t count, vuruvi::DoviParameterValue_t* values,
                                                      vuruvi::DoviFactoryErrorMessage_t* error);
    // Fallback word and text delegates of registers with neither storage nor delegates.
    virtual vuruvi::DoviReturn_t RegisterRead(uint32_t id, uint64_t* value, bool sideEffects);
    virtual vuruvi::DoviReturn_t RegisterReadString(uint32_t id, std::string& value, bool sideEffects);
    virtual vuruvi::DoviReturn_t RegisterWrite(uint32_t id, uint64_t* value, bool sideEffects);
    virtual vuruvi::DoviReturn_t RegisterWriteString(uint32_t id, const std::string& value, bool sideEffects);

    DoviCallbackList& callbacks() { return *callbacks_; }

private:
    struct AggregatedGroup {
        std::string prefix;
        uint32_t childGroup = 0;
        vuruvi::Dovi* child = nullptr;
        uint32_t registerBase = 0;
    };
    struct AggregatedRegister {
        uint32_t childRegister = 0;
        vuruvi::Dovi* child = nullptr;
        uint32_t leftInGroup = 0;
    };
    struct AggregatedSpace {
        std::string prefix;
        uint32_t childSpace = 0;
        vuruvi::Dovi* child = nullptr;
        uint32_t leftInChild = 0;
    };

    void queryPreamble();
    void freezeTables();
    void aggregateChildren();
    void aggregateChild(const std::string& prefix, vuruvi::Dovi* child);
    // Runs the call on the simulation thread when the engine asks for it.
    vuruvi::DoviReturn_t runProxied(const std::function<vuruvi::DoviReturn_t()>& call);
    bool proxying();
    bool isRunning();
    void bindServedBehaviours();
    void registerInterfaces();

    // Registers.
    void installDefaultDelegates(DoviRegister& reg);
    void addToGroups(uint32_t number, const std::string& groups, bool groupFlag);
    const DoviRegister* ownRegister(uint32_t number) const;
    const AggregatedRegister* aggregatedRegister(uint32_t number) const;
    vuruvi::DoviReturn_t regReadOwn(DoviRegister& reg, vuruvi::DoviReg_t& entry, bool sideEffects);
    vuruvi::DoviReturn_t regWriteOwn(DoviRegister& reg, const vuruvi::DoviReg_t& entry, bool sideEffects);
    vuruvi::DoviReturn_t readRegisterValue(DoviRegister& reg, uint64_t* words, uint32_t wordCount,
                                           bool sideEffects);
    vuruvi::DoviReturn_t readText(DoviRegister& reg, std::string& text, bool sideEffects);
    vuruvi::DoviReturn_t writeText(DoviRegister& reg, const std::string& text, bool sideEffects);
    template <class Entry, class Call>
    vuruvi::DoviReturn_t forwardRegisterBatch(uint32_t count, Entry* entries, uint32_t& index, Call call);

    // Memory.
    vuruvi::DoviReturn_t memoryAccess(bool write, vuruvi::DoviAddrComplete_t start, uint32_t units,
                                      uint32_t unitSize, uint8_t* data, uint32_t* done, bool sideEffects);

    // Breakpoints.
    uint32_t nextBreakpointId();
    DoviBreakpoint* findBreakpoint(uint32_t id);
    vuruvi::DoviReturn_t checkBreakpointRequest(const vuruvi::DoviBptRequest_t& request);
    vuruvi::DoviReturn_t prepareWatchpoint(DoviBreakpoint& breakpoint);
    uint64_t currentValue(const DoviBreakpoint& breakpoint);
    void clearStepBreakpoint();
    template <class Visit>
    void forEachBreakpoint(Visit visit) {
        for (auto* list : {&programBreakpoints_, &registerBreakpoints_, &memoryBreakpoints_})
            for (DoviBreakpoint& breakpoint : *list)
                visit(breakpoint);
    }

    std::string instanceName_;
    vuruvi::CAInterfaceRegistry registry_;
    vuruvi::DoviTargetFeatures_t features_;
    std::vector<std::string> resetLevels_;
    std::vector<std::string> execModes_;

    std::vector<DoviRegister> registers_;
    std::vector<AggregatedRegister> aggregatedRegisters_;  // own registers hold placeholders
    std::vector<DoviRegisterGroup> groups_;
    std::vector<AggregatedGroup> aggregatedGroups_;  // own groups hold placeholders
    std::map<uint32_t, std::vector<uint32_t>> compounds_;
    uint32_t currentSlice_ = 0;

    std::vector<DoviMemorySpace> spaces_;
    std::map<uint32_t, size_t> spaceIds_;
    std::vector<AggregatedSpace> aggregatedSpaces_;  // indexed from the first aggregated number

    std::vector<DoviParameterAccessor> accessors_;
    std::map<uint32_t, size_t> accessorIds_;
    std::vector<vuruvi::DoviParameterInfo_t> parameterInfos_;
    std::unique_ptr<DoviParameterStore> parameterStore_;

    std::map<std::string, vuruvi::Dovi*> doviMap_;
    bool setupComplete_ = false;
    bool childrenAggregated_ = false;
    bool tablesFrozen_ = false;
    bool tablesInstalled_ = false;

    std::vector<DoviBreakpoint> programBreakpoints_;
    std::vector<DoviBreakpoint> registerBreakpoints_;
    std::vector<DoviBreakpoint> memoryBreakpoints_;
    uint32_t breakpointCounter_ = 0;
    uint32_t stepBreakpoint_ = kNoBreakpoint;
    uint64_t stepInstructionCount_ = 0;
    bool stepByInstructionCount_ = false;

    std::string lastError_;
    int32_t refreshDepth_ = 0;
    std::unique_ptr<DoviCallbackList> callbacks_;

    DoviExecutionControlProtocolCorvan exec_;
    SimExecutionControlProtocolCorvan sim_;
    DoviProtocol dovi_;
    UserDoviImplementationProtocol user_;
    std::unique_ptr<SDovi> sdovi_;
};

} // namespace zt
