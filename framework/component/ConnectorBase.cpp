#include "framework/component/ConnectorBase.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace zt {

void removeFirstBinding(std::vector<BehaviourBinding>& list, const BehaviourBinding& binding) {
    auto it = std::find(list.begin(), list.end(), binding);
    if (it != list.end())
        list.erase(it);
}

ConnectorBase::ConnectorBase()
    : currentRoute_{reinterpret_cast<uintptr_t>(this), 1}, nextRoute_{reinterpret_cast<uintptr_t>(this), 2} {
    setName("(unused connector)");
}

ConnectorBase::~ConnectorBase() = default;

void ConnectorBase::bindBehaviour(const BehaviourBinding& binding) {
    bindings_.normal.push_back(binding);
    addBehaviour(binding);
}

void ConnectorBase::bindCallIdBehaviour(const BehaviourBinding& binding) {
    bindings_.callId.push_back(binding);
    addCallIdBehaviour(binding);
}

void ConnectorBase::unbindCallIdBehaviour(const BehaviourBinding& binding) {
    removeFirstBinding(bindings_.callId, binding);
    removeCallIdBehaviour(binding);
}

void ConnectorBase::bindBehaviourObject(std::unique_ptr<BehaviourObjectBase> object) {
    if (!object)
        throw std::invalid_argument("no behaviour object to bind to connector '" + getName() + "'");
    BehaviourBinding binding = object->binding();
    ownedObjects_.push_back(std::move(object));
    bindings_.normal.push_back(binding);
    addBehaviour(binding);
}

void ConnectorBase::unbindBehaviourObject(const BehaviourObjectBase& object) {
    auto it = std::find_if(ownedObjects_.begin(), ownedObjects_.end(),
                           [&](const std::unique_ptr<BehaviourObjectBase>& owned) { return owned->equals(object); });
    if (it == ownedObjects_.end())
        return;
    BehaviourBinding binding = (*it)->binding();
    removeFirstBinding(bindings_.normal, binding);
    removeBehaviour(binding);
    ownedObjects_.erase(it);
}

void ConnectorBase::bindDefaultBehaviour(const BehaviourBinding& binding) {
    defaults_.normal.push_back(binding);
    active_ = getActiveBehaviours();
    if (!active_ || active_->empty())
        invalidateCallTarget();
}

bool ConnectorBase::isUnbound() {
    active_ = getActiveBehaviours();
    return (!active_ || active_->empty()) && defaults_.empty();
}

} // namespace zt
