#pragma once
// Binds one element of a port array to a member function of a component that serves the whole
// array: the function receives the element's index before the call's own arguments.

#include "framework/component/Connector.h"

#include <cstdint>
#include <memory>

namespace zt {

template <class Signature, class C>
class IndexedMemberBehaviour;

template <class R, class... Args, class C>
class IndexedMemberBehaviour<R(Args...), C> : public BehaviourObjectBase {
public:
    using Method = R (C::*)(int32_t, Args...);

    IndexedMemberBehaviour(int32_t index, C* object, Method method) : index_(index), object_(object), method_(method) {}

    BehaviourBinding binding() const override {
        return {const_cast<IndexedMemberBehaviour*>(this), reinterpret_cast<UntypedFunction>(&trampoline)};
    }
    bool equals(const BehaviourObjectBase& other) const override {
        auto* same = dynamic_cast<const IndexedMemberBehaviour*>(&other);
        return same && same->index_ == index_ && same->object_ == object_ && same->method_ == method_;
    }

private:
    static R trampoline(void* self, Args... args) {
        auto* behaviour = static_cast<IndexedMemberBehaviour*>(self);
        return (behaviour->object_->*behaviour->method_)(behaviour->index_, std::forward<Args>(args)...);
    }

    int32_t index_;
    C* object_;
    Method method_;
};

// The connector owns the behaviour object; the signature must match the connector's.
template <class R, class... Args, class C>
void bindIndexedMemberBehaviour(ConcreteConnectorBase<R(Args...)>& connector, int32_t index, C* component,
                                R (C::*method)(int32_t, Args...)) {
    connector.bindBehaviourObject(std::make_unique<IndexedMemberBehaviour<R(Args...), C>>(index, component, method));
}

} // namespace zt
