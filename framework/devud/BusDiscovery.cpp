#include "framework/devud/BusDiscovery.h"

#include "framework/component/ProcessObjectTable.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <typeinfo>

namespace pv {
namespace {

template <class T>
void eraseFirst(std::vector<T>& v, const T& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end())
        v.erase(it);
}

void printHex(std::ostream& out, uint64_t v) {
    const auto flags = out.flags();
    const auto fill = out.fill();
    out << "0x" << std::hex << std::setw(16) << std::setfill('0') << v;
    out.flags(flags);
    out.fill(fill);
}

} // namespace

BusMapSingleton& BusMapSingleton::instance() {
    static BusMapSingleton* slot = nullptr;
    if (!slot) {
        const std::string name = typeid(BusMapSingleton).name();
        slot = static_cast<BusMapSingleton*>(lookupProcessObject(name, true));
        if (!slot) {
            slot = new BusMapSingleton();
            registerProcessObject(name, slot);
        }
    }
    return *slot;
}

BusNode::Handler::Handler() { BusMapSingleton::instance().handlers.push_back(this); }
BusNode::Handler::~Handler() { eraseFirst(BusMapSingleton::instance().handlers, this); }

BusNode::BusNode() : record_(std::make_unique<Record>()) { BusMapSingleton::instance().nodes.push_back(this); }

BusNode::~BusNode() { BusMapSingleton::instance().unlinkNode(this); }

void BusMapSingleton::unlinkNode(BusNode* node) {
    for (auto& edge : edges) {
        if (edge->slave == node) {
            eraseFirst(node->record_->upstreamEdges, edge.get());
            edge->slave = nullptr;
            if (edge->master)
                eraseFirst(edge->master->record_->downstreamEdges, edge.get());
        }
        if (edge->master == node) {
            eraseFirst(node->record_->downstreamEdges, edge.get());
            edge->master = nullptr;
            if (edge->slave)
                eraseFirst(edge->slave->record_->upstreamEdges, edge.get());
        }
    }
    eraseFirst(nodes, node);
}

bool BusNode::claimDiscovery() {
    BusMapSingleton& map = BusMapSingleton::instance();
    if (map.stack.empty())
        return false;
    BusEdge* edge = map.stack.back();
    if (map.pending) {
        edge->slave = this;
        map.pending = false;
        return true;
    }
    std::string text = "BusDiscovery: Illegal bus fan out detected";
    if (edge->master && !edge->master->name_.empty())
        text += " master=" + edge->master->name_;
    if (edge->slave && !edge->slave->name_.empty())
        text += " slave=" + edge->slave->name_;
    if (!name_.empty())
        text += " node=" + name_;
    text += "\n";
    map.report(BusMapSingleton::kWarning, text.c_str());
    return true;
}

BusEdge* BusNode::discover(Bus& port, const std::string& componentName) {
    BusMapSingleton& map = BusMapSingleton::instance();
    if (!name_.empty())
        return nullptr;
    if (record_->depth++ == 0) {
        map.edges.push_back(std::make_unique<BusEdge>());
        BusEdge* edge = map.edges.back().get();
        edge->master = this;
        edge->snoopable = port.aceSnoopRequest.isBound();
        map.stack.push_back(edge);
        map.pending = port.doReadAccess.isBound();
        if (map.pending) {
            // A probe: zero beats, no data, no grant wanted.
            auto* channel = new Channel<AccessRead>();
            channel->reopen(TransactionAttributes(), nullptr);
            TransactionPayload payload;
            payload.beat_count = 0;
            {
                DownstreamRequest<AccessRead> request(channel, 0, &payload);
                port.doReadAccess(&request);
            }
            channel->release();
        }
    } else if (!record_->loopReported) {
        record_->loopReported = true;
        std::string text = "Bus loop detected";
        if (!componentName.empty())
            text += " near component '" + componentName + "'";
        text += "\n";
        map.report(BusMapSingleton::kWarning, text.c_str());
    }
    if (!name_.empty() || --record_->depth != 0)
        return nullptr;
    BusEdge* edge = map.stack.back();
    map.stack.pop_back();
    if (map.pending) {
        map.placeholderNodes.push_back(std::make_unique<BusNode>());
        edge->slave = map.placeholderNodes.back().get();
    }
    map.pending = false;
    auto& down = record_->downstreamEdges;
    const bool toSameSlave =
        std::any_of(down.begin(), down.end(), [&](BusEdge* e) { return e->slave == edge->slave; });
    if (edge->master != edge->slave && !toSameSlave)
        down.push_back(edge);
    if (edge->slave) {
        auto& up = edge->slave->record_->upstreamEdges;
        if (std::none_of(up.begin(), up.end(), [&](BusEdge* e) { return e->master == edge->master; }))
            up.push_back(edge);
    }
    return edge;
}

void BusNode::setName(const std::string& text, bool cutLastComponent) {
    if (!name_.empty() || record_->depth != 0)
        return;
    const size_t dot = cutLastComponent ? text.rfind('.') : std::string::npos;
    name_ = dot == std::string::npos ? text : text.substr(0, dot);
}

size_t BusNode::getUpstreamEdgeCount() const { return record_->upstreamEdges.size(); }
BusEdge* BusNode::getUpstreamEdge(size_t index) const { return record_->upstreamEdges.at(index); }
size_t BusNode::getDownstreamEdgeCount() const { return record_->downstreamEdges.size(); }
BusNode* BusNode::getDownstreamSlave(size_t index) const { return record_->downstreamEdges.at(index)->slave; }

void DecoderBusNode::printDetails(std::ostream& out) const { out << "ports = " << ports; }

void SlaveBusNode::printDetails(std::ostream& out) const {
    out << "size = ";
    printHex(out, size);
    const auto printRange = [&](const BusEdge* e) {
        out << "Range = [";
        printHex(out, e->rangeBase);
        out << ", ";
        printHex(out, e->rangeEnd);
        out << "]";
    };
    if (getUpstreamEdgeCount() == 1) {
        out << "\n";
        printRange(getUpstreamEdge(0));
        return;
    }
    for (size_t i = 0; i < getUpstreamEdgeCount(); ++i) {
        out << "\nLink-" << i << ": ";
        printRange(getUpstreamEdge(i));
    }
}

void CacheBusNode::printDetails(std::ostream& out) const {
    out << "SxWxB = " << sets << "x" << ways << "x" << bytesPerLine << " " << " (" << (enabled ? "ON" : "OFF") << ")";
}

void BusMapSingleton::report(int code, const char* text) {
    if (suppressedKinds.count(code)) {
        if (code != kExit)
            return;
        code = kWarning;
        text = "Simulation exit has been requested, but has been denied\n";
    }
    const bool firstTakes = code == kExit || code == kError || code == kWarning;
    bool handled = false;
    // Handlers may come and go while they are called.
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i]->handleDiscoveryRequest(code, text)) {
            handled = true;
            if (firstTakes)
                break;
        }
    }
    switch (code) {
    case kDiscoveryFinished: postProcess(); return;
    case kError:
    case kWarning:
        if (!handled)
            std::fprintf(stderr, code == kError ? "ERROR: %s" : "WARNING: %s", text ? text : "");
        return;
    case kRunDiscovery:
        report(kDiscover, nullptr);
        report(kDiscoveryFinished, nullptr);
        report(kGraphReady, nullptr);
        return;
    case kRunDiscoveryOnce:
        if (discoveryRun)
            return;
        discoveryRun = 1;
        report(kRunDiscovery, nullptr);
        return;
    default: return;
    }
}

void BusMapSingleton::postProcess() {
    const auto linked = [](BusNode* n) {
        for (BusEdge* e : n->record_->downstreamEdges)
            if (e->master && e->slave)
                return true;
        for (BusEdge* e : n->record_->upstreamEdges)
            if (e->master && e->slave)
                return true;
        return false;
    };
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [&](BusNode* n) { return !linked(n); }), nodes.end());
    for (int kind : {6, 7}) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            BusNode* keep = nodes[i];
            if (keep->getNodeType() != kind)
                continue;
            for (size_t j = i + 1; j < nodes.size();) {
                BusNode* other = nodes[j];
                if (other->getNodeType() != kind || other->name_ != keep->name_) {
                    ++j;
                    continue;
                }
                for (BusEdge* e : other->record_->downstreamEdges) {
                    e->master = keep;
                    keep->record_->downstreamEdges.push_back(e);
                }
                for (BusEdge* e : other->record_->upstreamEdges) {
                    e->slave = keep;
                    keep->record_->upstreamEdges.push_back(e);
                }
                other->record_->downstreamEdges.clear();
                other->record_->upstreamEdges.clear();
                nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }
}

} // namespace pv
