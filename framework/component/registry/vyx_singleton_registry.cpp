// The optional registry library: one object table per process, of the layout every simulation
// library of the process reads, so libraries built apart share their process-wide objects.
// Hosts ship it beside their executable.
#include "framework/component/ProcessSingleton.h"

#include <new>

extern "C" __attribute__((visibility("default"))) ProcessSingleton::ObjectRegistry* vyx_getSingletonRegistry() {
    static ProcessSingleton::ObjectRegistry* registry = [] {
        auto* table = new ProcessSingleton::ObjectRegistry{};
        new (table->lockStorage) std::mutex();
        return table;
    }();
    return registry;
}
