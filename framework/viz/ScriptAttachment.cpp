#include "framework/viz/ScriptAttachment.h"

#include "framework/component/Params.h"

#include <cstdlib>

namespace viz {

namespace {

ScriptCoreSupport& support() {
    static ScriptCoreSupport current;
    return current;
}

} // namespace

void setScriptCoreSupport(const ScriptCoreSupport& given) { support() = given; }
const ScriptCoreSupport& scriptCoreSupport() { return support(); }

zt::Port* findPlatformPort(zt::ComponentBase& top, const std::string& path) {
    zt::ComponentBase* node = &top;
    size_t at = 0;
    for (size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', at)) {
        if (!support().child)
            return nullptr;
        node = support().child(*node, path.substr(at, dot - at));
        if (!node)
            return nullptr;
        at = dot + 1;
    }
    std::string port = path.substr(at);
    if (port.empty())
        return nullptr;
    const size_t open = port.find('[');
    if (open != std::string::npos && port.back() == ']' && open + 2 < port.size()) {
        const std::string digits = port.substr(open + 1, port.size() - open - 2);
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6)
            return nullptr;
        return node->lookupPortElement(port.substr(0, open), int32_t(std::atoi(digits.c_str())));
    }
    return node->lookupPort(port);
}

ScriptAttachment::ScriptAttachment(std::string name, std::string port, std::string file, zt::ComponentFactory* factory)
    : name_(std::move(name)), port_(std::move(port)), file_(std::move(file)), factory_(factory) {}

ScriptAttachment::~ScriptAttachment() {
    release();
    if (factory_)
        factory_->release();
}

bool ScriptAttachment::attach(zt::ComponentBase& top, const std::string& topName, zt::SimulationContext* context,
                              void (*message)(void*, const std::string&, int32_t), void* owner, std::string& error) {
    zt::Port* target = findPlatformPort(top, port_);
    if (!target) {
        error = "--script " + port_ + "=" + file_ + ": the platform has no port '" + port_ + "'";
        return false;
    }
    // A miswired connection would end the process: only a port of the master's own protocol.
    if (target->getProtocolID() != "Vyx::pv.DEVud" || !target->findBehaviour("read")) {
        error = "--script " + port_ + "=" + file_ + ": '" + port_ + "' is not a bus-slave port";
        return false;
    }
    zt::Params params;
    params["script"] = file_;
    core_.reset(factory_->instantiate(topName + ":" + name_, context, params));
    zt::Port* master = core_ ? core_->lookupPort("devud_m") : nullptr;
    if (!master || master->getProtocolID() != target->getProtocolID() || !master->connect(*target)) {
        core_.reset();
        error = "--script " + port_ + "=" + file_ + ": the scripted core cannot be connected to '" + port_ + "'";
        return false;
    }
    control_.message.bind(owner, message);
    control_.connectTo(core_->findPort("$control"), nullptr);
    return true;
}

void ScriptAttachment::release() {
    if (core_)
        control_.disconnectFrom(core_->findPort("$control"));
    core_.reset();
}

} // namespace viz
