#pragma once
// The registrars through which the built-in factory plug-ins reach the cores: components named
// "CPIPluginInterface", "InstPrefetchPluginInterface" and "DataPrefetchPluginInterface" in the
// simulation's component registry. When a plug-in offers its factory, every core listed gets
// its handlers, by instance path; a core listed later gets them at once. Handlers end with the
// core that holds them.

#include "framework/component/ComponentFactory.h"
#include "framework/trace/plugins/CpiPluginInterfaces.h"
#include "framework/trace/plugins/FactoryPlugin.h"
#include "framework/trace/plugins/PrefetchPluginInterfaces.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pradel {

class PluginRegistrars {
public:
    // Registers the three registrars in the registry, unless components of those names exist.
    explicit PluginRegistrars(zt::ComponentRegistry& registry);
    ~PluginRegistrars();
    PluginRegistrars(const PluginRegistrars&) = delete;
    PluginRegistrars& operator=(const PluginRegistrars&) = delete;

    // cluster and core select the data prefetchers bound to the core.
    void addCore(const void* core, const std::string& instancePath, const std::string& typeName, uint32_t cluster,
                 uint32_t coreIndex);
    // Releases the core's handlers; the last core also ends the plug-in objects made for them.
    void removeCore(const void* core);
    bool empty() const { return cores_.empty(); }

    // What a core holds, for inspection.
    struct CoreHandlers {
        std::string instancePath, typeName;
        uint32_t cluster = 0, coreIndex = 0;
        std::vector<zt::CpiPluginHandlerInterface*> cpi;
        std::vector<InstPrefetchHandlerInterface*> instruction;
        std::vector<DataPrefetchHandlerInterface*> data;
    };
    const CoreHandlers* handlersOf(const void* core) const;

    // The registrars of a simulation's component registry, made on first use and kept for the
    // process: the registry may name them until it goes.
    static PluginRegistrars& of(zt::ComponentRegistry& registry);

private:
    template <class I>
    class Registrar;
    struct Services;

    void serve(CoreHandlers& core);
    void serveAll();

    zt::ComponentRegistry& registry_;
    std::unique_ptr<Registrar<CPIPluginInterface>> cpiRegistrar_;
    std::unique_ptr<Registrar<InstPrefetchPluginInterface>> instRegistrar_;
    std::unique_ptr<Registrar<DataPrefetchPluginInterface>> dataRegistrar_;
    std::unique_ptr<Services> services_;
    std::vector<std::unique_ptr<CPIPluginInterface>> cpiPlugins_;
    std::vector<std::unique_ptr<InstPrefetchPluginInterface>> instPlugins_;
    std::vector<std::unique_ptr<DataPrefetchPluginInterface>> dataPlugins_;
    std::map<const void*, CoreHandlers> cores_;
};

} // namespace pradel
