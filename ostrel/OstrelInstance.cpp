#include "ostrel/OstrelInstance.h"

namespace ostrel::r0main {

OstrelInstance::OstrelInstance(ConnectionInterface* connection, const std::string& name, uint32_t flags)
    : connection_(connection), name_(name) {
    if (connection_ && !name_.empty()) {
        connection_->registerInstance(name_, this, flags);
        registered_ = true;
    }
}

OstrelInstance::~OstrelInstance() {
    if (registered_)
        connection_->unregisterInstance(this);
}

} // namespace ostrel::r0main

namespace zt {

ostrel::ConnectionInterface* obtainOstrelConnectionInterface(vuruvi::CAInterface* registry) {
    if (!registry)
        return nullptr;
    vuruvi::CAInterface* found = registry->ObtainInterface(ostrel::ConnectionInterface::IFNAME(),
                                                           ostrel::ConnectionInterface::IFREVISION(), nullptr);
    return dynamic_cast<ostrel::ConnectionInterface*>(found);
}

} // namespace zt
