#pragma once

#include "framework/component/OSCriticalSection.h"

#include <exception>
#include <string>

namespace zt {

class EnVarNotPresent : public std::exception {
public:
    const char* what() const noexcept override;
};

} // namespace zt

// The environment lock: one per process, shared by every library through the process object
// table under this class's type name.
class EnvMutex : public CriticalSection {};

// Every read and write of the process environment goes through here, under the environment lock,
// so that no library sees another's half-written update.
class QZEnvironmentVariables {
public:
    // Throws zt::EnVarNotPresent when the variable is absent.
    static std::string get_env(const char* name);
    // False, leaving `value` untouched, when absent. `takeLock` false is for the process object
    // table, which holds the lock itself.
    static bool try_get_env(const char* name, std::string& value, bool takeLock = true);
    static bool is_env_present(const char* name);
    // An empty value removes the variable.
    static bool set_env_nonempty(const char* name, const char* value);
};
