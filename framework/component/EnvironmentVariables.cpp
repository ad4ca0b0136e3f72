#include "framework/component/EnvironmentVariables.h"

#include "framework/component/ProcessObjectTable.h"
#include "framework/component/SyncPrimitives.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

namespace {

std::atomic<CriticalSection*> environmentLock{nullptr};
std::recursive_mutex environmentLockSetup;

const char* environmentLockName() { return typeid(EnvMutex).name(); }

CriticalSection& lockOfTheEnvironment() {
    if (CriticalSection* lock = environmentLock.load())
        return *lock;
    // Recursive: attaching to the process object table publishes its address in the
    // environment, which comes back here.
    std::lock_guard<std::recursive_mutex> guard(environmentLockSetup);
    getProcessObjectTable();
    if (CriticalSection* lock = environmentLock.load())
        return *lock;
    auto* lock = static_cast<CriticalSection*>(lookupProcessObject(environmentLockName(), true));
    if (!lock) {
        lock = new EnvMutex;
        registerProcessObject(environmentLockName(), lock);
    }
    environmentLock.store(lock);
    return *lock;
}

// The lock itself is never destroyed: other libraries may still use it.
struct EnvironmentLockReference {
    ~EnvironmentLockReference() {
        if (environmentLock.load())
            releaseProcessObject(environmentLockName());
    }
} environmentLockReference;

[[maybe_unused]] const bool environmentLockReady = (lockOfTheEnvironment(), true);

bool readVariable(const char* name, std::string& value) {
    const char* found = name ? std::getenv(name) : nullptr;
    if (!found)
        return false;
    value = found;
    return true;
}

} // namespace

namespace zt {

const char* EnVarNotPresent::what() const noexcept { return "environment variable not present"; }

} // namespace zt

std::string QZEnvironmentVariables::get_env(const char* name) {
    std::string value;
    if (!try_get_env(name, value, true))
        throw zt::EnVarNotPresent();
    return value;
}

bool QZEnvironmentVariables::try_get_env(const char* name, std::string& value, bool takeLock) {
    if (!takeLock)
        return readVariable(name, value);
    CriticalSectionLock lock(lockOfTheEnvironment());
    return readVariable(name, value);
}

bool QZEnvironmentVariables::is_env_present(const char* name) {
    CriticalSectionLock lock(lockOfTheEnvironment());
    return name && std::getenv(name) != nullptr;
}

bool QZEnvironmentVariables::set_env_nonempty(const char* name, const char* value) {
    if (!name)
        return false;
    CriticalSectionLock lock(lockOfTheEnvironment());
    if (!value || !*value)
        return unsetenv(name) == 0;
    return setenv(name, value, 1) == 0;
}
