#pragma once

#include "framework/component/ComponentBase.h"
#include "framework/component/Port.h"
#include "framework/component/QzStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zt {

class SimulationContext;

// Message severities of components.
enum MessageSeverity : int32_t {
    kSeverityFatal = -2,
    kSeverityError = -1,
    kSeverityWarning = 0,
    kSeverityInfo = 1,
    kSeverityDebug = 2,
};

// Base of hand-written components: an instance name in the platform's hierarchy, published
// ports, a "$control" port whose calls also reach every subcomponent, owned subcomponents,
// debug interfaces, message streams and an optional port-discovery port.
class Component : public PortPublisher {
public:
    // A flushed message stream text becomes one printMessage call with the stream's severity.
    class stream_t : public qzostream {
    public:
        stream_t(Component& owner, int32_t severity) : qzostream(256), owner_(owner), severity_(severity) {}
        void write(const char* text) override;
        const std::string& lastText() const { return last_; }

    private:
        Component& owner_;
        std::string last_;
        int32_t severity_;
    };

    struct internal_t {
        // One local behaviour that hands tools the published-port map when discovery is enabled.
        class slave_port_t : public Port {
        public:
            SlaveConnector<const PortMap*()> discoverPorts{this, "discoverPorts"};
        };
    };

    // A name "parent:child" gives the node name "child" and the instance name "parent.child".
    Component(const std::string& instanceName, SimulationContext* context);
    ~Component() override;

    std::string getHierarchicalName() const override { return instanceName_; }
    virtual void populateDoviMap(DoviInterfaceMap& map, const std::string& prefix);

    // Delivered through "$control" while its message behaviour is bound; printed otherwise.
    // An undeliverable fatal message aborts.
    void printMessage(const std::string& text, int32_t severity);
    void printMessagef(int32_t severity, const char* format, ...) __attribute__((format(printf, 3, 4)));

    void addSubcomponent(std::unique_ptr<ComponentBase> child);
    void registerDoviInterface(const std::string& name, vuruvi::CAInterface* interface);
    vuruvi::CAInterface* unregisterDoviInterface(const std::string& name);

    // The name under which a child is constructed.
    std::string makeChildName(const std::string& suffix) const { return instanceName_ + ":" + suffix; }
    const std::string& getInstanceName() const { return instanceName_; }
    SimulationContext* getSimulationContext() const { return context_; }

    ZTControlProtocol& controlPort() { return control_; }
    ZTControlProtocol& childControlPort() { return childControl_; }

private:
    struct PortDiscovery {
        Component* owner;
        internal_t::slave_port_t port;
    };
    static const PortMap* discoverPorts(void* record);
    std::string debugKey(const std::string& name) const;

    std::vector<std::unique_ptr<stream_t>> streams_;
    std::string instanceName_;
    SimulationContext* context_;
    std::vector<std::unique_ptr<ComponentBase>> subcomponents_;
    ZTControlProtocol control_;
    ZTControlProtocol childControl_;

protected:
    std::ostream& fatalStream;
    std::ostream& errorStream;
    std::ostream& warningStream;
    std::ostream& infoStream;
    std::ostream& debugStream;

private:
    DoviInterfaceMap debugInterfaces_;
    std::unique_ptr<PortDiscovery> discovery_;
};

// Of an instance name "parent:child" as parents form them: the node name "child", and the
// dotted name "parent.child".
std::string nodeNameOf(const std::string& instanceName);
std::string dottedInstanceName(std::string instanceName);

// The node's hierarchical name below the top component: everything after the first ".".
std::string getInstancePathBelowTop(const Node& node);

} // namespace zt
