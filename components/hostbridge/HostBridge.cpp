#include "components/hostbridge/HostBridge.h"

#include "components/hostbridge/EthernetFrame.h"
#include "components/hostbridge/UserNet.h"
#include "components/hostbridge/VEPTun.h"
#include "framework/component/Banner.h"
#include "framework/corvan/StaticDebugRecords.h"

#include <algorithm>
#include <cstring>

using Eth = glue::proto::VirtualEthernet;
using State = glue::proto::ValueStatePort64;

namespace {
constexpr const char* kTypeName = "HostBridge";
constexpr uint32_t kRunState = 1, kOffloadState = 2, kState3 = 3, kState4 = 4;
} // namespace

// --- Debug view ---

HostBridgeComponentDovi::HostBridgeComponentDovi(HostBridgeComponent& bridge, zt::SimulationContext* context)
    : qz::DoviInterface(kTypeName, context), bridge_(bridge) {
    setTargetName(kTypeName);
    setTargetVersion(zt::versionText().substr(0, 1023).c_str());
}

void HostBridgeComponentDovi::addRegisters() {
    beginRegisterGroup("Default", {this, &readStringRegister}, {}, false);
    addStringRegister("actualUserNetPorts", 0, 0, "Listening ports exposed in user-mode networking.", 1, 0);
}

int32_t HostBridgeComponentDovi::readStringRegister(void* object, int32_t, void* buffer, size_t capacity, bool) {
    const std::string text = static_cast<HostBridgeComponentDovi*>(object)->bridge_.actualUserNetPortsText();
    if (capacity == 0)
        return vuruvi::DOVI_STATUS_OK;
    const size_t length = std::min(text.size(), std::min(capacity, kStringRegisterCapacity) - 1);
    std::memcpy(buffer, text.data(), length);
    static_cast<char*>(buffer)[length] = '\0';
    return vuruvi::DOVI_STATUS_OK;
}

// --- The bridge ---

HostBridgeComponent::HostBridgeComponent(const std::string& instanceName, zt::SimulationContext* context,
                                         const zt::Params& given, zt::Component* owner)
    : zt::Component(instanceName, context), owner_(owner) {
    dovi_ = std::make_unique<HostBridgeComponentDovi>(*this, context);
    zt::Params params = given;
    const uint32_t offload = uint32_t(static_cast<unsigned long long>(params["offload"]));
    params["userNetworking"].get(userNetworking_);
    params["interfaceName"].get(interfaceName_);
    if (userNetworking_) {
        std::string options, ports, subnet = "172.20.51.0/24";
        params["userNetOptions"].get(options);
        params["userNetPorts"].get(ports);
        params["userNetSubnet"].get(subnet);
        backend_ = std::make_unique<UserNet>(context, *this, subnet, ports, options, eth_, offload);
    } else if (!interfaceName_.empty()) {
        backend_ = std::make_unique<VEPTun>(context, *this, interfaceName_, eth_, offload);
    }

    publishPort("eth", eth_);
    publishPeerPort("state", state_);
    eth_[Eth::sendToSlave].bind(
        this, [](void* self, EthernetFrame* frame) { static_cast<HostBridgeComponent*>(self)->onSendToSlave(frame); });
    state_[State::getValue].bind(this, [](void* self) { return static_cast<HostBridgeComponent*>(self)->onGetValue(); });
    state_[State::setValue].bind(
        this, [](void* self, uint64_t value) { static_cast<HostBridgeComponent*>(self)->onSetValue(value); });
    controlPort().configure.bind(
        this, [](void* self, const zt::Params& p) { static_cast<HostBridgeComponent*>(self)->onConfigure(p); });
    controlPort().init.bind(this, [](void* self) { static_cast<HostBridgeComponent*>(self)->onInit(); });
    controlPort().terminate.bind(this, [](void* self) { static_cast<HostBridgeComponent*>(self)->onTerminate(); });
    controlPort().populateDoviMap.bind<&zt::Component::populateDoviMap>(this);

    if (owner_)
        owner_->registerDoviInterface("hostbridge", dovi_.get());
    else
        registerDoviInterface("", dovi_.get());
    if (const zt::ComponentFactory::TargetEntry* records = zt::staticTargetEntry(kTypeName))
        dovi_->setupParameters(records->parameterInfos, records->parameterCount,
                               std::map<std::string, std::string>(given.begin(), given.end()));
}

HostBridgeComponent::~HostBridgeComponent() {
    backend_.reset();
    if (owner_)
        owner_->unregisterDoviInterface("hostbridge");
    else
        unregisterDoviInterface("");
}

std::string HostBridgeComponent::messagePrefix() const {
    const std::string& name = getInstanceName();
    const size_t dot = name.find('.');
    return (dot == std::string::npos ? name : name.substr(dot + 1)) + ": ";
}

void HostBridgeComponent::report(int32_t severity, const std::string& text) {
    printMessage(messagePrefix() + text, severity);
}

std::string HostBridgeComponent::actualUserNetPortsText() const {
    if (!userNetworking_)
        return "Only valid for user-mode networking";
    const auto* user = dynamic_cast<const UserNet*>(backend_.get());
    return user ? user->actualPorts() : std::string();
}

void HostBridgeComponent::onConfigure(const zt::Params&) {
    if (backend_ && !backend_->open())
        backend_.reset();
}

void HostBridgeComponent::onInit() {
    dovi_->addRegisters();
    dovi_->markSetupComplete();
}

void HostBridgeComponent::onTerminate() { backend_.reset(); }

bool HostBridgeComponent::hasBackend() {
    if (backend_)
        return true;
    if (userNetworking_ || !interfaceName_.empty())
        return false;
    report(zt::kSeverityWarning, "No TAP device is specified");
    interfaceName_ = " ";
    return false;
}

void HostBridgeComponent::onSendToSlave(EthernetFrame* frame) {
    if (!hasBackend() || !frame)
        return;
    if (!backend_->sendToHost(frame->data, frame->size > 0 ? uint32_t(frame->size) : 0))
        report(zt::kSeverityWarning, "Failed to send ethernet frame, size=" + std::to_string(frame->size));
}

void HostBridgeComponent::onSetValue(uint64_t value) {
    if (selectedState_ == 0) {
        if (value >= kRunState && value <= kState4)
            selectedState_ = uint32_t(value);
        else
            report(zt::kSeverityWarning, "Specify invalid state #" + std::to_string(value));
        return;
    }
    if (hasBackend())
        writeState(selectedState_, value);
    selectedState_ = 0;
}

void HostBridgeComponent::writeState(uint32_t state, uint64_t value) {
    switch (state) {
    case kRunState:
        if (value == 1)
            backend_->stopWorker();
        else if (value == 2)
            backend_->startWorker();
        else
            report(zt::kSeverityWarning, "Ignore setting on state #1");
        break;
    case kOffloadState:
        if (uint32_t(value) != backend_->offload())
            backend_->setOffload(uint32_t(value));
        break;
    default:
        report(zt::kSeverityWarning, "Ignore setting on state #" + std::to_string(state));
        break;
    }
}

uint64_t HostBridgeComponent::readState(uint32_t state) {
    switch (state) {
    case kRunState: return backend_->hasWorker() ? 2 : 1;
    case kOffloadState: return backend_->offload();
    case kState3: return backend_->getState3();
    default: return backend_->getState4();
    }
}

uint64_t HostBridgeComponent::onGetValue() {
    const bool present = hasBackend();
    uint64_t value = 0;
    if (selectedState_ == 0)
        report(zt::kSeverityWarning, "Retrieve invalid state #0");
    else if (present)
        value = readState(selectedState_);
    selectedState_ = 0;
    return value;
}

// --- Factory ---

zt::ComponentBase* HostBridgeComponentFactory::instantiate(const std::string& instanceName,
                                                           zt::SimulationContext* context, const zt::Params& params) {
    return new HostBridgeComponent(instanceName, context, params, owner_);
}

void HostBridgeComponentFactory::buildTargetInfos() {
    if (const auto* entry = zt::staticTargetEntry(kTypeName))
        addTargetInfo(*entry, "");
}

zt::ComponentFactory* createHostBridgeComponentFactory(zt::Component* owner) {
    return new HostBridgeComponentFactory(owner);
}
