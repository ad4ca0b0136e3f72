#pragma once
// Reads the plug-in lists QZ_TRACE_PLUGINS and QZ_PLUGINS, loads each plug-in once, names every
// requested instance uniquely, gathers the instances' parameters under hierarchical names,
// applies the values written into the lists and instantiates the instances.
//
// The engine, before the end of elaboration: setOstrelInstance, loadPlugins, isNewtHandled,
// getParameterInfos (publishing them as simulation parameters), then getParameterInfos again and
// instantiatePlugins with one value per description (id = the description's index). It hands
// the instances to a TracePluginInstancesManager and deletes that before this manager.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/trace/plugins/TracePluginLibrary.h"
#include "ostrel/OstrelSimulationAddOns.h"
#include "ostrel/ResourceInfo.h"

namespace ostrel {
namespace r0main {
class OstrelInstance;
}
}  // namespace ostrel

namespace zt {

// One entry of a plug-in list: "|name=value|..." parameters, then "instance=file" or a file
// whose name gives the instance's.
struct PluginEntry {
    std::map<std::string, std::string> parameters;
    std::string instance;
    std::string specification;
    bool mismatchedBar = false;  // a '|' left open; `unparsed` holds the text from it on
    std::string unparsed;
};
PluginEntry parsePluginEntry(std::string entry);
// The entries of a list separated by ';', empty ones included.
std::vector<std::string> splitPluginList(const std::string& list);

class TracePluginManager {
public:
    virtual ~TracePluginManager() = default;
    virtual bool loadPlugins() = 0;
    virtual bool isNewtHandled() = 0;
    virtual void getParameterInfos(std::vector<vuruvi::DoviParameterInfo_t>& infos) = 0;
    virtual void instantiatePlugins(std::vector<Zub::v1::PluginInstance*>& instances,
                                    const std::vector<vuruvi::DoviParameterValue_t>& values) = 0;
    virtual void setOstrelInstance(ostrel::r0main::OstrelInstance* instance) = 0;
};

}  // namespace zt

class TracePluginManagerImpl : public zt::TracePluginManager {
public:
    TracePluginManagerImpl() = default;
    // Closes the plug-in libraries; the instances are released by the instances manager first.
    ~TracePluginManagerImpl() override;

    bool loadPlugins() override;
    bool isNewtHandled() override { return newtHandled_; }
    void getParameterInfos(std::vector<vuruvi::DoviParameterInfo_t>& infos) override;
    void instantiatePlugins(std::vector<Zub::v1::PluginInstance*>& instances,
                            const std::vector<vuruvi::DoviParameterValue_t>& values) override;
    void setOstrelInstance(ostrel::r0main::OstrelInstance* instance) override { ostrelInstance_ = instance; }
    // Plug-ins of the Ostrel kind: loaded again through "plugin_load" on the engine's Ostrel
    // instance; the instances that support "plugin_instantiate" are its factories.
    virtual bool loadOstrelPlugin(TracePluginLibrary* library);
    virtual bool instantiateOstrelPlugin(TracePluginLibrary* library, const std::string& instance);
    virtual void getInstanceParameterValues(TracePluginLibrary* library, const std::string& instance,
                                            const std::vector<vuruvi::DoviParameterValue_t>& given,
                                            std::vector<vuruvi::DoviParameterValue_t>& out);

    bool addPluginInstance(const std::string& specification, const std::string& instance, bool reportErrors);
    // One text per reported plug-in that could not be loaded, naming it and the loader's reason.
    const std::vector<std::string>& loadFailures() const { return loadFailures_; }
    void loadNewtPlugin();

private:
    bool addOstrelPluginInstance(TracePluginLibrary* library, const std::string& specification,
                                 const std::string& instance, bool reportErrors);
    void addOstrelParameterValue(TracePluginLibrary* library, const std::string& instance, const std::string& local,
                                 const vuruvi::DoviParameterValue_t& value);
    void loadEntry(std::string entry);
    void addInstance(const std::string& specification, const std::string& instance);

    std::vector<vuruvi::DoviParameterInfo_t> parameterInfos_;
    bool newtHandled_ = false;
    std::vector<std::unique_ptr<TracePluginLibrary>> plugins_;
    std::map<std::string, std::pair<uint32_t, uint32_t>> instanceParameterRanges_;
    std::map<std::string, std::map<std::string, std::string>> instanceOverrides_;
    ostrel::r0main::OstrelInstance* ostrelInstance_ = nullptr;
    std::vector<std::unique_ptr<Zub::v1::PluginWrapper1>> wrappers_;
    std::vector<std::string> loadFailures_;
    std::set<TracePluginLibrary*> ostrelLoaded_;
    std::map<TracePluginLibrary*, std::vector<uint64_t>> ostrelFactoryInstances_;
    std::map<TracePluginLibrary*, std::vector<ostrel::r0main::ResourceInfo>> ostrelParameterInfos_;
    // Per library and instance: each instance is made with its own values only.
    std::map<TracePluginLibrary*, std::map<std::string, std::vector<ostrel::r0main::InstantiationParameterValue>>>
        ostrelParameterValues_;
};
