#pragma once
// The bus topology, discovered once per process by walking from every bus master: which nodes
// reach which over which links and ranges. Several simulation libraries of one process share
// the graph through the process object table.

#include "framework/devud/BusPorts.h"
#include "framework/devud/Channel.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace pv {

class BusNode;

struct BusEdge {
    BusNode* master = nullptr;
    BusNode* slave = nullptr; // null until claimed
    bool snoopable = false;
    uint64_t rangeBase = 0;
    uint64_t rangeEnd = ~uint64_t(0);
    uint64_t remapBase = 0;
};

class BusNode {
public:
    enum Kind : int { kPlain = 0, kMaster = 1, kDecoder = 3, kMapper = 4, kSlave = 5, kCache = 6 };

    // Listeners of discovery requests; registration lasts as long as the object.
    class Handler {
    public:
        Handler();
        virtual ~Handler();
        virtual bool handleDiscoveryRequest(int code, const char* text) = 0;
    };

    BusNode();
    virtual ~BusNode();
    virtual int getNodeType() const { return kPlain; }
    virtual int reserved() const { return 2; }
    virtual bool initiatesTransactions() const { return false; }
    virtual void printDetails(std::ostream&) const {}

    // True when a discovery walk is in progress: the access is a probe and this node claims it.
    bool claimDiscovery();
    // One step of the walk out of port; the edge, or null when nothing was recorded here.
    BusEdge* discover(Bus& port, const std::string& componentName);
    // Keeps a name once set; a named node counts as discovered.
    void setName(const std::string& text, bool cutLastComponent);
    const std::string& getName() const { return name_; }

    size_t getUpstreamEdgeCount() const;
    BusEdge* getUpstreamEdge(size_t index) const;
    size_t getDownstreamEdgeCount() const;
    BusNode* getDownstreamSlave(size_t index) const;

private:
    friend class BusMapSingleton;
    struct Record {
        std::vector<BusEdge*> downstreamEdges;
        std::vector<BusEdge*> upstreamEdges;
        int32_t depth = 0;
        bool loopReported = false;
    };
    std::unique_ptr<Record> record_;
    std::string name_;
};

class MasterBusNode : public BusNode {
public:
    int getNodeType() const override { return kMaster; }
    bool initiatesTransactions() const override { return true; }
};

class DecoderBusNode : public BusNode {
public:
    int getNodeType() const override { return kDecoder; }
    void printDetails(std::ostream& out) const override;
    uint32_t ports = 0;
};

class MapperBusNode : public BusNode {
public:
    int getNodeType() const override { return kMapper; }
};

class SlaveBusNode : public BusNode {
public:
    int getNodeType() const override { return kSlave; }
    void printDetails(std::ostream& out) const override;
    uint64_t size = 0;
};

class CacheBusNode : public BusNode {
public:
    int getNodeType() const override { return kCache; }
    bool initiatesTransactions() const override { return true; }
    void printDetails(std::ostream& out) const override;
    bool enabled = false;
    uint32_t sets = 0, ways = 0, bytesPerLine = 0;
};

class BusMapSingleton {
public:
    enum Request : int {
        kDiscover = 0,
        kDiscoveryFinished = 1,
        kGraphReady = 2,
        kExit = 3,
        kError = 4,
        kWarning = 5,
        kRunDiscovery = 6,
        kRunDiscoveryOnce = 7,
    };

    class Handler : public BusNode::Handler {};

    // The process-wide bus map, created on first use.
    static BusMapSingleton& instance();

    void report(int code, const char* text);
    size_t getNodeCount() const { return nodes.size(); }
    BusNode* getNode(size_t index) const { return nodes[index]; }

    std::vector<BusNode*> nodes;
    std::vector<std::unique_ptr<BusEdge>> edges;
    std::vector<std::unique_ptr<BusNode>> placeholderNodes;
    std::vector<BusEdge*> stack;
    bool pending = false;
    std::vector<BusNode::Handler*> handlers;
    int32_t discoveryRun = 0;
    std::set<int> suppressedKinds;

private:
    friend class BusNode;
    void unlinkNode(BusNode* node);
    void postProcess();
};

} // namespace pv
