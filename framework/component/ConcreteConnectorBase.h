#pragma once

#include "framework/component/ConnectorBase.h"

#include <iostream>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zt {

// Default behaviours a port declares for its connectors.
struct DoNothing {};
template <auto Value>
struct Answer {};

// What an invocation-chain link receives for one call.
template <class R, class... Args>
struct CallFrame {
    Connectable* self;
    void* value;
    CallRoute* route;
    std::tuple<Args&...> arguments;
};

// Zero value of a result type: 0, false, null, an empty text, or nothing for void.
template <class R>
R zeroResult() {
    if constexpr (!std::is_void_v<R>)
        return R{};
}

template <class Signature>
class ConcreteConnectorBase;

// The typed part of a connector: turns the resolved behaviour list into one function pointer,
// so a call with one reachable implementation is a single indirect call.
template <class R, class... Args>
class ConcreteConnectorBase<R(Args...)> : public virtual ConnectorBase {
    static_assert(sizeof...(Args) <= 6, "connectors take at most six arguments");

public:
    using Function = R (*)(void*, Args...);
    using CallIdFunction = R (*)(void*, CallRoute, Args...);
    using LinkFunction = R (*)(void*, CallFrame<R, Args...>*);

    ConcreteConnectorBase() { resetFastCall(); }

    R operator()(Args... args) const { return fastFunction_(fastTarget_, std::forward<Args>(args)...); }
    R call(Args... args) const { return fastFunction_(fastTarget_, std::forward<Args>(args)...); }

    void invalidateCallTarget() override {
        active_ = nullptr;
        resetFastCall();
    }

    // Resolves the behaviour list and picks the fast call for it.
    virtual void updateCallTarget() {
        active_ = getActiveBehaviours();
        callIdMarker_ = false;
        const BehaviourList* list = nullptr;
        if (!active_ || active_->empty()) {
            list = &defaults_;
            setFastCall(this, &callAll);
        } else if (!active_->callId.empty()) {
            list = active_;
            setFastCall(this, &callWithIds);
            callIdMarker_ = true;
        } else {
            list = active_;
            setFastCall(this, &callAll);
        }
        dispatchList_ = list;
        if (list->callId.empty()) {
            if (list->normal.empty())
                setFastCall(this, &undefinedBehaviour);
            else if (list->normal.size() == 1)
                setFastCall(list->normal.front().target, reinterpret_cast<Function>(list->normal.front().function));
        }
        if (!callIdMarker_)
            currentRoute_ = {nextRoute_.origin, nextRoute_.serial - 1};
    }

    bool usesCallIds() const { return callIdMarker_; }

    // Whether a call reaches a behaviour or a default: isBound() without walking the links on
    // every ask, once the call target is resolved.
    bool reachesBehaviour() {
        if (fastFunction_ == &resolveThenCall)
            updateCallTarget();
        return fastFunction_ != &undefinedBehaviour;
    }

    // Binding helpers that keep the signature checked at compile time.
    static BehaviourBinding makeBinding(void* target, Function function) {
        return {target, reinterpret_cast<UntypedFunction>(function)};
    }
    template <auto Method, class C>
    static BehaviourBinding methodBinding(C* object) {
        return makeBinding(object, &methodThunk<Method, C>);
    }
    void bind(void* target, Function function) { bindBehaviour(makeBinding(target, function)); }
    template <auto Method, class C>
    void bind(C* object) {
        bindBehaviour(methodBinding<Method>(object));
    }
    void bindWithCallId(void* target, CallIdFunction function) {
        bindCallIdBehaviour({target, reinterpret_cast<UntypedFunction>(function)});
    }
    void bindDefault(void* target, Function function) { bindDefaultBehaviour(makeBinding(target, function)); }
    void bindDefault(void* target, DoNothing) { bindDefault(target, &doNothing); }
    template <auto Value>
    void bindDefault(void* target, Answer<Value>) {
        bindDefault(target, &answer<Value>);
    }

protected:
    // The invocation hook: a call-id behaviour that hands the call to an adaptor's chain.
    static R invokeThroughHook(InvokeBase& hook, CallRoute route, Args&... args) {
        InvocationState& state = hook.invocationState();
        if (!state.chain || !state.chain->next(nullptr)) {
            if (ConnectionAdaptor* adaptor = hook.adaptor()) {
                InvocationState fresh;
                adaptor->makeInvocationState(*hook.owner(), fresh);
                state = fresh;
            }
        }
        if (!state.present || !state.chain)
            return zeroResult<R>();
        CallFrame<R, Args...> frame{hook.owner(), state.value, &route, std::tuple<Args&...>(args...)};
        if constexpr (std::is_void_v<R>) {
            for (const InvocationLink* link = state.chain->next(nullptr); link; link = state.chain->next(link))
                reinterpret_cast<LinkFunction>(link->function)(link->target, &frame);
        } else {
            R result{};
            for (const InvocationLink* link = state.chain->next(nullptr); link; link = state.chain->next(link))
                result = reinterpret_cast<LinkFunction>(link->function)(link->target, &frame);
            return result;
        }
    }

private:
    void setFastCall(void* target, Function function) {
        fastTarget_ = target;
        fastFunction_ = function;
    }
    void resetFastCall() {
        callIdMarker_ = true;
        dispatchList_ = nullptr;
        setFastCall(this, &resolveThenCall);
    }

    static ConcreteConnectorBase& self(void* target) { return *static_cast<ConcreteConnectorBase*>(target); }

    static R resolveThenCall(void* target, Args... args) {
        ConcreteConnectorBase& c = self(target);
        c.updateCallTarget();
        return c.fastFunction_(c.fastTarget_, std::forward<Args>(args)...);
    }

    // Implementations may change the graph while being called; indexing into the list the
    // connector still dispatches over keeps the walk within live memory.
    // Any change that could move the list first invalidates the connector, so the entries stay
    // valid for as long as the connector still dispatches over the list.
    static R callAll(void* target, Args... args) {
        ConcreteConnectorBase& c = self(target);
        const BehaviourList* list = c.dispatchList_;
        const BehaviourBinding* entry = list->normal.data();
        const BehaviourBinding* const end = entry + list->normal.size();
        uint8_t& inCall = *c.inCallFlag_;
        inCall = 1;
        if constexpr (std::is_void_v<R>) {
            for (; entry != end && c.dispatchList_ == list; ++entry)
                callNormal(*entry, args...);
            inCall = 0;
        } else {
            R result = zeroResult<R>();
            for (; entry != end && c.dispatchList_ == list; ++entry)
                result = callNormal(*entry, args...);
            inCall = 0;
            return result;
        }
    }

    // Each call takes the current route and moves on to the next one; the taken route is not
    // put back.
    static R callWithIds(void* target, Args... args) {
        ConcreteConnectorBase& c = self(target);
        const CallRoute route = c.currentRoute_;
        c.currentRoute_ = c.nextRoute_;
        ++c.nextRoute_.serial;
        const BehaviourList* list = c.dispatchList_;
        c.inCall_ = 1;
        if constexpr (std::is_void_v<R>) {
            for (size_t i = 0; c.dispatchList_ == list && i < list->callId.size(); ++i)
                callWithRoute(list->callId[i], route, args...);
            for (size_t i = 0; c.dispatchList_ == list && i < list->normal.size(); ++i)
                callNormal(list->normal[i], args...);
            c.inCall_ = 0;
        } else {
            R result = zeroResult<R>();
            for (size_t i = 0; c.dispatchList_ == list && i < list->callId.size(); ++i)
                result = callWithRoute(list->callId[i], route, args...);
            for (size_t i = 0; c.dispatchList_ == list && i < list->normal.size(); ++i)
                result = callNormal(list->normal[i], args...);
            c.inCall_ = 0;
            return result;
        }
    }

protected:
    static R callWithRoute(const BehaviourBinding& binding, CallRoute route, Args&... args) {
        return reinterpret_cast<CallIdFunction>(binding.function)(binding.target, route, args...);
    }

    static R callNormal(const BehaviourBinding& binding, Args&... args) {
        return reinterpret_cast<Function>(binding.function)(binding.target, args...);
    }

private:
    static R undefinedBehaviour(void* target, Args...) {
        std::cerr << "*** Call to undefined behaviour:\n";
        self(target).dump();
        return zeroResult<R>();
    }

    static R doNothing(void*, Args...) { return zeroResult<R>(); }

    template <auto Value>
    static R answer(void*, Args...) {
        return static_cast<R>(Value);
    }

    template <auto Method, class C>
    static R methodThunk(void* target, Args... args) {
        return (static_cast<C*>(target)->*Method)(std::forward<Args>(args)...);
    }

    void* fastTarget_ = nullptr;
    Function fastFunction_ = nullptr;
    bool callIdMarker_ = true;
    const BehaviourList* dispatchList_ = nullptr;
    // The flag lives in the virtual base; the fan-outs reach it without the base's offset.
    uint8_t* const inCallFlag_ = &inCall_;
};

} // namespace zt
