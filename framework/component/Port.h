#pragma once

#include "framework/component/Connectable.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zt {

class Port;
using PortMap = std::map<std::string, Port*>;

// A named set of behaviours, each a connector under its behaviour name, with a protocol id.
// Two ports connect by pairing their behaviours by name; the port connectTo is called on is the
// master end of every link.
class Port : public Connectable, public InvokeBase {
public:
    struct Behaviour {
        std::string name;
        Connectable* connector;
    };

    Port();
    // A port class sets its protocol id before its behaviours are added.
    explicit Port(const char* protocolId);
    ~Port() override;

    void addConnector(const std::string& behaviour, Connectable* connector);
    const std::vector<Behaviour>& behaviours() const { return behaviours_; }
    // The first behaviour of that name, or null.
    Connectable* findBehaviour(const std::string& behaviour) const;

    // Takes the id only when it has the form "Ns::Other.Name".
    bool setProtocolID(const std::string& id);
    static bool isValidProtocolID(const std::string& id);

    bool connectTo(Port& peer, ConnectionState* state);
    bool connect(Port& peer) { return connectTo(peer, nullptr); }
    bool disconnectFrom(Port& peer);

    bool connectPeer(Connectable& peer) override;
    bool connectPeerWithAdaptor(Connectable& peer, ConnectionState* state) override;
    // The connection state, if any, comes from the factory's make(this port, peer).
    bool connectPeerWithFactory(Connectable& peer, AdaptorFactory* factory);
    bool isCompatibleWith(const Connectable& peer) const override;
    bool disconnectPeer(Connectable& peer) override;
    void disconnectAll() override;
    void dump() const override;

    Port* asPort() override { return this; }
    const Port* asPort() const override { return this; }

    std::unique_ptr<Connectable> clone() const override;
    void bindInvocationHook() override {}
    void unbindInvocationHook() override {}

private:
    [[noreturn]] void reportFailedConnection(const std::string& behaviour, const Connectable& from,
                                             const Connectable& to) const;

    std::vector<Behaviour> behaviours_;
    std::vector<std::unique_ptr<Connectable>> owned_;
};

// What failed port lookups return: refuses every connection.
class NullPort : public Port {
public:
    bool connectPeer(Connectable&) override { return false; }
    bool connectPeerWithAdaptor(Connectable&, ConnectionState*) override { return false; }
    bool isCompatibleWith(const Connectable&) const override { return false; }
};

// The one null port of the process.
NullPort& nullPort();

} // namespace zt
