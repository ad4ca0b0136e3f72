#include "framework/component/Component.h"

#include "framework/component/EnvironmentVariables.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace zt {

namespace {

// Any value, even an empty one, enables discovery.
bool portDiscoveryEnabled() { return QZEnvironmentVariables::is_env_present("QZ_ENABLE_PORT_DISCOVERY"); }

std::vector<std::unique_ptr<Component::stream_t>> makeStreams(Component& owner) {
    std::vector<std::unique_ptr<Component::stream_t>> streams;
    for (int32_t severity : {kSeverityFatal, kSeverityError, kSeverityWarning, kSeverityInfo, kSeverityDebug})
        streams.push_back(std::make_unique<Component::stream_t>(owner, severity));
    return streams;
}

} // namespace

void Component::stream_t::write(const char* text) {
    if (*text == '\0')
        return;
    last_ = text;
    owner_.printMessage(last_, severity_);
}

Component::Component(const std::string& instanceName, SimulationContext* context)
    : PortPublisher(nodeNameOf(instanceName)),
      streams_(makeStreams(*this)),
      instanceName_(dottedInstanceName(instanceName)),
      context_(context),
      fatalStream(*streams_[0]),
      errorStream(*streams_[1]),
      warningStream(*streams_[2]),
      infoStream(*streams_[3]),
      debugStream(*streams_[4]) {
    // The component answers populateDoviMap itself and forwards it with its own prefix.
    control_.populateDoviMap.setLocal(true);
    // Every other control call reaching "$control" runs on into the children's "$control" ports.
    control_.connect(childControl_);
    publishPeerPort("$control", control_);
    discovery_.reset(new PortDiscovery{this, {}});
    discovery_->port.discoverPorts.bind(discovery_.get(), &discoverPorts);
    discovery_->port.discoverPorts.setLocal(true);
    publishPeerPort("$extra_control_port", discovery_->port);
}

Component::~Component() {
    for (std::unique_ptr<ComponentBase>& child : subcomponents_)
        child.reset();
    streams_.clear();
    discovery_.reset();
}

void Component::addSubcomponent(std::unique_ptr<ComponentBase> child) {
    ComponentBase& added = *child;
    subcomponents_.push_back(std::move(child));
    added.setParent(this);
    childControl_.connect(added.findPort("$control"));
}

std::string Component::debugKey(const std::string& name) const {
    return name.empty() ? getName() : getName() + "." + name;
}

void Component::registerDoviInterface(const std::string& name, vuruvi::CAInterface* interface) {
    debugInterfaces_.emplace(debugKey(name), interface);
}

vuruvi::CAInterface* Component::unregisterDoviInterface(const std::string& name) {
    auto it = debugInterfaces_.find(debugKey(name));
    if (it == debugInterfaces_.end())
        return nullptr;
    vuruvi::CAInterface* interface = it->second;
    debugInterfaces_.erase(it);
    return interface;
}

void Component::populateDoviMap(DoviInterfaceMap& map, const std::string& prefix) {
    insertDoviInterfaces(map, debugInterfaces_, prefix);
    if (childControl_.populateDoviMap.isBound())
        childControl_.populateDoviMap(map, getName().empty() ? prefix : prefix + getName() + ".");
}

void Component::printMessage(const std::string& text, int32_t severity) {
    if (!control_.message.isUnbound()) {
        control_.message(text, severity);
        return;
    }
    switch (severity) {
    case kSeverityWarning: std::cout << "WARNING: " << text << "\n"; break;
    case kSeverityInfo: std::cout << "INFO: " << text << "\n"; break;
    case kSeverityDebug: std::cout << "DEBUG: " << text << "\n"; break;
    case kSeverityError: std::cout << "ERROR: " << text << "\n"; break;
    case kSeverityFatal:
        std::cout << "FATAL ERROR: " << text << "\n";
        std::cout.flush();
        std::abort();
    default: std::cout << text << "\n"; break;
    }
}

void Component::printMessagef(int32_t severity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    printMessage(text, severity);
}

const PortMap* Component::discoverPorts(void* record) {
    return portDiscoveryEnabled() ? &static_cast<PortDiscovery*>(record)->owner->publishedPorts() : nullptr;
}

std::string nodeNameOf(const std::string& instanceName) {
    size_t colon = instanceName.rfind(':');
    return colon == std::string::npos ? instanceName : instanceName.substr(colon + 1);
}

std::string dottedInstanceName(std::string instanceName) {
    size_t colon = instanceName.rfind(':');
    if (colon != std::string::npos)
        instanceName[colon] = '.';
    return instanceName;
}

std::string getInstancePathBelowTop(const Node& node) {
    std::string name = node.getHierarchicalName();
    size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

} // namespace zt
