#pragma once
// DVM nodes: components that send, receive or pass on DVM messages learn their neighbours by
// discovery over the bus ports and route each message to them, combining the answers. Loops
// in the topology are cut by depth limits and reported, never refused.

#include "framework/component/TraceField.h"
#include "framework/devud/BusPorts.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class DVMNode;

// Binds a port's discovery behaviour to a node with a fixed port id.
struct DVMPortHandle {
    DVMNode* node;
    uint32_t portId;
    // A visitor arriving on the port registers the node with it.
    void bindDownstreamDiscovery(pv::Bus& port);
    void bindUpstreamDiscovery(pv::Bus& port);
};

namespace DVM {

class UpstreamVisitor {
public:
    virtual ~UpstreamVisitor() = default;
    virtual void visit(DVMNode* node, uint32_t portId) = 0;
    virtual const std::string& getName() const = 0;
};

class DownstreamVisitor {
public:
    virtual ~DownstreamVisitor() = default;
    virtual void visit(DVMNode* node, uint32_t portId) = 0;
    virtual const std::string& getName() const = 0;
};

struct potential_infiniteness_exception {
    std::vector<DVMNode*> nodes;
};

// Answers combine by the worst, compared as signed numbers.
inline error_response_t worst(error_response_t a, error_response_t b) {
    return int32_t(a) >= int32_t(b) ? a : b;
}

void printLoopReport(std::ostream& out, const potential_infiniteness_exception& e);

} // namespace DVM

class DVMNode {
public:
    virtual ~DVMNode() = default;
    virtual DVMPortHandle* getPortHandle(uint32_t portId) = 0;
    virtual void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t portId) = 0;
    virtual void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t portId) = 0;
    virtual const std::string& getName() const = 0;
    virtual void reset() = 0;
    virtual void print(std::ostream& out, const std::string& prefix) = 0;
    virtual DVM::error_response_t handleDVMMessageFromDownstream(DVMNode* sender, uint32_t portId,
                                                                 DVM::Message* message) = 0;
    virtual DVM::error_response_t handleDVMMessageFromUpstream(DVMNode* sender, uint32_t portId,
                                                               DVM::Message* message) = 0;
    virtual const void* getIdentity() const { return this; }
};

class DVMNodeSimple : public DVMNode, private zt::ActivityFlag::Listener {
public:
    // "DVM_Message": one line of text per event.
    class trace_target_dvm_t : public trace_source_t<void(const char*)> {
    public:
        trace_target_dvm_t();
    };

    explicit DVMNodeSimple(const std::string& name);
    ~DVMNodeSimple() override;
    const std::string& getName() const override { return name; }
    virtual void setName(const std::string& n) { name = n; }
    virtual DVM::error_response_t handleDVMMessageLocally(DVMNode*, uint32_t, DVM::Message*) {
        return DVM::error_response_t(0);
    }
    // Makes the trace source visible in the owning component's trace (when given) and lets the
    // trace framework keep traceEnabled() up to date; before this the node traces nothing.
    void connectTrace(zt::ComponentTrace* componentTrace);
    bool traceEnabled() const { return traceEnabled_; }

    uint32_t portMask = 0xFFFFFFFF;
    trace_target_dvm_t trace;

protected:
    void emit(const std::string& text) { trace.fire(text.c_str()); }
    std::string name;

private:
    // Bypass printing counts as observed, so the flag follows isEnabled(), not only consumers.
    void onChanged(bool) override { traceEnabled_ = trace.isEnabled(); }

    bool traceEnabled_ = false;
    bool traceConnected_ = false;
};

class DVMNodeSimpleImpl : public DVMNodeSimple {
public:
    struct record_t {
        DVMNode* node;
        uint32_t portSet;
        uint32_t remotePortId;
        uint32_t localPortId;
    };
    using port_handle_t = DVMPortHandle;

    explicit DVMNodeSimpleImpl(const std::string& name);
    ~DVMNodeSimpleImpl() override;

    port_handle_t* getPortHandle(uint32_t portId) override;
    void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t portId) override;
    void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t portId) override;
    void reset() override;
    void print(std::ostream& out, const std::string& prefix) override;
    DVM::error_response_t handleDVMMessageFromDownstream(DVMNode* sender, uint32_t portId,
                                                         DVM::Message* message) override;
    DVM::error_response_t handleDVMMessageFromUpstream(DVMNode* sender, uint32_t portId,
                                                       DVM::Message* message) override;

    std::vector<bool> getConnectedPorts(bool upstream) const;
    DVM::error_response_t sendDVMMessage(DVM::Message* message, DVMNode* except);
    DVM::error_response_t sendDVMMessageUpstream(DVM::Message* message, std::vector<bool> localPorts, DVMNode* except);
    DVM::error_response_t sendDVMMessageDownstream(DVM::Message* message, std::vector<bool> localPorts,
                                                   DVMNode* except);
    DVM::DownstreamVisitor* beginDownstreamDiscovery(uint32_t portSet, uint32_t portId);
    DVM::UpstreamVisitor* beginUpstreamDiscovery(uint32_t portSet, uint32_t portId);
    bool endDownstreamDiscovery();
    bool endUpstreamDiscovery();
    // Begin, call the port's discovery behaviour, end; a loop is reported on `report`.
    void discoverDownstream(pv::Bus& port, uint32_t portSet, uint32_t portId, std::ostream& report);
    void discoverUpstream(pv::Bus& port, uint32_t portSet, uint32_t portId, std::ostream& report);

    const std::vector<record_t>& upstreamNodes() const { return upstream; }
    const std::vector<record_t>& downstreamNodes() const { return downstream; }

    static constexpr uint32_t kMaxOpenDiscoveries = 10;
    static constexpr int32_t kMaxDepth = 128;

private:
    // The neighbours of one direction; isDownstream picks which handler they receive.
    class List : public std::vector<record_t>, public DVM::UpstreamVisitor, public DVM::DownstreamVisitor {
    public:
        List(DVMNodeSimpleImpl* owner, bool isDownstream) : owner(owner), isDownstream(isDownstream) {}
        void visit(DVMNode* node, uint32_t portId) override;
        const std::string& getName() const override { return owner->getName(); }
        template <class Select>
        DVM::error_response_t send(DVM::Message* message, DVMNode* except, Select select);
        List* beginDiscovery(uint32_t portSet, uint32_t portId);
        bool endDiscovery();

        std::vector<std::pair<uint32_t, uint32_t>> discoveryStack;
        int32_t depth = 0;
        DVMNodeSimpleImpl* owner;
        bool isDownstream;
    };
    DVM::error_response_t sendMasked(List& list, DVM::Message* message, DVMNode* except);
    DVM::error_response_t sendSelected(List& list, DVM::Message* message, const std::vector<bool>& ports,
                                       DVMNode* except);
    template <class Visitor>
    void discover(List& list, pv::Bus& port, uint32_t portSet, uint32_t portId, std::ostream& report);

    List upstream{this, false};
    List downstream{this, true};
    std::vector<std::unique_ptr<port_handle_t>> portHandles;
};
