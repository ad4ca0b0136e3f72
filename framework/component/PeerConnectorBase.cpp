#include "framework/component/PeerConnectorBase.h"

#include <algorithm>
#include <iostream>

namespace zt {

PeerConnectorBase::PeerConnectorBase() : InvokeBase(this) {}

// The typed connector disconnects everything while its overrides still run; by now no peer
// or group refers to this connector.
PeerConnectorBase::~PeerConnectorBase() = default;

bool PeerConnectorBase::connectPeer(Connectable& peer) { return connectPeerWithAdaptor(peer, nullptr); }

bool PeerConnectorBase::connectPeerWithAdaptor(Connectable& peer, ConnectionState* state) {
    PeerConnectorBase* other = peer.asPeerConnector();
    if (!other)
        return false;
    bool compatible = isCompatibleWith(peer);
    ConnectionAdaptor* adaptor = chooseAdaptor(other, *this, state);
    int decision = adaptor ? adaptor->decidePeerConnection(state, *this, peer, compatible)
                           : defaultDecision(compatible);
    if (decision != kConnectLink)
        return decision == kConnectHandled;
    linkTo(*other);
    other->linkTo(*this);
    return true;
}

bool PeerConnectorBase::isCompatibleWith(const Connectable& peer) const {
    return peer.asPeerConnector() && typeid(peer) == typeid(*this);
}

void PeerConnectorBase::linkTo(PeerConnectorBase& other) {
    forgetGroup();
    peers_.push_back(&other);
}

void PeerConnectorBase::unlinkFrom(PeerConnectorBase& other) {
    forgetGroup();
    peers_.erase(std::remove(peers_.begin(), peers_.end(), &other), peers_.end());
}

// Any change discards the whole group; the next call forms a new one.
void PeerConnectorBase::forgetGroup() {
    if (group_)
        dissolve(group_);
    else
        invalidateCallTarget();
}

void PeerConnectorBase::dissolve(PeerGroup* group) {
    std::vector<PeerConnectorBase*> members;
    members.swap(group->members);
    group->resolved = false;
    for (PeerConnectorBase* member : members) {
        member->group_ = nullptr;
        member->invalidateCallTarget();
    }
    delete group;
}

bool PeerConnectorBase::disconnectPeer(Connectable& peer) {
    PeerConnectorBase* other = peer.asPeerConnector();
    if (!other)
        return false;
    if (adaptor() && adaptor()->decidePeerDisconnection(nullptr, *this, peer))
        return true;
    unlinkFrom(*other);
    other->unlinkFrom(*this);
    return true;
}

void PeerConnectorBase::disconnectAll() {
    forgetGroup();
    std::vector<PeerConnectorBase*> former;
    former.swap(peers_);
    for (PeerConnectorBase* peer : former) {
        if (peer != this)
            peer->unlinkFrom(*this);
    }
}

void PeerConnectorBase::join(PeerGroup* group) {
    if (group_ == group)
        return;
    group->members.push_back(this);
    group->resolved = false;
    group_ = group;
    for (PeerConnectorBase* peer : peers_)
        peer->join(group);
}

BehaviourList* PeerConnectorBase::getActiveBehaviours() {
    if (!group_)
        join(new PeerGroup);
    if (!group_->resolved) {
        group_->behaviours.clear();
        for (PeerConnectorBase* member : group_->members)
            group_->behaviours.append(member->localBindings());
        group_->resolved = true;
    }
    return &group_->behaviours;
}

void PeerConnectorBase::addBehaviour(const BehaviourBinding&) { forgetGroup(); }
void PeerConnectorBase::removeBehaviour(const BehaviourBinding&) { forgetGroup(); }
void PeerConnectorBase::addCallIdBehaviour(const BehaviourBinding&) { forgetGroup(); }
void PeerConnectorBase::removeCallIdBehaviour(const BehaviourBinding&) { forgetGroup(); }

void PeerConnectorBase::dump() const {
    std::cout << "PeerConnector: " << getHierarchicalName() << "(" << static_cast<const void*>(this)
              << "), connected to " << peers_.size() << " peers";
    if (peers_.empty()) {
        std::cout << "\n";
    } else {
        std::cout << ": \n";
        for (const PeerConnectorBase* peer : peers_)
            std::cout << "    " << peer->getHierarchicalName() << "\n";
    }
    if (group_) {
        std::cout << "  Peer Group @" << static_cast<const void*>(group_) << "\n";
        for (const PeerConnectorBase* member : group_->members)
            std::cout << "    " << member->getHierarchicalName() << "\n";
    }
    if (active_)
        std::cout << "  Active behaviour list: " << static_cast<const void*>(active_) << " (" << active_->normal.size()
                  << " normal behaviours and " << active_->callId.size() << " call id behaviours)";
    else
        std::cout << "  NULL active behaviour list";
    std::cout << "\n  " << bindings_.normal.size() << " normal local bindings";
    std::cout << "\n  " << bindings_.callId.size() << " call id local bindings";
    std::cout << "\n  " << defaults_.normal.size() << " default bindings\n";
}

} // namespace zt
