#pragma once
// What the global instance offers the parties of its process: channels through which instances
// receive their messages, the instance registry, the interface every party sends through, and
// the proxy that delivers every routed message.

#include "ostrel/OstrelMessage.h"

#include <cstdint>
#include <string>

namespace ostrel::r0main {

class OstrelConnectionInterface {
public:
    // A channel delivering to `target` (not owned); returns its channelId.
    virtual uint64_t registerOstrelInterface(OstrelInterface* target) = 0;
    // Unregisters every instance on the channel, then the channel; E_index_out_of_range for an
    // unknown or free channelId. Nothing reaches the target once this returned.
    virtual void unregisterOstrelInterface(uint64_t channelId) = 0;
    // The current proxy's processQueuedMessages.
    virtual uint32_t processEvents(bool wait) = 0;
    virtual OstrelInterface* getGlobalOstrelInterface() = 0;
    // Null selects the default proxy, which delivers on the routing thread.
    virtual void setProxyInterface(OstrelProxyInterface* proxy) = 0;

    // Registers `name` for the instance on `channelId`; with `uniquify` a taken name gets "_1",
    // "_2", ... (written back into `name`), otherwise E_instance_already_registered is thrown.
    virtual uint64_t registerInstance(std::string& name, uint64_t channelId, bool uniquify) = 0;
    virtual void unregisterInstance(uint64_t instId) = 0;
    // All ones when the name is not registered.
    virtual uint64_t findInstance(const std::string& name) = 0;

protected:
    ~OstrelConnectionInterface() = default;
};

} // namespace ostrel::r0main
