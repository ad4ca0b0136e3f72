// A stand-in for one more simulation library in the host process: it carries its own copy of
// the framework and exposes a few of its operations by C name.
#include "framework/component/EnvironmentVariables.h"
#include "framework/component/ProcessObjectTable.h"

#include <string>
#include <typeinfo>

extern "C" {

void* helperTable() { return getProcessObjectTable(); }

void* helperLookup(const char* name, bool addReference) { return lookupProcessObject(name, addReference); }

void helperRegister(const char* name, void* object) { registerProcessObject(name, object); }

bool helperRelease(const char* name) { return releaseProcessObject(name); }

void* helperEnvMutex() { return lookupProcessObject(typeid(EnvMutex).name(), false); }

bool helperSetEnv(const char* name, const char* value) {
    return QZEnvironmentVariables::set_env_nonempty(name, value);
}

} // extern "C"

// Process singletons held by this library.
#include "framework/component/ProcessSingleton.h"

namespace {

int constructions = 0;
int destructions = 0;

struct SharedCounter {
    SharedCounter() { ++constructions; }
    ~SharedCounter() { ++destructions; }
    long value = 0;
};

using CounterPointer = ProcessSingleton::Pointer<SharedCounter>;

} // namespace

extern "C" {

void* helperAcquireSingleton(const char* name) {
    auto* pointer = new CounterPointer;
    pointer->acquire(name);
    return pointer;
}

long* helperSingletonValue(void* pointer) { return &static_cast<CounterPointer*>(pointer)->get()->value; }

void helperReleaseSingleton(void* pointer) { delete static_cast<CounterPointer*>(pointer); }

int helperConstructions() { return constructions; }

int helperDestructions() { return destructions; }

} // extern "C"
