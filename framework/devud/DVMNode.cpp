#include "framework/devud/DVMNode.h"

#include <iomanip>
#include <iostream>
#include <sstream>

namespace DVM {

void printLoopReport(std::ostream& out, const potential_infiniteness_exception& e) {
    out << "Potential infinite loop involving nodes:-\n";
    for (DVMNode* n : e.nodes)
        out << "    " << static_cast<const void*>(n) << " : " << n->getName() << "\n";
}

} // namespace DVM

void DVMPortHandle::bindDownstreamDiscovery(pv::Bus& port) {
    port.discoverDownstreamChildDVMNodes.bind(this, [](void* self, DVM::DownstreamVisitor* visitor) {
        auto* h = static_cast<DVMPortHandle*>(self);
        h->node->registerWithDownstreamVisitor(visitor, h->portId);
    });
}

void DVMPortHandle::bindUpstreamDiscovery(pv::Bus& port) {
    port.discoverUpstreamParentDVMNodes.bind(this, [](void* self, DVM::UpstreamVisitor* visitor) {
        auto* h = static_cast<DVMPortHandle*>(self);
        h->node->registerWithUpstreamVisitor(visitor, h->portId);
    });
}

namespace {

std::string text(std::initializer_list<std::string> pieces) {
    std::string s;
    for (const std::string& p : pieces)
        s += p;
    return s;
}

std::string id(uint32_t portId) { return "id:" + std::to_string(portId); }

} // namespace

namespace {
const trace_source_details::source_decl kDvmTrace{
    "DVM_Message", "DISPLAY DVM_msg (%{DVM_MESSAGE}).", {{"DVM_MESSAGE", "The DVM Message.", {}, 1024}}};
} // namespace

DVMNodeSimple::trace_target_dvm_t::trace_target_dvm_t() : trace_source_t(kDvmTrace) {}

DVMNodeSimple::DVMNodeSimple(const std::string& name) : name(name) {}

DVMNodeSimple::~DVMNodeSimple() {
    if (traceConnected_)
        trace.activityFlag().removeListener(this);
}

void DVMNodeSimple::connectTrace(zt::ComponentTrace* componentTrace) {
    if (componentTrace) {
        if (trace.getNumberOfFields() == 0)
            trace.define();
        componentTrace->registerEventSource(&trace);
    }
    if (!traceConnected_) {
        trace.activityFlag().addListener(this);
        traceConnected_ = true;
    }
    traceEnabled_ = trace.isEnabled();
}

DVMNodeSimpleImpl::DVMNodeSimpleImpl(const std::string& name) : DVMNodeSimple(name) {}
DVMNodeSimpleImpl::~DVMNodeSimpleImpl() = default;

DVMPortHandle* DVMNodeSimpleImpl::getPortHandle(uint32_t portId) {
    for (auto& h : portHandles)
        if (h->portId == portId)
            return h.get();
    portHandles.push_back(std::make_unique<DVMPortHandle>(DVMPortHandle{this, portId}));
    return portHandles.back().get();
}

void DVMNodeSimpleImpl::registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t portId) {
    if (traceEnabled())
        emit(text({name, ": ", "Registering with DVM::DownstreamVisitor with ", id(portId), " from DVM node ",
                   visitor->getName()}));
    visitor->visit(this, portId);
}

void DVMNodeSimpleImpl::registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t portId) {
    if (traceEnabled())
        emit(text({name, ": ", "Registering with DVM::UpstreamVisitor with ", id(portId), " from DVM node ",
                   visitor->getName()}));
    visitor->visit(this, portId);
}

void DVMNodeSimpleImpl::List::visit(DVMNode* node, uint32_t portId) {
    // Visitors come only from a begun discovery; a stray one joins the lists with no port set.
    const std::pair<uint32_t, uint32_t> top = discoveryStack.empty() ? std::make_pair(0u, 0u) : discoveryStack.back();
    bool found = false;
    for (record_t& r : *this) {
        if (r.node->getIdentity() == node->getIdentity() && r.remotePortId == portId) {
            r.portSet |= top.first;
            found = true;
            break;
        }
    }
    if (!found)
        push_back({node, top.first, portId, top.second});
    if (owner->traceEnabled())
        owner->emit(isDownstream ? text({owner->name, ": ", "discovered a downstream node ", node->getName(),
                                         " received via a DVM::DownstreamVisitor with ", id(portId)})
                                 : text({owner->name, ": ", "discovered an upstream node ", node->getName(),
                                         " received via a DVM::UpstreamVisitor with ", id(portId)}));
}

DVMNodeSimpleImpl::List* DVMNodeSimpleImpl::List::beginDiscovery(uint32_t portSet, uint32_t portId) {
    discoveryStack.push_back({portSet, portId});
    if (discoveryStack.size() > kMaxOpenDiscoveries)
        throw DVM::potential_infiniteness_exception{};
    return this;
}

bool DVMNodeSimpleImpl::List::endDiscovery() {
    if (!discoveryStack.empty())
        discoveryStack.pop_back();
    return !discoveryStack.empty();
}

template <class Select>
DVM::error_response_t DVMNodeSimpleImpl::List::send(DVM::Message* message, DVMNode* except, Select select) {
    DVM::error_response_t result{};
    try {
        if (++depth == kMaxDepth)
            throw DVM::potential_infiniteness_exception{};
        for (size_t i = 0; i < size(); ++i) {
            const record_t r = (*this)[i];
            if (except && r.node->getIdentity() == except->getIdentity())
                continue;
            if (!select(r))
                continue;
            if (owner->traceEnabled())
                owner->emit(text({r.node->getName(), ": Handling DVM message from ",
                                  isDownstream ? "upstream" : "downstream", " node ", owner->name}));
            const DVM::error_response_t answer =
                isDownstream ? r.node->handleDVMMessageFromUpstream(owner, r.remotePortId, message)
                             : r.node->handleDVMMessageFromDownstream(owner, r.remotePortId, message);
            result = DVM::worst(result, answer);
        }
    } catch (DVM::potential_infiniteness_exception& e) {
        e.nodes.push_back(owner);
        if (--depth > 0)
            throw;
        DVM::printLoopReport(std::cerr, e);
        return result;
    } catch (...) {
        --depth;
        throw;
    }
    --depth;
    return result;
}

DVM::error_response_t DVMNodeSimpleImpl::sendMasked(List& list, DVM::Message* message, DVMNode* except) {
    return list.send(message, except, [this](const record_t& r) { return (r.portSet & portMask) != 0; });
}

DVM::error_response_t DVMNodeSimpleImpl::sendSelected(List& list, DVM::Message* message,
                                                      const std::vector<bool>& ports, DVMNode* except) {
    return list.send(message, except,
                     [&ports](const record_t& r) { return r.localPortId < ports.size() && ports[r.localPortId]; });
}

DVM::error_response_t DVMNodeSimpleImpl::handleDVMMessageFromUpstream(DVMNode* sender, uint32_t portId,
                                                                      DVM::Message* message) {
    if (traceEnabled())
        emit(text({name, ": ", "Handling DVM message from upstream node ", sender->getName()}));
    const auto a0 = handleDVMMessageLocally(sender, portId, message);
    const auto a1 = sendMasked(upstream, message, sender);
    const auto a2 = sendMasked(downstream, message, sender);
    return DVM::worst(a0, DVM::worst(a1, a2));
}

DVM::error_response_t DVMNodeSimpleImpl::handleDVMMessageFromDownstream(DVMNode* sender, uint32_t portId,
                                                                        DVM::Message* message) {
    if (traceEnabled())
        emit(text({name, ": ", "Handling DVM message from downstream node ", sender->getName()}));
    const auto a0 = handleDVMMessageLocally(sender, portId, message);
    return DVM::worst(a0, sendMasked(upstream, message, nullptr));
}

DVM::error_response_t DVMNodeSimpleImpl::sendDVMMessage(DVM::Message* message, DVMNode* except) {
    if (traceEnabled())
        emit(text({name, ": ", " Sending a DVM message"}));
    const auto a = sendMasked(upstream, message, except);
    return DVM::worst(a, sendMasked(downstream, message, except));
}

DVM::error_response_t DVMNodeSimpleImpl::sendDVMMessageUpstream(DVM::Message* message, std::vector<bool> ports,
                                                                DVMNode* except) {
    if (traceEnabled())
        emit(text({name, ": ", " Sending a DVM message"}));
    return sendSelected(upstream, message, ports, except);
}

DVM::error_response_t DVMNodeSimpleImpl::sendDVMMessageDownstream(DVM::Message* message, std::vector<bool> ports,
                                                                  DVMNode* except) {
    if (traceEnabled())
        emit(text({name, ": ", " Sending a DVM message"}));
    return sendSelected(downstream, message, ports, except);
}

std::vector<bool> DVMNodeSimpleImpl::getConnectedPorts(bool fromUpstream) const {
    std::vector<bool> ports;
    for (const record_t& r : fromUpstream ? upstream : downstream) {
        if (ports.size() < size_t(r.localPortId) + 1)
            ports.resize(size_t(r.localPortId) + 1, false);
        ports[r.localPortId] = true;
    }
    return ports;
}

DVM::DownstreamVisitor* DVMNodeSimpleImpl::beginDownstreamDiscovery(uint32_t portSet, uint32_t portId) {
    return downstream.beginDiscovery(portSet, portId);
}
DVM::UpstreamVisitor* DVMNodeSimpleImpl::beginUpstreamDiscovery(uint32_t portSet, uint32_t portId) {
    return upstream.beginDiscovery(portSet, portId);
}
bool DVMNodeSimpleImpl::endDownstreamDiscovery() { return downstream.endDiscovery(); }
bool DVMNodeSimpleImpl::endUpstreamDiscovery() { return upstream.endDiscovery(); }

template <class Visitor>
void DVMNodeSimpleImpl::discover(List& list, pv::Bus& port, uint32_t portSet, uint32_t portId, std::ostream& report) {
    try {
        Visitor* visitor = list.beginDiscovery(portSet, portId);
        if constexpr (std::is_same_v<Visitor, DVM::DownstreamVisitor>) {
            if (!port.discoverDownstreamChildDVMNodes.isUnbound())
                port.discoverDownstreamChildDVMNodes(visitor);
        } else {
            if (!port.discoverUpstreamParentDVMNodes.isUnbound())
                port.discoverUpstreamParentDVMNodes(visitor);
        }
    } catch (DVM::potential_infiniteness_exception& e) {
        e.nodes.push_back(this);
        if (list.endDiscovery())
            throw;
        DVM::printLoopReport(report, e);
        return;
    } catch (...) {
        list.endDiscovery();
        throw;
    }
    list.endDiscovery();
}

void DVMNodeSimpleImpl::discoverDownstream(pv::Bus& port, uint32_t portSet, uint32_t portId, std::ostream& report) {
    discover<DVM::DownstreamVisitor>(downstream, port, portSet, portId, report);
}

void DVMNodeSimpleImpl::discoverUpstream(pv::Bus& port, uint32_t portSet, uint32_t portId, std::ostream& report) {
    discover<DVM::UpstreamVisitor>(upstream, port, portSet, portId, report);
}

void DVMNodeSimpleImpl::reset() {
    if (traceEnabled())
        emit(text({name, ": ", "DVM node reset triggered"}));
}

void DVMNodeSimpleImpl::print(std::ostream& out, const std::string& prefix) {
    out << prefix << "DVMNode : " << name << "\n";
    auto rows = [&](const List& list) {
        for (const record_t& r : list)
            out << std::setw(40) << std::setfill(' ') << r.node->getName() << std::setw(0) << " : 0x" << std::hex
                << r.portSet << std::dec << " : " << id(r.remotePortId) << "\n";
    };
    out << prefix << "    Upstream-nodes:-\n";
    rows(upstream);
    out << prefix << "    Downstream-nodes:-\n";
    rows(downstream);
}
