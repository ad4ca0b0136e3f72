// Plug-in libraries: loading, and the table of plain functions through which a plug-in talks to
// the global instance.
#include "ostrel/OstrelGlobalInstance.h"

#include "ostrel/OstrelUtilities.h"

#include <dlfcn.h>

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kPath = makeU64JsonKey("path");
const char kEntryPoint[] = "ostrelInitPlugin";

using EntryPoint = void (*)(const uint64_t* table);

// Nothing is thrown back into a plug-in: exceptions become codes.
template <class Body>
int64_t guarded(void* context, Body body) {
    if (!context)
        return E_invalid_context;
    try {
        return body();
    } catch (const OstrelErrorException& error) {
        return error.getErrorCode();
    } catch (...) {
        return E_internal_error;
    }
}

} // namespace

struct PluginConnection {
    using Plugin = OstrelGlobalInstance::Plugin;

    static int64_t registerChannel(void* context, const uint64_t* description, uint64_t* channelId) {
        return guarded(context, [&]() -> int64_t {
            if (!description || !description[1])
                return E_unsupported_argument_value;
            Plugin& plugin = *static_cast<Plugin*>(context);
            auto channel = std::make_unique<OstrelCChannel>(reinterpret_cast<OstrelCChannel::Handler>(description[1]),
                                                            reinterpret_cast<void*>(description[2]));
            const uint64_t id = plugin.owner->registerOstrelInterface(channel.get());
            plugin.channels.push_back(std::move(channel));
            {
                std::lock_guard<std::mutex> lock(plugin.owner->channelOwnersLock_);
                plugin.owner->channelOwners_[id] = plugin.path;
            }
            if (channelId)
                *channelId = id;
            return E_ok;
        });
    }

    static int64_t unregisterChannel(void* context, uint64_t channelId) {
        return guarded(context, [&]() -> int64_t {
            static_cast<Plugin*>(context)->owner->unregisterOstrelInterface(channelId);
            return E_ok;
        });
    }

    static int64_t handleMessage(void* context, const uint64_t* words) {
        return guarded(context, [&]() -> int64_t {
            if (!words || (words[0] >> 60) != 0xE)
                return E_malformatted_request;
            static_cast<Plugin*>(context)->owner->ostrelHandleMessage(words, messageLengthWords(words[0]));
            return E_ok;
        });
    }

    static int64_t processEvents(void* context, bool wait) {
        return guarded(context,
                       [&]() -> int64_t { return static_cast<Plugin*>(context)->owner->processEvents(wait); });
    }
};

OstrelGlobalInstance::Plugin::~Plugin() {
    channels.clear();
    if (library)
        dlclose(library);
}

void OstrelGlobalInstance::loadPlugin(const std::string& path) {
    std::lock_guard<std::mutex> lock(pluginLock_);
    if (plugins_.count(path))
        throw OstrelErrorExceptionString(E_plugin_already_loaded, "Plugin \"" + path + "\" has already been loaded");
    auto plugin = std::make_unique<Plugin>();
    plugin->owner = this;
    plugin->path = path;
    plugin->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin->library)
        throw OstrelErrorExceptionString(E_error_loading_dso, "Failed to open DSO \"" + path + "\"");
    dlerror();
    auto entry = reinterpret_cast<EntryPoint>(dlsym(plugin->library, kEntryPoint));
    if (!entry) {
        const char* text = dlerror();
        if (text && *text)
            throw OstrelInternalError(std::string("Failed to find symbol \"") + kEntryPoint + "\": " + text);
        throw OstrelErrorExceptionString(E_invalid_plugin, "Invalid plugin entry point");
    }
    const uint64_t table[6] = {0,
                               reinterpret_cast<uint64_t>(plugin.get()),
                               reinterpret_cast<uint64_t>(&PluginConnection::registerChannel),
                               reinterpret_cast<uint64_t>(&PluginConnection::unregisterChannel),
                               reinterpret_cast<uint64_t>(&PluginConnection::handleMessage),
                               reinterpret_cast<uint64_t>(&PluginConnection::processEvents)};
    entry(table);
    plugins_[path] = std::move(plugin);
}

void OstrelGlobalInstance::pluginLoadFunction(OstrelU64JsonRequestReader& request) {
    const std::string path = readArgument<std::string>(request, kPath);
    try {
        loadPlugin(path);
    } catch (const OstrelErrorException&) {
        throw;
    } catch (...) {
        throw OstrelErrorExceptionString(E_internal_error, "Error loading plugin");
    }
    std::vector<InstanceInfo> list;
    {
        std::lock_guard<std::mutex> lock(registryLock_);
        for (uint64_t id = 0; id < records_.size(); ++id)
            if (records_[id].occupied() && records_[id].pluginPath == path)
                list.push_back(InstanceInfo{id, records_[id].name, {}});
    }
    OstrelU64JsonArrayWriter array = request.beginResult().openArray();
    for (const InstanceInfo& info : list) {
        writeRecord(array.writer(), info);
        array.count();
    }
}

} // namespace ostrel::r0main
