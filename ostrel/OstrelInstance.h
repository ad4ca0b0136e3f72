#pragma once
// The instance object through which a component is visible to Ostrel clients, and the
// connection it registers with.

#include "vuruvi/CAInterface.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace ostrel {

namespace r0main {
class OstrelInstance;
}

// Where instances register; found in the global interface registry as "zt.CAOstrelInterface".
class ConnectionInterface : public vuruvi::CAInterface {
public:
    static const char* IFNAME() { return "zt.CAOstrelInterface"; }
    static vuruvi::if_rev_t IFREVISION() { return 0; }

    virtual void registerInstance(const std::string& name, r0main::OstrelInstance* instance, uint32_t flags) = 0;
    virtual void unregisterInstance(r0main::OstrelInstance* instance) = 0;
};

namespace r0main {

class OstrelInstance {
public:
    using PropertyValue = std::variant<std::string, uint64_t>;

    // Registers under the name when a connection is given and the name is not empty.
    OstrelInstance(ConnectionInterface* connection, const std::string& name, uint32_t flags);
    ~OstrelInstance();
    OstrelInstance(const OstrelInstance&) = delete;
    OstrelInstance& operator=(const OstrelInstance&) = delete;

    const std::string& getName() const { return name_; }
    bool isRegistered() const { return registered_; }

    void setProperty(const std::string& name, const std::string& value) { properties_[name] = value; }
    void setProperty(const std::string& name, uint64_t value) { properties_[name] = value; }
    const std::map<std::string, PropertyValue>& properties() const { return properties_; }

private:
    ConnectionInterface* connection_;
    std::string name_;
    bool registered_ = false;
    std::map<std::string, PropertyValue> properties_;
};

} // namespace r0main
} // namespace ostrel

namespace zt {

// The Ostrel connection of the registry, or null when the registry or the interface is missing.
ostrel::ConnectionInterface* obtainOstrelConnectionInterface(vuruvi::CAInterface* registry);

} // namespace zt
