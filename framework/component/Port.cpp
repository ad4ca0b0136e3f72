#include "framework/component/Port.h"

#include "framework/component/ProcessObjectTable.h"

#include <cctype>
#include <cstdlib>
#include <iostream>

namespace zt {

Port::Port() : InvokeBase(this) { setName("(unpublished port)"); }

Port::Port(const char* protocolId) : Port() { setProtocolID(protocolId); }

Port::~Port() = default;

void Port::addConnector(const std::string& behaviour, Connectable* connector) {
    behaviours_.push_back({behaviour, connector});
    connector->setName(behaviour);
    connector->setParent(this);
}

Connectable* Port::findBehaviour(const std::string& behaviour) const {
    for (const Behaviour& entry : behaviours_) {
        if (entry.name == behaviour)
            return entry.connector;
    }
    return nullptr;
}

namespace {

// An identifier at `pos`: a letter or "_", then letters, digits and "_".
bool scanIdentifier(const std::string& text, size_t& pos) {
    auto isStart = [](unsigned char c) { return std::isalpha(c) || c == '_'; };
    if (pos >= text.size() || !isStart(text[pos]))
        return false;
    ++pos;
    while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
        ++pos;
    return true;
}

} // namespace

bool Port::isValidProtocolID(const std::string& id) {
    size_t pos = 0;
    if (!scanIdentifier(id, pos))
        return false;
    while (id.compare(pos, 2, "::") == 0) {
        pos += 2;
        if (!scanIdentifier(id, pos))
            return false;
    }
    if (pos >= id.size() || id[pos] != '.')
        return false;
    ++pos;
    return scanIdentifier(id, pos) && pos == id.size();
}

bool Port::setProtocolID(const std::string& id) {
    if (!isValidProtocolID(id))
        return false;
    protocolId_ = id;
    return true;
}

bool Port::connectTo(Port& peer, ConnectionState* state) {
    if (ConnectionAdaptor* adaptor = chooseAdaptor(&peer, *this, state)) {
        int decision = adaptor->decidePortConnection(state, *this, peer);
        if (decision == kConnectHandled)
            return true;
        if (decision == kConnectIncompatible)
            return false;
    }
    for (const Behaviour& entry : behaviours_) {
        // One side may offer behaviours the other lacks.
        Connectable* peerConnector = peer.findBehaviour(entry.name);
        if (peerConnector && !entry.connector->connectPeerWithAdaptor(*peerConnector, state))
            reportFailedConnection(entry.name, *entry.connector, *peerConnector);
    }
    return true;
}

// A platform with a miswired protocol cannot run: report both ends and stop.
void Port::reportFailedConnection(const std::string& behaviour, const Connectable& from, const Connectable& to) const {
    std::cout << "Connecting '" << behaviour << "' from " << from.getHierarchicalName() << " to "
              << to.getHierarchicalName() << " : FAILED\n"
              << "\n*** ERROR: incompatible '" << behaviour << "' behavior in port protocols.\n"
              << "  Cannot connect the following two behaviors:\n"
              << "    Source: \"" << from.getHierarchicalName() << "\" (" << from.getTypeName() << ")\n"
              << "    Target: \"" << to.getHierarchicalName() << "\" (" << to.getTypeName() << ")\n"
              << "\n----- detailed dumps of failing connectors -----\n";
    from.dump();
    to.dump();
    std::cout << "----- end detailed dumps of failing connectors -----\n\n";
    std::cout.flush();
    std::exit(1);
}

bool Port::connectPeer(Connectable& peer) {
    Port* other = peer.asPort();
    return other && connectTo(*other, nullptr);
}

bool Port::connectPeerWithAdaptor(Connectable& peer, ConnectionState* state) {
    Port* other = peer.asPort();
    return other && connectTo(*other, state);
}

bool Port::connectPeerWithFactory(Connectable& peer, AdaptorFactory* factory) {
    Port* other = peer.asPort();
    if (!other)
        return false;
    std::shared_ptr<ConnectionState> state = factory ? factory->make(*this, *other) : nullptr;
    return connectTo(*other, state.get());
}

bool Port::isCompatibleWith(const Connectable& peer) const {
    const Port* other = peer.asPort();
    if (!other)
        return false;
    for (const Behaviour& entry : behaviours_) {
        Connectable* peerConnector = other->findBehaviour(entry.name);
        if (!peerConnector || !entry.connector->isCompatibleWith(*peerConnector))
            return false;
    }
    return true;
}

bool Port::disconnectPeer(Connectable& peer) {
    Port* other = peer.asPort();
    return other && disconnectFrom(*other);
}

bool Port::disconnectFrom(Port& peer) {
    if (adaptor() && adaptor()->decidePortDisconnection(nullptr, *this, peer))
        return true;
    for (const Behaviour& entry : behaviours_) {
        if (Connectable* peerConnector = peer.findBehaviour(entry.name))
            entry.connector->disconnectPeer(*peerConnector);
    }
    return true;
}

void Port::disconnectAll() {
    if (adaptor())
        adaptor()->allLinksRemoved(*this);
    for (const Behaviour& entry : behaviours_)
        entry.connector->disconnectAll();
}

void Port::dump() const {
    std::cout << "<<< Port: " << getHierarchicalName() << "\n";
    for (const Behaviour& entry : behaviours_)
        entry.connector->dump();
    std::cout << "ProtocolID : " << protocolId_ << "\n";
    std::cout << ">>> Port: " << getHierarchicalName() << "\n";
}

std::unique_ptr<Connectable> Port::clone() const {
    auto copy = std::make_unique<Port>();
    for (const Behaviour& entry : behaviours_) {
        copy->owned_.push_back(entry.connector->clone());
        copy->addConnector(entry.name, copy->owned_.back().get());
    }
    copy->protocolId_ = protocolId_;
    return copy;
}

// Several simulation libraries in one process share one null port through the process object
// table, keyed by the readable name of its class.
NullPort& nullPort() {
    static NullPort* port = [] {
        const std::string name = readableTypeName(typeid(NullPort));
        if (void* shared = lookupProcessObject(name, true))
            return static_cast<NullPort*>(shared);
        auto* created = new NullPort;
        registerProcessObject(name, created);
        return created;
    }();
    return *port;
}

} // namespace zt
