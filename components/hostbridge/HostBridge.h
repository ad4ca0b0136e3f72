#pragma once
// The host bridge: connects one simulated Ethernet device to the host's network through at most
// one back end (TAP or user-mode NAT). The device hands frames over on "eth" and drives the
// bridge's run state and offload flags through the state protocol on "state".

#include "components/hostbridge/VEPBackend.h"
#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/Params.h"
#include "framework/corvan/DoviInterface.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <cstdint>
#include <memory>
#include <string>

struct EthernetFrame;
class HostBridgeComponent;

class HostBridgeComponentDovi : public qz::DoviInterface {
public:
    HostBridgeComponentDovi(HostBridgeComponent& bridge, zt::SimulationContext* context);
    void addRegisters();

private:
    static int32_t readStringRegister(void* object, int32_t argument, void* buffer, size_t capacity, bool);

    HostBridgeComponent& bridge_;
};

class HostBridgeComponent : public zt::Component {
public:
    // With an owner the debug view is listed under "<owner>.hostbridge".
    HostBridgeComponent(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params,
                        zt::Component* owner = nullptr);
    ~HostBridgeComponent() override;

    VirtualEthernet& ethPort() { return eth_; }
    zt::ValueStatePort64& statePort() { return state_; }
    HostBridgeComponentDovi& dovi() { return *dovi_; }

    bool userNetworking() const { return userNetworking_; }
    VEPBackend* backend() { return backend_.get(); }
    // Replaces the back end (the old one is stopped and deleted); for devices and tests that
    // bring their own.
    void adoptBackend(std::unique_ptr<VEPBackend> backend) { backend_ = std::move(backend); }

    // The text of the register "actualUserNetPorts".
    std::string actualUserNetPortsText() const;

    // One line on the message stream of the severity, after messagePrefix().
    void report(int32_t severity, const std::string& text);
    std::string messagePrefix() const;

private:
    void onSendToSlave(EthernetFrame* frame);
    void onSetValue(uint64_t value);
    uint64_t onGetValue();
    void onConfigure(const zt::Params&);
    void onInit();
    void onTerminate();
    bool hasBackend();
    void writeState(uint32_t state, uint64_t value);
    uint64_t readState(uint32_t state);

    std::unique_ptr<HostBridgeComponentDovi> dovi_;
    VirtualEthernet eth_;
    zt::ValueStatePort64 state_;
    bool userNetworking_ = false;
    std::string interfaceName_;
    std::unique_ptr<VEPBackend> backend_;
    uint32_t selectedState_ = 0;
    zt::Component* owner_ = nullptr;
};

class HostBridgeComponentFactory : public zt::QZComponentFactory {
public:
    explicit HostBridgeComponentFactory(zt::Component* owner) : owner_(owner) {}
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override;

protected:
    void buildTargetInfos() override;

private:
    zt::Component* owner_;
};

zt::ComponentFactory* createHostBridgeComponentFactory(zt::Component* owner = nullptr);
