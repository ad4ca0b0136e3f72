#pragma once

#include "framework/component/Node.h"

#include <memory>
#include <string>

namespace zt {

class Connectable;
class Port;
class PeerConnectorBase;
class DirectedConnectorBase;

// One step of an invocation chain: function is called as function(target, frame).
struct InvocationLink {
    void* target = nullptr;
    void (*function)() = nullptr;
};

// Ordered links that take over calls made through a connector's invocation hook.
class InvocationChain {
public:
    virtual ~InvocationChain() = default;
    // The link after `previous` (the first one for null), or null when there is none.
    virtual const InvocationLink* next(const InvocationLink* previous) = 0;
};

struct InvocationState {
    std::shared_ptr<InvocationChain> chain;
    bool present = false;
    void* value = nullptr;
};

class ConnectionState;

// Answers of the connect decisions of a connection adaptor.
enum ConnectDecision : int { kConnectLink = 0, kConnectRefuse = 1, kConnectHandled = 2, kConnectIncompatible = 3 };

// Lets a port or connector take over its own connections; the framework attaches none itself.
class ConnectionAdaptor {
public:
    virtual ~ConnectionAdaptor() = default;
    virtual int decideDirectedConnection(ConnectionState* state, DirectedConnectorBase& owner,
                                         Connectable& peer, bool compatible) = 0;
    virtual int decidePeerConnection(ConnectionState* state, PeerConnectorBase& owner, Connectable& peer,
                                     bool compatible) = 0;
    virtual int decidePortConnection(ConnectionState* state, Port& owner, Port& peer) = 0;
    virtual bool decideDirectedDisconnection(ConnectionState* state, DirectedConnectorBase& owner,
                                             Connectable& peer) = 0;
    virtual bool decidePeerDisconnection(ConnectionState* state, PeerConnectorBase& owner, Connectable& peer) = 0;
    virtual bool decidePortDisconnection(ConnectionState* state, Port& owner, Port& peer) = 0;
    virtual void allLinksRemoved(Connectable& owner) = 0;
    virtual void localChanged(Connectable& owner, bool local) = 0;
    virtual void detach() = 0;
    virtual void makeInvocationState(Connectable& owner, InvocationState& state) = 0;
};

// Shared state of one connection attempt, made by the caller's adaptor factory.
class ConnectionState {
public:
    virtual ~ConnectionState() = default;
    ConnectionAdaptor* adaptor = nullptr;
};

class AdaptorFactory {
public:
    virtual ~AdaptorFactory() = default;
    virtual std::shared_ptr<ConnectionState> make(Connectable& owner, Connectable& peer) = 0;
};

// Hook state carried by every port and connector for connection adaptors.
class InvokeBase {
public:
    explicit InvokeBase(Connectable* owner) : owner_(owner), self_(this) {}
    InvokeBase(const InvokeBase&) = delete;
    InvokeBase& operator=(const InvokeBase&) = delete;
    ~InvokeBase();

    ConnectionAdaptor* adaptor() const { return adaptor_; }
    void setAdaptor(ConnectionAdaptor* adaptor) { adaptor_ = adaptor; }
    Connectable* owner() const { return owner_; }
    InvocationState& invocationState() { return invocation_; }

    // Picks the adaptor that decides a connection: the peer's, else ours, else the state's.
    static ConnectionAdaptor* chooseAdaptor(const InvokeBase* peer, const InvokeBase& self,
                                            const ConnectionState* state);
    // A connector link without an adaptor is decided by compatibility alone; any answer other
    // than kConnectLink ends the attempt, successfully only for kConnectHandled.
    static int defaultDecision(bool compatible) { return compatible ? kConnectLink : kConnectIncompatible; }

private:
    ConnectionAdaptor* adaptor_ = nullptr;
    Connectable* owner_;
    InvokeBase* self_;
    InvocationState invocation_;
};

// Base of everything that can be connected: ports and connectors.
class Connectable : public NodeImplWithBase<Node> {
public:
    std::string getTypeName() const override;

    const std::string& getProtocolID() const { return protocolId_; }

    virtual bool connectPeer(Connectable& peer) = 0;
    // Connects through an optional connection state made by the caller's adaptor factory.
    virtual bool connectPeerWithAdaptor(Connectable& peer, ConnectionState* state) = 0;
    virtual bool isCompatibleWith(const Connectable& peer) const = 0;
    virtual bool disconnectPeer(Connectable& peer) = 0;
    virtual void disconnectAll() = 0;
    virtual void dump() const = 0;

    virtual Port* asPort() { return nullptr; }
    virtual const Port* asPort() const { return nullptr; }
    virtual PeerConnectorBase* asPeerConnector() { return nullptr; }
    virtual const PeerConnectorBase* asPeerConnector() const { return nullptr; }
    virtual DirectedConnectorBase* asDirectedConnector() { return nullptr; }
    virtual const DirectedConnectorBase* asDirectedConnector() const { return nullptr; }

    // A new, unconnected object of the same class.
    virtual std::unique_ptr<Connectable> clone() const = 0;
    virtual void bindInvocationHook() = 0;
    virtual void unbindInvocationHook() = 0;

protected:
    std::string protocolId_;
};

} // namespace zt
