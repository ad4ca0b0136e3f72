#pragma once
// The bus mapper's own DVM node: in the "handle" modes it stands in the DVM topology for the
// device on its control port, collecting the neighbours on each side by discovery.

#include "framework/devud/DVMNode.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pv {

struct DVMNodeRecord {
    DVMNode* owner = nullptr;
    DVMNode* node = nullptr;
    uint32_t portId = 0;
    uint32_t port = 0; // the mapper's port: 0 upstream, else the output index
    bool upstream = false;
};

class dvm_node_collection_t : public DVM::UpstreamVisitor, public DVM::DownstreamVisitor {
public:
    explicit dvm_node_collection_t(DVMNode* owner) : owner(owner) {}
    void visit(DVMNode* node, uint32_t portId) override;
    const std::string& getName() const override { return owner->getName(); }
    void print(std::ostream& out, const std::string& prefix) const;

    DVMNode* owner;
    std::vector<uint32_t> currentPorts;
    bool complete = false;
    std::vector<DVMNodeRecord> records;
};

class DEVudMapper;

class MapperDVMNode : public DVMNode {
public:
    explicit MapperDVMNode(DEVudMapper& mapper) : mapper(mapper) {}
    DVMPortHandle* getPortHandle(uint32_t portId) override;
    void registerWithDownstreamVisitor(DVM::DownstreamVisitor* visitor, uint32_t portId) override {
        visitor->visit(this, portId);
    }
    void registerWithUpstreamVisitor(DVM::UpstreamVisitor* visitor, uint32_t portId) override {
        visitor->visit(this, portId);
    }
    const std::string& getName() const override;
    void reset() override;
    void print(std::ostream& out, const std::string& prefix) override;
    DVM::error_response_t handleDVMMessageFromDownstream(DVMNode* sender, uint32_t portId,
                                                         DVM::Message* message) override;
    DVM::error_response_t handleDVMMessageFromUpstream(DVMNode* sender, uint32_t portId,
                                                       DVM::Message* message) override;
    bool getDVMNodesCanSendTo(std::vector<DVMNodeRecord>& up, std::vector<DVMNodeRecord>& down) const;

    dvm_node_collection_t upstreamNodes{this};
    dvm_node_collection_t downstreamNodes{this};

private:
    DEVudMapper& mapper;
    mutable std::string name;
    std::vector<std::unique_ptr<DVMPortHandle>> handles;
};

} // namespace pv
