#pragma once

#include "framework/component/ConcreteConnectorBase.h"
#include "framework/component/DirectedConnectorBase.h"
#include "framework/component/PeerConnectorBase.h"
#include "framework/component/Port.h"

#include <cstdint>
#include <memory>

namespace zt {

// One connector kind (directed or peer) over one call signature. Every connector of the
// system is an instance of this template; no class is written per signature.
template <class Signature, class Kind>
class TypedConnector;

template <class R, class... Args, class Kind>
class TypedConnector<R(Args...), Kind> : public ConcreteConnectorBase<R(Args...)>, public Kind {
    using Typed = ConcreteConnectorBase<R(Args...)>;

public:
    template <class... KindArgs>
    explicit TypedConnector(KindArgs... kindArgs) : Kind(kindArgs...) {}

    // Links go first, while this connector's overrides can still answer the peers.
    ~TypedConnector() override { this->disconnectAll(); }

    void bindInvocationHook() override { this->bindCallIdBehaviour(hookBinding()); }
    void unbindInvocationHook() override { this->unbindCallIdBehaviour(hookBinding()); }

    // Makes this connector a relay: connectors that reach it call its forwarding entry, which
    // calls every behaviour behind it, as when a composite's port stands for a child's port.
    void bindSelfAsCallIdBehaviour() {
        if constexpr (kDirected)
            this->setRelay(true);
        this->bindCallIdBehaviour(relayBinding());
    }
    void unbindSelfAsCallIdBehaviour() {
        if constexpr (kDirected)
            this->setRelay(false);
        this->unbindCallIdBehaviour(relayBinding());
    }

    // The forwarding entry of a relay. Call-id behaviours behind it receive the route
    // {identity (0 for peers), all ones}, which a relaying peer takes as already relayed.
    R forwardCall(CallRoute incoming, Args... args) {
        if constexpr (!kDirected) {
            if (incoming.serial == kRelayedSerial)
                return zeroResult<R>();
        }
        // A relay reached again while it forwards is a loop of relays.
        if (forwarding_)
            return zeroResult<R>();
        BehaviourList* list = this->getActiveBehaviours();
        if (!list || list->empty())
            return zeroResult<R>();
        this->active_ = list;
        const CallRoute route{kDirected ? reinterpret_cast<uintptr_t>(static_cast<ConnectorBase*>(this)) : 0,
                              kRelayedSerial};
        const BehaviourBinding own = relayBinding();
        struct Guard {
            bool& flag;
            ~Guard() { flag = false; }
        } guard{forwarding_ = true};
        // Rebinding during a call invalidates the list; the walk stops there.
        if constexpr (std::is_void_v<R>) {
            walkRelayed(list, own, route, [](auto&& call) { call(); }, args...);
        } else {
            R result = zeroResult<R>();
            walkRelayed(list, own, route, [&result](auto&& call) { result = call(); }, args...);
            return result;
        }
    }

protected:
    // Declares this connector as a behaviour of a port, with the port as the default's target.
    void declareIn(Port* port, const char* behaviour) { port->addConnector(behaviour, this); }
    template <class Default>
    void declareIn(Port* port, const char* behaviour, Default behaviourDefault) {
        declareIn(port, behaviour);
        this->bindDefault(port, behaviourDefault);
    }

private:
    template <class Keep>
    void walkRelayed(BehaviourList* list, const BehaviourBinding& own, const CallRoute& route, Keep keep,
                     Args&... args) {
        for (size_t i = 0; this->active_ == list && i < list->callId.size(); ++i) {
            const BehaviourBinding entry = list->callId[i];
            if (entry != own)
                keep([&] { return Typed::callWithRoute(entry, route, args...); });
        }
        for (size_t i = 0; this->active_ == list && i < list->normal.size(); ++i) {
            const BehaviourBinding entry = list->normal[i];
            keep([&] { return Typed::callNormal(entry, args...); });
        }
    }

    static constexpr bool kDirected = std::is_base_of_v<DirectedConnectorBase, Kind>;

    BehaviourBinding hookBinding() {
        return {this, reinterpret_cast<UntypedFunction>(&hookTrampoline)};
    }
    static R hookTrampoline(void* target, CallRoute route, Args... args) {
        return Typed::invokeThroughHook(*static_cast<TypedConnector*>(target), route, args...);
    }
    BehaviourBinding relayBinding() {
        return {this, reinterpret_cast<UntypedFunction>(&relayTrampoline)};
    }
    static R relayTrampoline(void* target, CallRoute route, Args... args) {
        return static_cast<TypedConnector*>(target)->forwardCall(route, std::forward<Args>(args)...);
    }

    bool forwarding_ = false;
};

template <class Signature>
class DirectedConnector : public TypedConnector<Signature, DirectedConnectorBase> {
public:
    explicit DirectedConnector(int32_t role) : TypedConnector<Signature, DirectedConnectorBase>(role) {}

    std::unique_ptr<Connectable> clone() const override {
        auto copy = std::make_unique<DirectedConnector>(this->role());
        copy->setLocal(this->isLocal());
        return copy;
    }
};

// A directed connector whose role its class fixes; Self is the class clones are made of.
template <class Signature, int32_t Role, class Self>
class FixedRoleConnector : public DirectedConnector<Signature> {
public:
    FixedRoleConnector() : DirectedConnector<Signature>(Role) {}
    FixedRoleConnector(Port* port, const char* behaviour) : FixedRoleConnector() { this->declareIn(port, behaviour); }
    template <class Default>
    FixedRoleConnector(Port* port, const char* behaviour, Default behaviourDefault) : FixedRoleConnector() {
        this->declareIn(port, behaviour, behaviourDefault);
    }

    std::unique_ptr<Connectable> clone() const override { return std::make_unique<Self>(); }
};

// A master behaviour: implemented at the end that made the connection, called from the other.
template <class Signature>
class MasterConnector : public FixedRoleConnector<Signature, 0, MasterConnector<Signature>> {
public:
    using FixedRoleConnector<Signature, 0, MasterConnector<Signature>>::FixedRoleConnector;
};

// A slave behaviour: implemented at the far end of the connection, called from the connecting end.
template <class Signature>
class SlaveConnector : public FixedRoleConnector<Signature, 1, SlaveConnector<Signature>> {
public:
    using FixedRoleConnector<Signature, 1, SlaveConnector<Signature>>::FixedRoleConnector;
};

template <class Signature>
class PeerConnector : public TypedConnector<Signature, PeerConnectorBase> {
public:
    PeerConnector() = default;
    PeerConnector(Port* port, const char* behaviour) { this->declareIn(port, behaviour); }
    template <class Default>
    PeerConnector(Port* port, const char* behaviour, Default behaviourDefault) {
        this->declareIn(port, behaviour, behaviourDefault);
    }

    std::unique_ptr<Connectable> clone() const override { return std::make_unique<PeerConnector>(); }
};

template <class Signature, class Object>
class BehaviourObject;

// Serves one element of a port array: calls function(object, index, arguments...).
template <class R, class... Args, class Object>
class BehaviourObject<R(Args...), Object> : public BehaviourObjectBase {
public:
    using Function = R (*)(Object*, int32_t, Args...);

    BehaviourObject(int32_t index, Object* object, Function function)
        : index_(index), object_(object), function_(function) {}

    BehaviourBinding binding() const override {
        return {const_cast<BehaviourObject*>(this), reinterpret_cast<UntypedFunction>(&trampoline)};
    }
    bool equals(const BehaviourObjectBase& other) const override {
        auto* same = dynamic_cast<const BehaviourObject*>(&other);
        return same && same->index_ == index_ && same->object_ == object_ && same->function_ == function_;
    }

private:
    static R trampoline(void* self, Args... args) {
        auto* behaviour = static_cast<BehaviourObject*>(self);
        return behaviour->function_(behaviour->object_, behaviour->index_, std::forward<Args>(args)...);
    }

    int32_t index_;
    Object* object_;
    Function function_;
};

} // namespace zt
