#include "framework/component/DirectedConnectorBase.h"

#include <algorithm>
#include <iostream>

namespace zt {

DirectedConnectorBase::DirectedConnectorBase(int32_t role) : InvokeBase(this), role_(role) {}

// Links are removed by the typed connector's destructor while its overrides still run; what
// is left here only happens for a connector that never got that far.
DirectedConnectorBase::~DirectedConnectorBase() {
    while (!slaves_.empty())
        unlink(slaves_.begin());
    while (!masters_.empty())
        masters_.front().other->unlink(masters_.front().mate);
}

void DirectedConnectorBase::setLocal(bool local) {
    local_ = local;
    invalidateBehaviourCaches();
    if (adaptor())
        adaptor()->localChanged(*this, local);
}

bool DirectedConnectorBase::connectPeer(Connectable& peer) { return connectPeerWithAdaptor(peer, nullptr); }

bool DirectedConnectorBase::connectPeerWithAdaptor(Connectable& peer, ConnectionState* state) {
    DirectedConnectorBase* other = peer.asDirectedConnector();
    if (!other)
        return false;
    bool compatible = isCompatibleWith(peer);
    ConnectionAdaptor* adaptor = chooseAdaptor(other, *this, state);
    int decision = adaptor ? adaptor->decideDirectedConnection(state, *this, peer, compatible)
                           : defaultDecision(compatible);
    if (decision != kConnectLink)
        return decision == kConnectHandled;
    slaves_.push_back(LinkEntry{other, {}});
    other->masters_.push_back(LinkEntry{this, std::prev(slaves_.end())});
    slaves_.back().mate = std::prev(other->masters_.end());
    invalidateGatherer(*other);
    return true;
}

bool DirectedConnectorBase::isCompatibleWith(const Connectable& peer) const {
    const DirectedConnectorBase* other = peer.asDirectedConnector();
    return other && typeid(peer) == typeid(*this) && other->role_ == role_;
}

bool DirectedConnectorBase::disconnectPeer(Connectable& peer) {
    DirectedConnectorBase* other = peer.asDirectedConnector();
    if (!other)
        return false;
    if (adaptor() && adaptor()->decideDirectedDisconnection(nullptr, *this, peer))
        return true;
    for (auto it = slaves_.begin(); it != slaves_.end();) {
        auto next = std::next(it);
        if (it->other == other)
            unlink(it);
        it = next;
    }
    invalidateGatherer(*other);
    return true;
}

void DirectedConnectorBase::unlink(std::list<LinkEntry>::iterator slaveEntry) {
    slaveEntry->other->masters_.erase(slaveEntry->mate);
    slaves_.erase(slaveEntry);
}

// Of the two ends of a link, the one that gathers through it must forget its cache.
void DirectedConnectorBase::invalidateGatherer(DirectedConnectorBase& peer) {
    DirectedConnectorBase& gatherer = role_ != 0 ? *this : peer;
    if (!gatherer.local_)
        gatherer.invalidateBehaviourCaches();
}

void DirectedConnectorBase::disconnectAll() {
    if (adaptor())
        adaptor()->allLinksRemoved(*this);
    while (!masters_.empty()) {
        DirectedConnectorBase* master = masters_.front().other;
        master->unlink(masters_.front().mate);
        if (role_ == 1 && !master->local_)
            master->invalidateBehaviourCaches();
    }
    while (!slaves_.empty()) {
        DirectedConnectorBase* slave = slaves_.front().other;
        unlink(slaves_.begin());
        if (role_ == 0 && !slave->local_)
            slave->invalidateBehaviourCaches();
    }
    if (!local_)
        invalidateBehaviourCaches();
}

BehaviourList* DirectedConnectorBase::getActiveBehaviours() {
    if (resolved_)
        return &gathered_;
    gathered_.clear();
    gathered_.append(precall_);
    // A cycle of links would otherwise recurse without end; the back edge adds nothing.
    resolving_ = true;
    if (!local_) {
        const std::list<LinkEntry>& feeders = role_ == 1 ? slaves_ : masters_;
        for (const LinkEntry& link : feeders) {
            if (link.other->resolving_)
                continue;
            // Resolving the relay too keeps later changes behind it invalidating this cache.
            const BehaviourList* behind = link.other->getActiveBehaviours();
            gathered_.append(link.other->relay_ ? link.other->precall_ : *behind);
        }
    }
    resolving_ = false;
    resolved_ = true;
    return &gathered_;
}

void DirectedConnectorBase::invalidateBehaviourCaches() {
    if (!resolved_)
        return;
    resolved_ = false;
    const std::list<LinkEntry>& dependants = role_ != 0 ? masters_ : slaves_;
    for (const LinkEntry& link : dependants) {
        if (!link.other->local_)
            link.other->invalidateBehaviourCaches();
    }
    invalidateCallTarget();
}

void DirectedConnectorBase::editPrecall(std::vector<BehaviourBinding>& list, const BehaviourBinding& binding,
                                        bool add) {
    if (add)
        list.push_back(binding);
    else
        removeFirstBinding(list, binding);
    invalidateBehaviourCaches();
}

void DirectedConnectorBase::addBehaviour(const BehaviourBinding& b) { editPrecall(precall_.normal, b, true); }
void DirectedConnectorBase::removeBehaviour(const BehaviourBinding& b) { editPrecall(precall_.normal, b, false); }
void DirectedConnectorBase::addCallIdBehaviour(const BehaviourBinding& b) { editPrecall(precall_.callId, b, true); }
void DirectedConnectorBase::removeCallIdBehaviour(const BehaviourBinding& b) { editPrecall(precall_.callId, b, false); }

void DirectedConnectorBase::dumpLinks(const std::list<LinkEntry>& links, const char* what) {
    std::cout << links.size() << what;
    if (links.empty()) {
        std::cout << "\n";
        return;
    }
    std::cout << ": \n";
    for (const LinkEntry& link : links)
        std::cout << "    " << link.other->getHierarchicalName() << "\n";
}

void DirectedConnectorBase::dump() const {
    std::cout << (role_ == 0 ? "MasterConnector: " : "SlaveConnector:  ") << getHierarchicalName() << "("
              << static_cast<const void*>(this) << "), " << (local_ ? "local" : "not local") << ", connected to ";
    dumpLinks(slaves_, " slaves");
    std::cout << "  connected from ";
    dumpLinks(masters_, " masters");
    std::cout << "Active behaviour list @" << static_cast<const void*>(active_) << ": ";
    if (active_)
        std::cout << active_->normal.size() << " normal behaviours\n"
                  << active_->callId.size() << " call id behaviours\n";
    else
        std::cout << "0 behaviours\n";
    std::cout << precall_.normal.size() << " normal precall bindings\n";
}

} // namespace zt
