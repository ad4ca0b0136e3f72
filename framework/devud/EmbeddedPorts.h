#pragma once
// Ports a hand-written component embeds instead of implementing the bus protocols: a slave port
// that hands accesses to a small device interface (optionally behind a router mapper), and a
// master port through which the component issues accesses.

#include "framework/component/Component.h"
#include "framework/devud/BusPorts.h"
#include "framework/devud/DVMNode.h"
#include "framework/devud/Remap.h"
#include "framework/devud/TransactionGenerator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace pv {

class BusSlave;
class DEVudMapper;
class BusMaster;

class pvbusslave_t : public Bus {
public:
    class dvm_node_t;
    class device_if {
    public:
        virtual ~device_if() = default;
        virtual Tx_Result read(int32_t index, ReadTransaction tx) = 0;
        virtual Tx_Result write(int32_t index, WriteTransaction tx) = 0;
        virtual Tx_Result debugRead(int32_t index, ReadTransaction tx) = 0;
        virtual Tx_Result debugWrite(int32_t index, WriteTransaction tx) = 0;
        // The router output for the 4 KiB page of an access: 0 is this port's own slave.
        virtual uint32_t queryAddressPage(int32_t index, const TransactionAttributes* attributes, uint64_t page,
                                          bool isRead) = 0;
        virtual uint32_t remap(int32_t index, RemapRequest& request) {
            return queryAddressPage(index, request.liveAttributes, request.address & ~uint64_t(0xFFF), request.isRead);
        }
    };

    pvbusslave_t();
    ~pvbusslave_t() override;

    Device device;
    BusSlaveControl control;
    DEVudMapperControl mapper_control;

    // With router true, accesses first pass a 64-output mapper whose remap the device answers.
    // traceOwner: the component trace that shows the DVM node's trace source, or null.
    void init(zt::SimulationContext* context, int32_t index, const std::string& name, uint64_t size, device_if* device,
              zt::Component* owner, bool router, const slave_config_t* config,
              zt::ComponentTrace* traceOwner = nullptr);
    void setup(zt::SimulationContext* context, int32_t index, const std::string& name, uint64_t size,
               device_if* device, zt::Component* owner, const slave_config_t* config, uint32_t routerOutputs,
               zt::ComponentTrace* traceOwner = nullptr);
    // With a receiver, the port takes part in DVM discovery and hands messages from above to it.
    void initWithDVM(zt::SimulationContext* context, int32_t index, const std::string& name, uint64_t size,
                     device_if* device, class pvbusmaster_dvm_receiver* receiver, zt::Component* owner,
                     const slave_config_t* config, zt::ComponentTrace* traceOwner = nullptr);
    dvm_node_t* dvmNode() const { return dvm_node_.get(); }
    // The port behind router output n + 1; null without a router or past its last output.
    Bus* getRouterOutput(int32_t n);

    BusSlave* slave() const { return slave_; }
    DEVudMapper* router() const { return router_; }

private:
    BusSlave* slave_ = nullptr;
    DEVudMapper* router_ = nullptr;
    std::unique_ptr<zt::ComponentBase> heldSlave_;
    std::unique_ptr<zt::ComponentBase> heldRouter_;
    std::map<int32_t, std::unique_ptr<Bus>> outputs_;
    int32_t index_ = 0;
    device_if* device_if_ = nullptr;
    class pvbusmaster_dvm_receiver* dvm_receiver_ = nullptr;
    std::unique_ptr<dvm_node_t> dvm_node_;
};

class DEVudLogger;

class pvbusmaster_t : public Bus {
public:
    using dvm_receiver_if = pvbusmaster_dvm_receiver;
    class dvm_node_t;
    class device_if {
    public:
        virtual ~device_if() = default;
        virtual void aceSnoopRequest(int32_t index, ACE::SnoopRequest* request) = 0;
        virtual void debugACESnoopRequest(int32_t index, ACE::SnoopRequest* request) = 0;
    };

    pvbusmaster_t();
    ~pvbusmaster_t() override;

    TransactionMasterControl control;

    void init(int32_t index, const std::string& name, zt::Component* owner, device_if* snoopReceiver);
    // With a receiver, the port takes part in DVM discovery and hands messages from below to it.
    void initWithDVM(int32_t index, const std::string& name, zt::Component* owner, device_if* snoopReceiver,
                     dvm_receiver_if* receiver);
    dvm_node_t* dvmNode() const { return dvm_node_.get(); }
    // With logger set, a bus logger sits between the port's own master and the port; traffic sent
    // into loggerInput() is logged on the same way out. traceOwner: the component trace that
    // shows the DVM node's trace source, or null.
    void setup(int32_t index, const std::string& name, zt::Component* owner, zt::SimulationContext* context,
               device_if* snoopReceiver, bool logger = false, zt::ComponentTrace* traceOwner = nullptr);

    virtual void setGeneratorOption(uint32_t option) { generator_->setOption(option); }
    virtual Tx_Result issueRead(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace,
                                uint64_t address, RandomContextRequest& context) {
        return generator_->read(status, attributes, ace, address, context);
    }
    // The caller's context is left unchanged.
    virtual Tx_Result issueWrite(Tx_Result* status, const TransactionAttributes& attributes, ACERequest& ace,
                                 uint64_t address, const RandomContextRequest& context) {
        RandomContextRequest copy = context;
        return generator_->write(status, attributes, ace, address, copy);
    }

    BusMaster* master() const { return master_; }
    DEVudLogger* logger() const { return logger_; }
    // Null unless set up with a logger.
    Bus* loggerInput() const { return loggerInput_.get(); }

private:
    RandomContextTransactionGenerator* generator_ = nullptr;
    int32_t index_ = 0;
    device_if* snoopReceiver_ = nullptr;
    BusMaster* master_ = nullptr;
    std::unique_ptr<zt::ComponentBase> heldMaster_;
    DEVudLogger* logger_ = nullptr;
    std::unique_ptr<zt::ComponentBase> heldLogger_;
    std::unique_ptr<Bus> loggerInput_;
    dvm_receiver_if* dvm_receiver_ = nullptr;
    std::unique_ptr<dvm_node_t> dvm_node_;
};

// An owner that takes part in DVM; true when it accepted the message.
class pvbusmaster_dvm_receiver {
public:
    virtual ~pvbusmaster_dvm_receiver() = default;
    virtual bool handleDVMMessage(int32_t index, DVM::Message* message) = 0;
};

// The nodes of the embedded ports pass messages of their direction to the owner's receiver.
inline DVM::error_response_t deliverDVM(pvbusmaster_dvm_receiver* receiver, int32_t index, DVM::Message* message) {
    return DVM::error_response_t(receiver->handleDVMMessage(index, message) ? 0 : 2);
}

class pvbusslave_t::dvm_node_t : public DVMNodeSimpleImpl {
public:
    explicit dvm_node_t(pvbusslave_t& port) : DVMNodeSimpleImpl("Unknown"), port(port) {}
    DVM::error_response_t handleDVMMessageFromUpstream(DVMNode*, uint32_t, DVM::Message* message) override {
        return deliverDVM(port.dvm_receiver_, port.index_, message);
    }

private:
    pvbusslave_t& port;
};

class pvbusmaster_t::dvm_node_t : public DVMNodeSimpleImpl {
public:
    explicit dvm_node_t(pvbusmaster_t& port) : DVMNodeSimpleImpl("Unknown"), port(port) {}
    DVM::error_response_t handleDVMMessageFromDownstream(DVMNode*, uint32_t, DVM::Message* message) override {
        return deliverDVM(port.dvm_receiver_, port.index_, message);
    }

private:
    pvbusmaster_t& port;
};

} // namespace pv
