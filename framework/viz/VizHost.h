#pragma once
// The few host services the SystemC export layer needs: environment variables under one
// process-wide lock, thread names, and an auto-reset event with a timed wait.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace viz {

bool envPresent(const char* name);
// False, with `value` untouched, when the variable is absent.
bool envGet(const char* name, std::string& value);
bool envSet(const char* name, const char* value);
// atoi leniency: leading digits only, 0 for a word; `fallback` when absent.
int envInt(const char* name, int fallback);

void nameCurrentThread(const char* name);

// One signal releases one wait; a signal while nobody waits is kept for the next wait.
class AutoResetEvent {
public:
    void signal();
    // True when signalled, false on time-out.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

} // namespace viz
