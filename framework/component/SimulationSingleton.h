#pragma once
// Objects shared by the components of one simulation, never across simulations of one process.
// A component holds a zt::SimulationSingleton<T>: the first one made in a simulation creates the
// T, later ones share it, and the T is destroyed with the simulation's registry, once every
// holder and the engine have released it:
//
//     zt::SimulationSingleton<CacheChecker> checker(context);
//     checker->check(...);
//
// The registry is found through the simulation's component registry, where it is the component
// "SingletonRegistry" offering "zt.SingletonRegistry". Any thread may use it.

#include <functional>
#include <memory>
#include <typeinfo>

namespace zt {

class SimulationContext;

namespace details {

class SimulationSingletonRegistry {
public:
    // Destroys one registered object when the registry goes away.
    class DestroySingletonCallback {
    public:
        virtual void destroy() = 0;
        virtual ~DestroySingletonCallback();
    };

    struct Created {
        void* object;
        DestroySingletonCallback* callback;  // handed to the registry
    };

    // Every operation finds the context's registry; without a component registry in the
    // context (or without a context) lookups give null and the rest do nothing.

    // The object registered under name, or null. With addReference the caller becomes one of
    // its users and must release it.
    static void* lookup(SimulationContext* context, const char* name, bool addReference);
    // Registers a new object with one user, the caller. A name already present keeps its
    // object: the call returns false and changes nothing. The registry owns the callback
    // either way (a refused one is deleted without being called; the object stays the
    // caller's).
    static bool insert(SimulationContext* context, const char* name, void* object,
                       DestroySingletonCallback* callback);
    // The registered object with one more user, made by create (under the registry's lock) when
    // the name is new, so concurrent callers all get the same one. False, and create not
    // called, when the context has no registry.
    static bool lookupOrInsert(SimulationContext* context, const char* name,
                               const std::function<Created()>& create, void** object);
    // Ends one use. Objects outlive their last user: they go with the registry.
    static void release(SimulationContext* context, const char* name);
    // The engine's reference, dropped once at the end of the simulation.
    static void releaseSimulation(SimulationContext* context);

    class Registry;
};

} // namespace details

// Called once by the engine when the simulation ends; the registry and its objects go when
// their last user has released them as well.
void releaseSimulationSingletonRegistry(SimulationContext* context);

// Derived supplies `static T* create()`.
template <class T, class Derived>
class SimulationSingletonBase {
public:
    class DestroyThat : public details::SimulationSingletonRegistry::DestroySingletonCallback {
    public:
        explicit DestroyThat(T* object) : object_(object) {}
        void destroy() override {
            delete object_;
            object_ = nullptr;
        }

    private:
        T* object_;
    };

    explicit SimulationSingletonBase(SimulationContext* context) : context_(context) {
        using Registry = details::SimulationSingletonRegistry;
        void* shared = nullptr;
        if (Registry::lookupOrInsert(
                context, key(),
                [] {
                    T* made = Derived::create();
                    return Registry::Created{made, new DestroyThat(made)};
                },
                &shared)) {
            object_ = static_cast<T*>(shared);
        } else {
            // Nothing to share it with: the object is this holder's alone.
            own_.reset(Derived::create());
            object_ = own_.get();
        }
    }
    ~SimulationSingletonBase() {
        if (!own_)
            details::SimulationSingletonRegistry::release(context_, key());
    }
    SimulationSingletonBase(const SimulationSingletonBase&) = delete;
    SimulationSingletonBase& operator=(const SimulationSingletonBase&) = delete;

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }

    // The registry key: the type's run-time name, the same in every library of the process.
    static const char* key() { return typeid(T).name(); }

private:
    SimulationContext* context_;
    T* object_ = nullptr;
    std::unique_ptr<T> own_;
};

template <class T>
class SimulationSingleton : public SimulationSingletonBase<T, SimulationSingleton<T>> {
public:
    using SimulationSingletonBase<T, SimulationSingleton<T>>::SimulationSingletonBase;
    static T* create() { return new T(); }
};

} // namespace zt
