#pragma once
// One loaded plug-in: built into this library, or a shared library opened from the host's file
// system, with the factory its entry point gives. Failures throw std::runtime_error.

#include <string>
#include <vector>

#include "framework/trace/plugins/PluginInterfaces.h"

class TracePluginLibrary {
public:
    typedef vuruvi::CAInterface* (*EntryFunction)();

    // "<<internal><Name>>" names a built-in plug-in; otherwise an optional "<<quiet>>" (no
    // message when the file cannot be opened), then an optional "<<exec_path>>" (the
    // executable's directory), then the file name.
    explicit TracePluginLibrary(const std::string& specification);
    ~TracePluginLibrary();
    TracePluginLibrary(const TracePluginLibrary&) = delete;
    TracePluginLibrary& operator=(const TracePluginLibrary&) = delete;

    // Built-in plug-ins and this library's own exported entry points register here; a built-in
    // name is looked up nowhere else. Answers false for an empty name or a null entry.
    static bool registerBuiltIn(const std::string& name, EntryFunction entry);
    // Whether a built-in plug-in of that name has an entry point in this library.
    static bool hasBuiltIn(const std::string& name);

    std::string name;
    // The file opened, its prefixes resolved; empty for a built-in.
    std::string path;
    std::vector<std::string> instanceNames;
    bool isOstrelPlugin = false;
    void* libraryHandle = nullptr;
    vuruvi::CAInterface* entryInterface = nullptr;
    Zub::v0::PluginFactory* factory = nullptr;
    Zub::v1::PluginFactory* factory1 = nullptr;
};
