#include "framework/devud/MapperDVM.h"

#include "framework/devud/BusMapper.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace pv {

void dvm_node_collection_t::visit(DVMNode* node, uint32_t portId) {
    const uint32_t port = currentPorts.empty() ? 0 : currentPorts.back();
    for (const DVMNodeRecord& r : records)
        if (r.port == port && r.portId == portId && r.node->getIdentity() == node->getIdentity())
            return;
    records.push_back({owner, node, portId, port, false});
}

void dvm_node_collection_t::print(std::ostream& out, const std::string& prefix) const {
    if (!complete)
        out << prefix << "uninitialised\n";
    for (const DVMNodeRecord& r : records) {
        const std::ios::fmtflags flags = out.flags();
        out << prefix << "port:" << std::setw(3) << r.port << " " << "id:" << std::dec << r.portId;
        out.flags(flags);
        out << " arc:" << std::setw(12) << r.node->getIdentity() << " name:" << r.node->getName() << "\n";
    }
}

DVMPortHandle* MapperDVMNode::getPortHandle(uint32_t portId) {
    handles.push_back(std::make_unique<DVMPortHandle>(DVMPortHandle{this, portId}));
    return handles.back().get();
}

const std::string& MapperDVMNode::getName() const {
    if (name.empty())
        name = mapper.getInstanceName();
    return name;
}

void MapperDVMNode::print(std::ostream& out, const std::string& prefix) {
    out << prefix << "Upstream DVM nodes:\n";
    upstreamNodes.print(out, prefix + "  ");
    out << prefix << "Downstream DVM nodes:\n";
    downstreamNodes.print(out, prefix + "  ");
}

DVM::error_response_t MapperDVMNode::handleDVMMessageFromDownstream(DVMNode* sender, uint32_t portId,
                                                                    DVM::Message* message) {
    return mapper.control.handleUpstreamDVMMessageFromDownstream(portId, const_cast<void*>(sender->getIdentity()),
                                                                 message);
}

DVM::error_response_t MapperDVMNode::handleDVMMessageFromUpstream(DVMNode* sender, uint32_t portId,
                                                                  DVM::Message* message) {
    return mapper.control.handleDownstreamDVMMessageFromUpstream(portId, const_cast<void*>(sender->getIdentity()),
                                                                 message);
}

bool MapperDVMNode::getDVMNodesCanSendTo(std::vector<DVMNodeRecord>& up, std::vector<DVMNodeRecord>& down) const {
    if (!upstreamNodes.complete || !downstreamNodes.complete)
        return false;
    up = upstreamNodes.records;
    down = downstreamNodes.records;
    return true;
}

void MapperDVMNode::reset() {
    upstreamNodes.records.clear();
    downstreamNodes.records.clear();
    upstreamNodes.complete = true;
    if (mapper.devud_s.discoverUpstreamParentDVMNodes.isBound()) {
        upstreamNodes.currentPorts.push_back(0);
        mapper.devud_s.discoverUpstreamParentDVMNodes(static_cast<DVM::UpstreamVisitor*>(&upstreamNodes));
    }
    for (DVMNodeRecord& r : upstreamNodes.records)
        r.upstream = true;
    for (uint32_t i = 0; i < mapper.devud_m.size(); ++i) {
        downstreamNodes.complete = true;
        Bus& out = *mapper.devud_m[i];
        if (out.discoverDownstreamChildDVMNodes.isBound()) {
            downstreamNodes.currentPorts.push_back(i);
            out.discoverDownstreamChildDVMNodes(static_cast<DVM::DownstreamVisitor*>(&downstreamNodes));
        }
    }
    for (DVMNodeRecord& r : downstreamNodes.records)
        r.upstream = false;

    using M = DEVudMapper;
    std::string problem;
    if (mapper.dvmFromDownstream() == M::handle && mapper.control.handleUpstreamDVMMessageFromDownstream.isUnbound())
        problem += "The parameter handling_of_dvm_messages_from_downstream is set to pass\n"
                   "DVM messages from downstream to the control port's method named:-\n"
                   "      handleUpstreamDVMMessageFromDownstream\n"
                   "however, the method is not bound!\n";
    if (mapper.dvmFromUpstream() == M::handle && mapper.control.handleDownstreamDVMMessageFromUpstream.isUnbound())
        problem += "The parameter handling_of_dvm_messages_from_upstream is set to pass\n"
                   "DVM messages from upstream to the control port's method named:-\n"
                   "      handleDownstreamDVMMessageFromUpstream\n"
                   "however, the method is not bound!\n";
    if (!problem.empty()) {
        std::cerr << mapper.getInstanceName() << ": *** ERROR detected on what is bound to the control port.\n"
                  << problem << "\n"
                  << "Only option is to exit (ungracefully)!" << std::endl;
        std::exit(1);
    }
}

} // namespace pv
