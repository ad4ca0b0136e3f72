#pragma once
// Binds one element of a port array to a member function of a component that serves the whole
// array: the function receives the element's index before the call's own arguments.

#include "framework/component/Connector.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace zt {

template <auto Method, class C, class R, class... Args>
R callIndexedMember(C* object, int32_t index, Args... args) {
    return (object->*Method)(index, std::forward<Args>(args)...);
}

// Binds a member function of a component as a normal behaviour.
template <auto Method, class R, class... Args, class C>
void bindMemberBehaviour(ConcreteConnectorBase<R(Args...)>& connector, C* component) {
    connector.template bind<Method>(component);
}

// The connector owns the behaviour object; the signature must match the connector's. When the
// object cannot be made, the failure propagates and nothing is bound.
template <auto Method, class R, class... Args, class C>
void bindIndexedMemberBehaviour(ConcreteConnectorBase<R(Args...)>& connector, int32_t index, C* component) {
    connector.bindBehaviourObject(std::make_unique<BehaviourObject<R(Args...), C>>(
        index, component, &callIndexedMember<Method, C, R, Args...>));
}

template <auto Method, class R, class... Args, class C>
void unbindIndexedMemberBehaviour(ConcreteConnectorBase<R(Args...)>& connector, int32_t index, C* component) {
    connector.unbindBehaviourObject(
        BehaviourObject<R(Args...), C>(index, component, &callIndexedMember<Method, C, R, Args...>));
}

} // namespace zt
