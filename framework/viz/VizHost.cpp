#include "framework/viz/VizHost.h"

#include <pthread.h>

#include <cstdlib>
#include <cstring>

namespace viz {

namespace {
std::mutex& envMutex() {
    static std::mutex m;
    return m;
}
} // namespace

bool envPresent(const char* name) {
    std::lock_guard<std::mutex> lock(envMutex());
    return std::getenv(name) != nullptr;
}

bool envGet(const char* name, std::string& value) {
    std::lock_guard<std::mutex> lock(envMutex());
    const char* v = std::getenv(name);
    if (!v)
        return false;
    value = v;
    return true;
}

bool envSet(const char* name, const char* value) {
    std::lock_guard<std::mutex> lock(envMutex());
    return ::setenv(name, value, 1) == 0;
}

int envInt(const char* name, int fallback) {
    std::string v;
    return envGet(name, v) ? std::atoi(v.c_str()) : fallback;
}

void nameCurrentThread(const char* name) {
    char shortName[16] = {};
    std::strncpy(shortName, name, sizeof shortName - 1);
    pthread_setname_np(pthread_self(), shortName);
}

void AutoResetEvent::signal() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

bool AutoResetEvent::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    bool got = cv_.wait_for(lock, timeout, [this] { return signalled_; });
    signalled_ = false;
    return got;
}

} // namespace viz
