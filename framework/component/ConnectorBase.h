#pragma once

#include "framework/component/Connectable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zt {

class ConnectorBase;

using UntypedFunction = void (*)();

// An implementation bound to a connector: called as function(target, arguments...), or
// function(target, CallRoute, arguments...) for a call-id binding.
struct BehaviourBinding {
    void* target = nullptr;
    UntypedFunction function = nullptr;

    bool operator==(const BehaviourBinding& other) const {
        return target == other.target && function == other.function;
    }
    bool operator!=(const BehaviourBinding& other) const { return !(*this == other); }
};

struct BehaviourList {
    std::vector<BehaviourBinding> callId;
    std::vector<BehaviourBinding> normal;

    bool empty() const { return callId.empty() && normal.empty(); }
    void clear() {
        callId.clear();
        normal.clear();
    }
    void append(const BehaviourList& other) {
        callId.insert(callId.end(), other.callId.begin(), other.callId.end());
        normal.insert(normal.end(), other.normal.begin(), other.normal.end());
    }
};

// Removes the first binding equal to the given one, if any.
void removeFirstBinding(std::vector<BehaviourBinding>& list, const BehaviourBinding& binding);

// Which call a call-id behaviour serves: the connector it started from and its count there.
// A serial of all ones marks a route written by a relaying connector.
struct CallRoute {
    uint64_t origin = 0;
    uint64_t serial = 0;
};
constexpr uint64_t kRelayedSerial = ~uint64_t(0);

// A heap object owned by a connector that serves one element of a port array.
class BehaviourObjectBase {
public:
    virtual ~BehaviourObjectBase() = default;
    virtual BehaviourBinding binding() const = 0;
    virtual bool equals(const BehaviourObjectBase& other) const = 0;
};

// Holds what is bound to a connector and the cached list of behaviours its calls reach.
class ConnectorBase : public Connectable {
public:
    ConnectorBase();
    ~ConnectorBase() override;

    // Connector-kind hooks, run after a binding change.
    virtual void addBehaviour(const BehaviourBinding& binding) = 0;
    virtual void removeBehaviour(const BehaviourBinding& binding) = 0;
    virtual void addCallIdBehaviour(const BehaviourBinding& binding) = 0;
    virtual void removeCallIdBehaviour(const BehaviourBinding& binding) = 0;
    // The typed part forgets its resolved fast call.
    virtual void invalidateCallTarget() = 0;
    // The behaviours reachable from this connector, resolved and cached on demand.
    virtual BehaviourList* getActiveBehaviours() = 0;

    void bindBehaviour(const BehaviourBinding& binding);
    void bindCallIdBehaviour(const BehaviourBinding& binding);
    void unbindCallIdBehaviour(const BehaviourBinding& binding);
    // Refuses a null object, binding nothing.
    void bindBehaviourObject(std::unique_ptr<BehaviourObjectBase> object);
    void unbindBehaviourObject(const BehaviourObjectBase& object);
    void bindDefaultBehaviour(const BehaviourBinding& binding);

    // True when a call would reach neither a binding nor a default; callers skip such calls.
    bool isUnbound();
    bool isBound() { return !isUnbound(); }

    const BehaviourList* activeList() const { return active_; }
    const BehaviourList& localBindings() const { return bindings_; }
    const BehaviourList& defaultBindings() const { return defaults_; }

    const CallRoute& currentRoute() const { return currentRoute_; }
    const CallRoute& nextRoute() const { return nextRoute_; }
    void setCurrentRoute(const CallRoute& route) { currentRoute_ = route; }
    // 1 while a fan-out of this connector walks its behaviours; set and cleared, not counted.
    uint8_t inCall() const { return inCall_; }

protected:
    BehaviourList* active_ = nullptr;
    BehaviourList bindings_;
    std::vector<std::unique_ptr<BehaviourObjectBase>> ownedObjects_;
    BehaviourList defaults_;
    CallRoute currentRoute_;
    CallRoute nextRoute_;
    uint8_t inCall_ = 0;
};

} // namespace zt
