#include "framework/devud/BusMaster.h"

#include "framework/devud/FastRAM.h"

#include "framework/component/OSCriticalSection.h"
#include "framework/component/ProcessObjectTable.h"
#include "framework/devud/LegacyTransactionGenerator.h"
#include "framework/devud/RandomContextTransactionGenerator.h"
#include "framework/devud/StreamingTransactionGenerator.h"

#include <cstdio>

namespace pv {
namespace {

const trace_source_details::source_decl kDeadlockTrace{
    "ArchMsg.Warning.BusDeadlockDetected",
    "A potential bus deadlock has been detected",
    {{"MASTER_RESET", "Bus master reset"},
     {"INTERCONNECT_RESET", "Bus interconnect reset"},
     {"SLAVE_RESET", "Bus slave reset"}}};

CriticalSection& busDiscoveryMutex() {
    static CriticalSection* mutex = [] {
        void* found = lookupProcessObject("BusDiscoveryMutex", true);
        if (!found) {
            found = new CriticalSection();
            registerProcessObject("BusDiscoveryMutex", found);
        }
        return static_cast<CriticalSection*>(found);
    }();
    return *mutex;
}

} // namespace

BusMaster::BusMaster(const std::string& instanceName, zt::SimulationContext* context)
    : zt::Component(instanceName, context), master_(devud_m, true), deadlockTrace_(kDeadlockTrace) {
    devud_m.setName(instanceName);
    deadlockTrace_.define();
    publishPort("control", control);
    publishPort("reset", resetPort);
    publishPort("devud_m", devud_m);
    controlPort().reset.bind<&BusMaster::onComponentReset>(this);
    control.createTransactionGenerator.bind<&BusMaster::createTransactionGenerator>(this);
    control.createStreamingTransactionGenerator.bind<&BusMaster::createStreamingTransactionGenerator>(this);
    control.createRandomContextTransactionGenerator.bind<&BusMaster::createRandomContextTransactionGenerator>(this);
    control.reset.bind<&BusMaster::resetChannels>(this);
    resetPort.setValue.bind<&BusMaster::setResetValue>(this);
    useFastRAM(processStore_.get());
}

BusMaster::~BusMaster() {
    while (!randomContext_.empty())
        delete randomContext_.last();
    while (!streaming_.empty())
        delete streaming_.last();
    while (!legacy_.empty())
        delete legacy_.last();
}

TransactionGenerator* BusMaster::createTransactionGenerator() {
    auto* generator = new TransactionGeneratorImpl(*this);
    legacy_.append(generator);
    return generator;
}

StreamingTransactionGenerator* BusMaster::createStreamingTransactionGenerator() {
    auto* generator = new StreamingTransactionGeneratorImpl(*this);
    streaming_.append(generator);
    return generator;
}

RandomContextTransactionGenerator* BusMaster::createRandomContextTransactionGenerator() {
    auto* generator = new RandomContextTransactionGeneratorImpl(*this);
    randomContext_.append(generator);
    return generator;
}

void BusMaster::setResetValue(zt::Signal::State state) {
    // Only a rising edge resets: a first high level after construction does not.
    const bool rising = state != 0 && resetLow_;
    resetLow_ = state == 0;
    if (rising)
        resetChannels();
}

void BusMaster::reportBusDeadlock(bool masterReset, bool interconnectReset, bool slaveReset) {
    deadlockTrace_.fire(masterReset, interconnectReset, slaveReset);
}

bool BusMaster::handleDiscoveryRequest(int code, const char* text) {
    switch (code) {
    case BusMapSingleton::kDiscover:
        node_.discover(devud_m, getInstanceName());
        node_.setName(getHierarchicalName(), true);
        return true;
    case BusMapSingleton::kExit:
        if (controlPort().quit.isUnbound())
            return false;
        controlPort().quit();
        return true;
    case BusMapSingleton::kError:
    case BusMapSingleton::kWarning:
        if (controlPort().message.isUnbound())
            return false;
        controlPort().message(text ? text : "", code == BusMapSingleton::kError ? -1 : 0);
        return true;
    default:
        return false;
    }
}

void BusMaster::onComponentReset(int32_t) {
    CriticalSection& mutex = busDiscoveryMutex();
    mutex.lock();
    BusMapSingleton::instance().report(BusMapSingleton::kRunDiscoveryOnce, nullptr);
    mutex.unlock();
}

zt::ComponentBase* BusMasterFactory::instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                                 const zt::Params&) {
    return new BusMaster(instanceName, context);
}

BusMasterFactory* createBusMasterFactory() { return new BusMasterFactory(); }

bool requestDmiThrough(ChannelBusMaster& master, bool isRead, const TransactionAttributes& attributes,
                       ACERequest& ace, uint64_t address, DMIDescriptor* descriptor, UserPayloadBase* extension) {
    TransactionPayload payload;
    static_cast<ACERequest&>(payload) = ace;
    payload.extension = extension;
    payload.beat_count = 0;
    payload.width_log2 = -1;
    payload.dmi_requested = 1;
    const Tx_Result status = isRead ? master.cached<AccessRead>(address, payload, attributes).first
                                    : master.cached<AccessWrite>(address, payload, attributes).first;
    ace = static_cast<ACERequest&>(payload);
    return fillDmiDescriptor(payload, status, isRead, descriptor);
}

uint8_t* platformMemoryThrough(ChannelBusMaster& master, const TransactionAttributes& attributes, uint64_t base,
                               uint64_t size, uint64_t* granted) {
    ACERequest ace;
    DMIDescriptor d;
    *granted = 0;
    if (!requestDmiThrough(master, false, attributes, ace, base, &d, nullptr) || !d.pointer || d.kind != 3 ||
        d.first > base || d.last < base)
        return nullptr;
    const uint64_t available = d.last - base + 1; // 0: the grant reaches the top of the space
    *granted = available == 0 || available > size ? size : available;
    return d.pointer + (base - d.first);
}

bool fillDmiDescriptor(const TransactionPayload& payload, Tx_Result status, bool isRead, DMIDescriptor* d) {
    AddressRange64 range = kEmptyRange;
    if (payload.dmi_requested) {
        const MetaData::TagBufferView& tags = payload.tag_view;
        const AddressRange64 tagRange{tags.first, tags.last};
        if (payload.dmi_range.empty())
            range = tagRange.empty() ? kEmptyRange : tagRange;
        else if (tagRange.empty())
            range = payload.dmi_range;
        else
            range = intersect(payload.dmi_range, tagRange);
    }
    const auto pointerFor = [&](const uint8_t* base) -> uint8_t* {
        if (!base || range.empty() || payload.dmi_range.empty())
            return nullptr;
        return const_cast<uint8_t*>(base) + (range.first - payload.dmi_range.first);
    };
    uint8_t* mine = pointerFor(isRead ? payload.dmi_read_pointer : payload.dmi_write_pointer);
    uint8_t* other = pointerFor(isRead ? payload.dmi_write_pointer : payload.dmi_read_pointer);
    d->first = range.first;
    d->last = range.last;
    const uint32_t own = isRead ? 1 : 2;
    if (payload.dmi_requested && status == Tx_Result::OK && mine && !range.empty()) {
        d->pointer = mine;
        d->kind = other ? 3 : own;
        d->readLatency = payload.read_latency;
        d->writeLatency = payload.write_latency;
        return true;
    }
    d->pointer = nullptr;
    d->readLatency = 0;
    d->writeLatency = 0;
    d->kind = payload.dmi_hint ? 3 : own;
    return false;
}

} // namespace pv

namespace pv {

void BusMaster::useFastRAM(FastRAM::BusMaster* store) {
    fastRam_ = store && store->masterEnabled(getInstanceName()) ? store : nullptr;
    if (store && !fastRam_ && store->traceEnabled)
        std::printf("FastRAM: Disable master '%s'\n", getInstanceName().c_str());
}

} // namespace pv
