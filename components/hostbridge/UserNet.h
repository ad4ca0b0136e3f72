#pragma once
// The back end for user-mode networking: the guest sees a small IPv4 network behind a gateway,
// and its TCP and UDP traffic is carried on ordinary host sockets by libslirp on the back end's
// network thread. Frames from the simulation reach that thread through a second ring and a wake
// event.

#include "components/hostbridge/UserNetConfig.h"
#include "components/hostbridge/VEPBackend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Slirp;

class UserNet : public VEPBackend {
public:
    static constexpr uint32_t kMaxFrame = 65568;

    UserNet(zt::SimulationContext* context, HostBridgeComponent& bridge, const std::string& subnet,
            const std::string& ports, const std::string& options, VirtualEthernet& eth, uint32_t offload);
    ~UserNet() override;

    bool open() override;
    void prepareStart() override;
    void wakeWorker() override;
    void pollOnce() override;
    bool sendToHost(const uint8_t* bytes, uint32_t length, uint32_t* sent = nullptr) override;

    // "PORT=GUEST" for each forwarded port as bound, separated by commas.
    const std::string& actualPorts() const { return actualPorts_; }
    const std::vector<std::string>& options() const { return options_; }

    struct Timer;
    struct Callbacks;

private:
    void configureNetwork();
    void destroyNetwork();

    std::string subnetText_, portsText_, optionsText_;
    std::vector<std::string> options_;
    std::string actualPorts_;
    FrameRing toHost_;
    int wake_ = -1;
    Slirp* slirp_ = nullptr;
    std::vector<std::unique_ptr<Timer>> timers_;
};
