#pragma once

#include "framework/component/ConnectorBase.h"

#include <vector>

namespace zt {

class PeerConnectorBase;

// Every connector reachable through peer links, formed lazily on the first call after a change.
struct PeerGroup {
    std::vector<PeerConnectorBase*> members;
    BehaviourList behaviours;
    bool resolved = false;
};

// Makes every connected connector a peer: one call reaches the implementations of all of them.
class PeerConnectorBase : public virtual ConnectorBase, public InvokeBase {
public:
    PeerConnectorBase();
    ~PeerConnectorBase() override;

    bool connectPeer(Connectable& peer) override;
    bool connectPeerWithAdaptor(Connectable& peer, ConnectionState* state) override;
    bool isCompatibleWith(const Connectable& peer) const override;
    bool disconnectPeer(Connectable& peer) override;
    void disconnectAll() override;
    void dump() const override;

    PeerConnectorBase* asPeerConnector() override { return this; }
    const PeerConnectorBase* asPeerConnector() const override { return this; }

    BehaviourList* getActiveBehaviours() override;
    void addBehaviour(const BehaviourBinding& binding) override;
    void removeBehaviour(const BehaviourBinding& binding) override;
    void addCallIdBehaviour(const BehaviourBinding& binding) override;
    void removeCallIdBehaviour(const BehaviourBinding& binding) override;

    size_t peerCount() const { return peers_.size(); }

private:
    void join(PeerGroup* group);
    void forgetGroup();
    void linkTo(PeerConnectorBase& other);
    void unlinkFrom(PeerConnectorBase& other);
    static void dissolve(PeerGroup* group);

    std::vector<PeerConnectorBase*> peers_;
    PeerGroup* group_ = nullptr;
};

} // namespace zt
