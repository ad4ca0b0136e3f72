// Stands in for the optional registry library: one table per process, of the shared layout.
#include "framework/component/ProcessSingleton.h"

#include <new>

extern "C" ProcessSingleton::ObjectRegistry* vyx_getSingletonRegistry() {
    static ProcessSingleton::ObjectRegistry* registry = [] {
        auto* table = new ProcessSingleton::ObjectRegistry{};
        new (table->lockStorage) std::mutex();
        return table;
    }();
    return registry;
}
