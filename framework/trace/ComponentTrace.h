#pragma once
// The trace sources of one component ("ComponentTraceInterface1") and of the whole system
// ("SystemTraceInterface1"). Plug-ins walk system -> component -> source -> event class.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/component/EventSource.h"
#include "vuruvi/CAInterfaceRegistry.h"

namespace ostrel::r0main {
class OstrelInstance;
class OstrelInstanceAddOns;
}  // namespace ostrel::r0main

namespace zt {

// Every component's Dovi base embeds one and registers it as "ComponentTraceInterface1"
// revision 2 and "zt.ComponentTrace" revision 0.
class ZTComponentTrace : public ComponentTrace {
public:
    ZTComponentTrace();
    ~ZTComponentTrace() override;
    ZTComponentTrace(const ZTComponentTrace&) = delete;
    ZTComponentTrace& operator=(const ZTComponentTrace&) = delete;

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    uint32_t getNumberOfTraceSources() override;
    Zub::v1::TraceSource* findTraceSource(const char* name) override;
    // Null at or beyond the number of visible sources.
    Zub::v1::TraceSource* getTraceSource(uint32_t index) override;
    const char* getComponentTypeName() override { return typeName_.c_str(); }
    const char* getComponentVersion() override { return version_.c_str(); }

    void registerEventSource(EventSourceBase* source) override;
    // Listed as visible when ZARARAD_SHOW_HIDDEN_TRACE_SOURCES is non-zero; found by name always.
    void registerHiddenEventSource(EventSourceBase* source) override;
    // Registers the source as visible and deletes it with this list.
    void adoptEventSource(EventSourceBase* source);
    int32_t visibleIndexOf(const EventSourceBase* source) override;
    std::string getInstanceName() override { return instanceName_; }
    void detachAllSources() override;

    // Every source, visible ones first, and every one registered later becomes an event source of
    // the instance (createOstrelEventSource); a second attach is ignored.
    void attachOstrelInstance(ostrel::r0main::OstrelInstance* instance);
    // The attached instance goes: sources registered later are no longer offered to it.
    void detachOstrelInstance(const ostrel::r0main::OstrelInstance* instance);

    // Set by the owning Dovi base: the interfaces it answers, its instance name, and the type
    // name and version of its feature record.
    void setOwner(vuruvi::CAInterface* owner) { owner_ = owner; }
    void setInstanceName(const std::string& name) { instanceName_ = name; }
    void setComponentType(const std::string& typeName, const std::string& version) {
        typeName_ = typeName;
        version_ = version;
    }

private:
    struct List {
        std::vector<EventSourceBase*> sources;
        bool sorted = true;
        void sort();
        EventSourceBase* find(const char* name);
    };

    vuruvi::CAInterface* owner_ = nullptr;
    std::string instanceName_;
    std::string typeName_;
    std::string version_;
    List visible_;
    List hidden_;
    std::vector<EventSourceBase*> owned_;
    bool showHidden_ = false;
    ostrel::r0main::OstrelInstance* ostrelInstance_ = nullptr;
    ostrel::r0main::OstrelInstanceAddOns* ostrelAddOns_ = nullptr;
};

// Built once by the engine at the end of elaboration from its registered debug targets.
class ZTTraceManager : public Zub::v1::SystemTraceInterface {
public:
    explicit ZTTraceManager(const std::map<std::string, vuruvi::CAInterface*>& targets);
    // Detaches every consumer from every source, hidden ones included, so that nothing calls
    // into a plug-in after it was closed.
    ~ZTTraceManager() override;
    ZTTraceManager(const ZTTraceManager&) = delete;
    ZTTraceManager& operator=(const ZTTraceManager&) = delete;

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    uint32_t getNumberOfComponents() override { return static_cast<uint32_t>(components_.size()); }
    const char* getComponentName(uint32_t index) override;
    Zub::v1::ComponentTraceInterface* getComponentTrace(const char* path) override;
    Zub::v1::ComponentTraceInterface* getComponentTraceByIndex(uint32_t index) override;

private:
    void add(const std::string& path, Zub::v1::ComponentTraceInterface* trace);

    std::map<std::string, Zub::v1::ComponentTraceInterface*> byName_;
    std::vector<std::pair<std::string, Zub::v1::ComponentTraceInterface*>> components_;
    vuruvi::CAInterfaceRegistryIF* registry_ = nullptr;
};

}  // namespace zt
