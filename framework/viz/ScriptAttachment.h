#pragma once
// Scripted cores the engine adds to the platform as extra bus masters (--script PORT=FILE): each
// is created beside the top component once it exists, connected to a published bus-slave port
// of the platform, and driven through the same phases. The netlist is otherwise unchanged.

#include "framework/component/ComponentFactory.h"
#include "framework/component/ZTControlProtocol.h"

#include <memory>
#include <string>

namespace viz {

// What the engine needs from the layers above it; set by the runtime, which reaches the core
// models and the generated components.
struct ScriptCoreSupport {
    // A new factory reference of the scripted core type; throws with the reason.
    zt::ComponentFactory* (*makeFactory)() = nullptr;
    // The child of that node name, or null.
    zt::ComponentBase* (*child)(zt::ComponentBase& parent, const std::string& name) = nullptr;
};
void setScriptCoreSupport(const ScriptCoreSupport& support);
const ScriptCoreSupport& scriptCoreSupport();

class ScriptAttachment {
public:
    // name: the core's node name ("script0"); port: a path below the top ("board.devud_s").
    ScriptAttachment(std::string name, std::string port, std::string file, zt::ComponentFactory* factory);
    ~ScriptAttachment();
    ScriptAttachment(const ScriptAttachment&) = delete;
    ScriptAttachment& operator=(const ScriptAttachment&) = delete;

    const std::string& name() const { return name_; }
    const std::string& port() const { return port_; }
    zt::ComponentFactory& factory() { return *factory_; }

    // Creates the core and connects its bus master; false with the reason.
    bool attach(zt::ComponentBase& top, const std::string& topName, zt::SimulationContext* context,
                void (*message)(void* owner, const std::string&, int32_t), void* owner, std::string& error);
    // Null until attached.
    zt::ZTControlProtocol* control() { return core_ ? &control_ : nullptr; }
    void release();

private:
    std::string name_;
    std::string port_;
    std::string file_;
    zt::ComponentFactory* factory_;
    std::unique_ptr<zt::ComponentBase> core_;
    zt::ZTControlProtocol control_;
};

// The published port a dotted path names below `top`: children by name, then the port, with an
// optional "[index]"; null when there is none.
zt::Port* findPlatformPort(zt::ComponentBase& top, const std::string& path);

} // namespace viz
