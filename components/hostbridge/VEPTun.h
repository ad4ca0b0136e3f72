#pragma once
// The back end that exchanges raw Ethernet frames with a TAP interface of the host. The tap is
// made beforehand by the administrator; opening it needs no privilege beyond its owner's.

#include "components/hostbridge/VEPBackend.h"

#include <string>
#include <vector>

class VEPTun : public VEPBackend {
public:
    static constexpr uint32_t kMaxRead = 65568;

    VEPTun(zt::SimulationContext* context, HostBridgeComponent& bridge, const std::string& interfaceName,
           VirtualEthernet& eth, uint32_t offload);
    ~VEPTun() override;

    bool open() override;
    void pollOnce() override;
    void prepareStart() override;
    void wakeWorker() override;
    // False when the frame did not leave whole.
    bool sendToHost(const uint8_t* bytes, uint32_t length, uint32_t* sent = nullptr) override;
    // The tap offers no offloads: the value reads 0 again.
    bool setOffload(uint32_t value) override;

private:
    std::string interfaceName_;
    int device_ = -1;
    int wake_ = -1;
    std::vector<uint8_t> readBuffer_;
};
