#pragma once

#include <cstdint>
#include <string>

// Objects that must be unique in the host process however many libraries built on the framework
// it loads. They are keyed by the type name of their class (typeid(T).name()), published by the
// first library and found by the others; the table never destroys them.
//
// Usage: lookupProcessObject(name, true); when absent, create the object and
// registerProcessObject it; at unload releaseProcessObject(name).
struct ProcessObjectTable;

ProcessObjectTable* getProcessObjectTable();
void* lookupProcessObject(const std::string& name, bool addReference);
// Replaces any entry of that name, with this library as owner and one reference.
void registerProcessObject(const std::string& name, void* object);
// True when this release removed the entry and this library had registered it.
bool releaseProcessObject(const std::string& name);

// The variable that publishes the table of process `processId`.
std::string processObjectTableVariable(std::uint64_t processId);
