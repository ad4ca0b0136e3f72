#include "framework/component/SimulationSingleton.h"

#include "framework/component/ComponentFactory.h"
#include "framework/component/OSCriticalSection.h"
#include "vuruvi/CAInterfaceRegistry.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace zt {
namespace details {

namespace {

constexpr const char* kComponentName = "SingletonRegistry";
constexpr const char* kInterfaceName = "zt.SingletonRegistry";

// Serialises finding or creating a registry with dropping the last reference to one, so a
// registry is never made twice for one simulation nor found while it is being destroyed.
std::mutex& finderMutex() {
    static std::mutex mutex;
    return mutex;
}

ComponentRegistry* componentRegistryOf(SimulationContext* context) {
    vuruvi::CAInterface* global = context ? context->getGlobalInterfaceRegistry() : nullptr;
    if (!global)
        return nullptr;
    return static_cast<ComponentRegistry*>(
        global->ObtainInterface(ComponentRegistry::IFNAME(), ComponentRegistry::IFREVISION(), nullptr));
}

} // namespace

// Keeps the simulation's objects by name. Its reference count is the simulation's reference,
// one per entry that has users, and one per operation in progress.
class SimulationSingletonRegistry::Registry : public vuruvi::CAInterface {
public:
    explicit Registry(ComponentRegistry* owner) : owner_(owner) {
        interfaces_.RegisterInterface(kInterfaceName, 0, this);
    }

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override {
        return interfaces_.ObtainInterface(ifName, minRev, actualRev);
    }

    // The context's registry with a reference taken, or null. Only a caller that may create
    // it passes create.
    static Registry* find(SimulationContext* context, bool create) {
        std::lock_guard<std::mutex> finding(finderMutex());
        ComponentRegistry* owner = componentRegistryOf(context);
        if (!owner)
            return nullptr;
        Registry* registry = nullptr;
        if (vuruvi::CAInterface* component = owner->getComponent(kComponentName))
            registry = static_cast<Registry*>(component->ObtainInterface(kInterfaceName, 0, nullptr));
        if (!registry && create) {
            registry = new Registry(owner);
            owner->registerComponent(kComponentName, registry);
        }
        if (registry)
            registry->references_.fetch_add(1);
        return registry;
    }

    void dropReference() {
        int32_t current = references_.load();
        while (current >= 2) {
            if (references_.compare_exchange_weak(current, current - 1))
                return;
        }
        // Possibly the last: decide under the finder's lock, which every new reference needs.
        {
            std::lock_guard<std::mutex> finding(finderMutex());
            if (references_.fetch_sub(1) != 1)
                return;
            owner_->unregisterComponent(kComponentName);
        }
        delete this;
    }

    // The operations; each runs under the lock while its caller holds a reference.

    void* lookup(const char* name, bool addReference) {
        Locked locked(lock_);
        auto it = entries_.find(name);
        if (it == entries_.end())
            return nullptr;
        if (addReference)
            addUser(it->second);
        return it->second.object;
    }

    bool insert(const char* name, void* object, DestroySingletonCallback* callback) {
        std::unique_ptr<DestroySingletonCallback> owned(callback);
        Locked locked(lock_);
        auto [it, added] = entries_.try_emplace(name);
        if (!added)
            return false;
        it->second.object = object;
        it->second.callback = std::move(owned);
        addUser(it->second);
        return true;
    }

    void* lookupOrInsert(const char* name, const std::function<Created()>& create) {
        Locked locked(lock_);
        auto it = entries_.find(name);
        if (it == entries_.end()) {
            // The lock is recursive, so create may itself use other singletons of the simulation.
            Created made = create();
            it = entries_.try_emplace(name).first;
            it->second.object = made.object;
            it->second.callback.reset(made.callback);
        }
        addUser(it->second);
        return it->second.object;
    }

    void release(const char* name) {
        Locked locked(lock_);
        auto it = entries_.find(name);
        // Releasing more often than using would let the registry go while others still use it.
        if (it == entries_.end() || it->second.users == 0)
            return;
        if (--it->second.users == 0)
            references_.fetch_sub(1);  // never the last: the caller holds one
    }

    void releaseSimulation() {
        if (simulationReleased_.exchange(true))
            return;
        references_.fetch_sub(1);  // never the last: the caller holds one
    }

private:
    struct Entry {
        void* object = nullptr;
        int32_t users = 0;
        std::unique_ptr<DestroySingletonCallback> callback;
    };

    struct Locked {
        explicit Locked(CriticalSection& lock) : lock_(lock) { lock_.lock(); }
        ~Locked() { lock_.unlock(); }
        CriticalSection& lock_;
    };

    // Only dropReference destroys a registry, after taking it out of the component registry.
    ~Registry() override {
        Locked locked(lock_);
        for (auto& [name, entry] : entries_) {
            if (entry.users == 0 && entry.callback) {
                entry.callback->destroy();
                entry.object = nullptr;
            }
        }
        entries_.clear();
    }

    void addUser(Entry& entry) {
        if (entry.users++ == 0)
            references_.fetch_add(1);
    }

    ComponentRegistry* owner_;
    vuruvi::CAInterfaceRegistry interfaces_{kComponentName};
    std::map<std::string, Entry> entries_;
    CriticalSection lock_;
    std::atomic<int32_t> references_{1};  // the simulation's
    std::atomic<bool> simulationReleased_{false};
};

namespace {

using Registry = SimulationSingletonRegistry::Registry;

// One operation's reference to the registry.
class Held {
public:
    Held(SimulationContext* context, bool create) : registry_(Registry::find(context, create)) {}
    ~Held() {
        if (registry_)
            registry_->dropReference();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    explicit operator bool() const { return registry_ != nullptr; }
    Registry* operator->() const { return registry_; }

private:
    Registry* registry_;
};

} // namespace

SimulationSingletonRegistry::DestroySingletonCallback::~DestroySingletonCallback() = default;

void* SimulationSingletonRegistry::lookup(SimulationContext* context, const char* name, bool addReference) {
    Held registry(context, true);
    return registry && name ? registry->lookup(name, addReference) : nullptr;
}

bool SimulationSingletonRegistry::insert(SimulationContext* context, const char* name, void* object,
                                         DestroySingletonCallback* callback) {
    Held registry(context, true);
    if (!registry || !name) {
        delete callback;
        return false;
    }
    return registry->insert(name, object, callback);
}

bool SimulationSingletonRegistry::lookupOrInsert(SimulationContext* context, const char* name,
                                                 const std::function<Created()>& create, void** object) {
    Held registry(context, true);
    if (!registry || !name)
        return false;
    *object = registry->lookupOrInsert(name, create);
    return true;
}

void SimulationSingletonRegistry::release(SimulationContext* context, const char* name) {
    Held registry(context, false);
    if (registry && name)
        registry->release(name);
}

void SimulationSingletonRegistry::releaseSimulation(SimulationContext* context) {
    Held registry(context, false);
    if (registry)
        registry->releaseSimulation();
}

} // namespace details

void releaseSimulationSingletonRegistry(SimulationContext* context) {
    details::SimulationSingletonRegistry::releaseSimulation(context);
}

} // namespace zt
