#include "components/hostbridge/VEPBackend.h"

#include "components/hostbridge/EthernetFrame.h"
#include "components/hostbridge/HostBridge.h"
#include "framework/component/OSServices.h"

using Eth = glue::proto::VirtualEthernet;

VEPBackend::VEPBackend(zt::SimulationContext* context, HostBridgeComponent& bridge, VirtualEthernet& eth,
                       uint32_t offload)
    : bridge_(bridge), offload_(offload), eth_(eth), async_("async", context) {
    async_.asyncCallback().signal.bind<&VEPBackend::deliverQueued>(this);
}

VEPBackend::~VEPBackend() { stopWorker(); }

void VEPBackend::startWorker() {
    stopWorker();
    prepareStart();
    worker_ = std::make_unique<std::thread>([this] {
        setThreadName("QZ VEPBackend");
        while (!stopRequested())
            pollOnce();
    });
}

void VEPBackend::stopWorker() {
    if (!worker_)
        return;
    stopRequested_.store(true, std::memory_order_release);
    wakeWorker();
    if (worker_->get_id() != std::this_thread::get_id())
        worker_->join();
    else
        worker_->detach();
    worker_.reset();
    stopRequested_.store(false, std::memory_order_release);
    toGuest_.release();
}

bool VEPBackend::queueToGuest(const uint8_t* bytes, uint32_t length) {
    if (!toGuest_.push(bytes, length))
        return false;
    async_.raise();
    return true;
}

void VEPBackend::deliverQueued() {
    auto& sendToMaster = eth_[Eth::sendToMaster];
    toGuest_.drain([&](const uint8_t* bytes, uint32_t length) {
        if (sendToMaster.isUnbound())
            return;
        EthernetFrame frame(const_cast<uint8_t*>(bytes), int32_t(length));
        sendToMaster(&frame);
    });
}

std::string VEPBackend::messagePrefix() const { return bridge_.messagePrefix(); }

void VEPBackend::error(const std::string& text) { bridge_.report(zt::kSeverityError, text); }

void VEPBackend::info(const std::string& text) { bridge_.report(zt::kSeverityInfo, text); }
