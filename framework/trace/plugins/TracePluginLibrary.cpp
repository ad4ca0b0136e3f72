#include "framework/trace/plugins/TracePluginLibrary.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "framework/component/OSServices.h"
#include "framework/trace/plugins/BuiltInPlugins.h"

namespace {

const char* const kNoEntryPoint =
    "Plugin does not contain GetCAInterface or Ostrel entry points.Is this really a valid plugin ?";

struct BuiltIns {
    std::mutex lock;
    // The plug-ins compiled into this library. Those of this folder are named here, which also
    // links them in; the others fill their entry when they are linked in.
    std::map<std::string, TracePluginLibrary::EntryFunction> entries{
        {"DoviIPCRemoteConnection", nullptr},
        {"CPIPerClass", &zt::cpiPerClassEntry},
        {"InstPrefetch", &zt::instPrefetchEntry},
        {"DataPrefetch", &zt::dataPrefetchEntry},
        {"UnpredArchMsg", &zt::unpredArchMsgEntry},
    };
};

BuiltIns& builtIns() {
    static BuiltIns& b = *new BuiltIns;  // registrations may run from other static initialisers
    return b;
}

TracePluginLibrary::EntryFunction findBuiltIn(const std::string& name) {
    BuiltIns& b = builtIns();
    std::lock_guard<std::mutex> guard(b.lock);
    auto it = b.entries.find(name);
    return it != b.entries.end() ? it->second : nullptr;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool TracePluginLibrary::registerBuiltIn(const std::string& name, EntryFunction entry) {
    if (name.empty() || !entry) return false;
    BuiltIns& b = builtIns();
    std::lock_guard<std::mutex> guard(b.lock);
    b.entries[name] = entry;
    return true;
}

bool TracePluginLibrary::hasBuiltIn(const std::string& name) { return findBuiltIn(name) != nullptr; }

TracePluginLibrary::TracePluginLibrary(const std::string& specification) : name(specification) {
    std::string path = specification;
    EntryFunction entry = nullptr;
    static const std::string internal = "<<internal><";
    if (path.size() > 11 && startsWith(path, internal.c_str()) && path.compare(path.size() - 2, 2, ">>") == 0) {
        // Only our own entry points: never a symbol that merely happens to be in the process.
        entry = findBuiltIn(path.substr(12, path.size() - 14));
        if (!entry) throw std::runtime_error(kNoEntryPoint);
    } else {
        bool quiet = false;
        if (startsWith(path, "<<quiet>>")) {
            path.erase(0, 9);
            quiet = true;
        }
        if (startsWith(path, "<<exec_path>>")) {
            std::string directory;
            if (getExecutableDirectory(directory) != 0) directory.clear();
            path = directory + "/" + path.substr(13);
        }
        getLastErrorText();  // drop a stale loader message
        errno = ENOENT;
        libraryHandle = loadLibraryByName(path.c_str());
        this->path = path;
        if (!libraryHandle) throw std::runtime_error(quiet ? "" : "Error loading plugin: " + getLastErrorText());
        entry = reinterpret_cast<EntryFunction>(getLibrarySymbol(libraryHandle, "GetCAInterface"));
        if (!entry) {
            if (getLibrarySymbol(libraryHandle, "ostrelInitPlugin")) {
                isOstrelPlugin = true;
                return;
            }
            freeLibrary(libraryHandle);
            libraryHandle = nullptr;
            throw std::runtime_error(kNoEntryPoint);
        }
    }
    try {
        entryInterface = entry();
        if (!entryInterface) throw std::runtime_error("Plugin's GetCAInterface method did return a 0 pointer.");
        factory = static_cast<Zub::v0::PluginFactory*>(
            entryInterface->ObtainInterface(Zub::v0::PluginFactory::IFNAME(), 0, nullptr));
        factory1 = static_cast<Zub::v1::PluginFactory*>(
            entryInterface->ObtainInterface(Zub::v0::PluginFactory::IFNAME(), 1, nullptr));
        if (!factory) throw std::runtime_error("Plugin does not implement a PluginFactory method.");
    } catch (...) {
        if (libraryHandle) freeLibrary(libraryHandle);
        libraryHandle = nullptr;
        throw;
    }
}

TracePluginLibrary::~TracePluginLibrary() {
    if (libraryHandle) freeLibrary(libraryHandle);
}

vuruvi::CAInterface* Zub::v1::PluginWrapper1::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                              vuruvi::if_rev_t* actualRev) {
    if (ifName && std::strcmp(ifName, IFNAME()) == 0) {
        if (minRev > 1) return nullptr;
        if (actualRev) *actualRev = 1;
        return this;
    }
    return wrapped_->ObtainInterface(ifName, minRev, actualRev);
}
