#pragma once

#include "framework/component/ConnectorBase.h"

#include <cstdint>
#include <list>

namespace zt {

// Links master and slave ends and gathers, through chains of links, every implementation
// a call reaches. Role 0 (master behaviour) gathers against the direction of connection,
// role 1 (slave behaviour) along it.
class DirectedConnectorBase : public virtual ConnectorBase, public InvokeBase {
public:
    explicit DirectedConnectorBase(int32_t role);
    ~DirectedConnectorBase() override;

    int32_t role() const { return role_; }
    bool isLocal() const { return local_; }
    void setLocal(bool local);
    // A relay stands for everything behind it: connectors that gather through it see only its
    // own bindings (its forwarding entry among them).
    void setRelay(bool relay) { relay_ = relay; }
    bool isRelay() const { return relay_; }

    bool connectPeer(Connectable& peer) override;
    bool connectPeerWithAdaptor(Connectable& peer, ConnectionState* state) override;
    bool isCompatibleWith(const Connectable& peer) const override;
    bool disconnectPeer(Connectable& peer) override;
    void disconnectAll() override;
    void dump() const override;

    DirectedConnectorBase* asDirectedConnector() override { return this; }
    const DirectedConnectorBase* asDirectedConnector() const override { return this; }

    BehaviourList* getActiveBehaviours() override;
    void addBehaviour(const BehaviourBinding& binding) override;
    void removeBehaviour(const BehaviourBinding& binding) override;
    void addCallIdBehaviour(const BehaviourBinding& binding) override;
    void removeCallIdBehaviour(const BehaviourBinding& binding) override;

    void invalidateBehaviourCaches();

    size_t slaveCount() const { return slaves_.size(); }
    size_t masterCount() const { return masters_.size(); }

private:
    // Each link has one entry in the first connector's slaves and one in the second's masters;
    // each entry knows its mate, so either side removes both in constant time.
    struct LinkEntry {
        DirectedConnectorBase* other;
        std::list<LinkEntry>::iterator mate;
    };

    void editPrecall(std::vector<BehaviourBinding>& list, const BehaviourBinding& binding, bool add);
    void unlink(std::list<LinkEntry>::iterator slaveEntry);
    void invalidateGatherer(DirectedConnectorBase& peer);
    static void dumpLinks(const std::list<LinkEntry>& links, const char* what);

    std::list<LinkEntry> slaves_;
    std::list<LinkEntry> masters_;
    int32_t role_;
    bool local_ = false;
    bool relay_ = false;
    bool resolved_ = true;
    bool resolving_ = false;
    BehaviourList precall_;
    BehaviourList gathered_;
};

} // namespace zt
