#include "framework/devud/EmbeddedPorts.h"

#include "framework/devud/BusLogger.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"

namespace pv {
namespace {

// Keeps a child with its owner when there is one, else in held.
template <class T>
T* adopt(T* child, zt::Component* owner, std::unique_ptr<zt::ComponentBase>& held) {
    if (owner)
        owner->addSubcomponent(std::unique_ptr<zt::ComponentBase>(child));
    else
        held.reset(child);
    return child;
}

std::string childName(zt::Component* owner, const std::string& text) {
    return owner ? owner->makeChildName(text) : text;
}

template <class R, class Arg>
std::unique_ptr<zt::BehaviourObjectBase> indexed(int32_t index, pvbusslave_t::device_if* device,
                                                 R (*function)(pvbusslave_t::device_if*, int32_t, Arg)) {
    return std::make_unique<zt::BehaviourObject<R(Arg), pvbusslave_t::device_if>>(index, device, function);
}

} // namespace

pvbusslave_t::pvbusslave_t() = default;

pvbusslave_t::~pvbusslave_t() {
    outputs_.clear();
    heldRouter_.reset();
    heldSlave_.reset();
}

void pvbusslave_t::init(zt::SimulationContext* context, int32_t index, const std::string& name, uint64_t size,
                        device_if* device_, zt::Component* owner, bool router, const slave_config_t* config,
                        zt::ComponentTrace* traceOwner) {
    setup(context, index, name, size, device_, owner, config, router ? 63 : 0, traceOwner);
}

void pvbusslave_t::setup(zt::SimulationContext* context, int32_t index, const std::string& name, uint64_t size,
                         device_if* device_, zt::Component* owner, const slave_config_t* config,
                         uint32_t routerOutputs, zt::ComponentTrace* traceOwner) {
    index_ = index;
    device_if_ = device_;
    const std::string text = name + "[" + std::to_string(index) + "]";
    slave_ = adopt(createBusSlave(childName(owner, text), context, size, 3), owner, heldSlave_);
    slave_->device.connect(device);
    device.read.bindBehaviourObject(indexed<Tx_Result, ReadTransaction>(
        index, device_, [](device_if* d, int32_t i, ReadTransaction tx) { return d->read(i, tx); }));
    device.write.bindBehaviourObject(indexed<Tx_Result, WriteTransaction>(
        index, device_, [](device_if* d, int32_t i, WriteTransaction tx) { return d->write(i, tx); }));
    device.debugRead.bindBehaviourObject(indexed<Tx_Result, ReadTransaction>(
        index, device_, [](device_if* d, int32_t i, ReadTransaction tx) { return d->debugRead(i, tx); }));
    device.debugWrite.bindBehaviourObject(indexed<Tx_Result, WriteTransaction>(
        index, device_, [](device_if* d, int32_t i, WriteTransaction tx) { return d->debugWrite(i, tx); }));
    control.connect(slave_->control);
    if (routerOutputs != 0) {
        const uint32_t needed = routerOutputs + 1;
        const uint32_t outputs = needed > 128 ? 256 : needed > 64 ? 128 : 64;
        router_ = adopt(new DEVudMapper(childName(owner, text + "_router"), nullptr, zt::Params(), outputs), owner,
                        heldRouter_);
        router_->control.connect(mapper_control);
        mapper_control.remap.bindBehaviourObject(indexed<uint32_t, RemapRequest&>(
            index, device_, [](device_if* d, int32_t i, RemapRequest& r) { return d->remap(i, r); }));
        connect(router_->devud_s);
        router_->devud_m[0]->connect(slave_->devud_s);
    } else {
        connect(slave_->devud_s);
    }
    if (config && control.configure.isBound()) {
        slave_config_t copy = *config;
        control.configure(&copy);
    }
    if (dvm_node_)
        dvm_node_->connectTrace(traceOwner);
}

Bus* pvbusslave_t::getRouterOutput(int32_t n) {
    if (!router_ || n < 0 || static_cast<uint64_t>(n) + 1 >= router_->outputCount())
        return nullptr;
    std::unique_ptr<Bus>& output = outputs_[n];
    if (!output) {
        output = std::make_unique<Bus>();
        router_->devud_m[n + 1]->connect(*output);
    }
    return output.get();
}

pvbusmaster_t::pvbusmaster_t() = default;

pvbusmaster_t::~pvbusmaster_t() {
    delete generator_;
    heldMaster_.reset();
    heldLogger_.reset();
    loggerInput_.reset();
}

void pvbusslave_t::initWithDVM(zt::SimulationContext* context, int32_t index, const std::string& name, uint64_t size,
                               device_if* device, pvbusmaster_dvm_receiver* receiver, zt::Component* owner,
                               const slave_config_t* config, zt::ComponentTrace* traceOwner) {
    if (receiver) {
        dvm_receiver_ = receiver;
        dvm_node_ = std::make_unique<dvm_node_t>(*this);
        dvm_node_->getPortHandle(0xFFFFFFFF)->bindDownstreamDiscovery(*this);
    }
    setup(context, index, name, size, device, owner, config, 0, traceOwner);
}

void pvbusmaster_t::initWithDVM(int32_t index, const std::string& name, zt::Component* owner,
                                device_if* snoopReceiver, dvm_receiver_if* receiver) {
    if (receiver) {
        dvm_receiver_ = receiver;
        dvm_node_ = std::make_unique<dvm_node_t>(*this);
        dvm_node_->getPortHandle(0xFFFFFFFF)->bindUpstreamDiscovery(*this);
    }
    setup(index, name, owner, nullptr, snoopReceiver);
}

void pvbusmaster_t::init(int32_t index, const std::string& name, zt::Component* owner, device_if* snoopReceiver) {
    setup(index, name, owner, nullptr, snoopReceiver);
}

void pvbusmaster_t::setup(int32_t index, const std::string& name, zt::Component* owner,
                          zt::SimulationContext* context, device_if* snoopReceiver, bool logger,
                          zt::ComponentTrace* traceOwner) {
    index_ = index;
    snoopReceiver_ = snoopReceiver;
    const std::string text = name + "[" + std::to_string(index) + "].pvbusmaster";
    master_ = adopt(new BusMaster(childName(owner, text), nullptr), owner, heldMaster_);
    control.connect(master_->control);
    if (logger) {
        logger_ = adopt(new DEVudLogger(childName(owner, text), context, zt::Params()), owner, heldLogger_);
        loggerInput_ = std::make_unique<Bus>();
        loggerInput_->connect(logger_->devud_s);
        master_->devud_m.connect(logger_->devud_s);
        logger_->devud_m.connect(*this);
    } else {
        master_->devud_m.connect(*this);
    }
    if (snoopReceiver) {
        using Snoop = zt::BehaviourObject<void(ACE::SnoopRequest*), device_if>;
        aceSnoopRequest.bindBehaviourObject(std::make_unique<Snoop>(
            index, snoopReceiver, [](device_if* d, int32_t i, ACE::SnoopRequest* r) { d->aceSnoopRequest(i, r); }));
        debugACESnoopRequest.bindBehaviourObject(std::make_unique<Snoop>(
            index, snoopReceiver, [](device_if* d, int32_t i, ACE::SnoopRequest* r) { d->debugACESnoopRequest(i, r); }));
    }
    generator_ = control.createRandomContextTransactionGenerator();
    setGeneratorOption(1000);
    if (dvm_node_)
        dvm_node_->connectTrace(traceOwner);
}

} // namespace pv
