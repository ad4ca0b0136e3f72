#include "framework/trace/plugins/TracePluginManager.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/ParameterLog.h"
#include "framework/trace/plugins/OstrelPluginCalls.h"

namespace {

// The process-wide request for the optional "newt" plug-in: the first byte of the global data.
uint8_t& newtRequested() { return *reinterpret_cast<uint8_t*>(&zt::getGlobalData().pluginManagerFlags); }

// Not a Windows name: the optional plug-in is a shared library of this platform.
const char* const kNewtLibrary = "newt.so";

std::string kindOf(const TracePluginLibrary& library) {
    const char* type = library.factory1 ? library.factory1->GetType() : nullptr;
    return type ? type : "TRACE";
}

std::string derivedInstanceName(const std::string& specification) {
    const size_t tag = specification.find("<<internal><");
    if (tag != std::string::npos) {
        const size_t begin = tag + 12;
        const size_t end = specification.size() >= 2 ? specification.size() - 2 : 0;
        return end > begin ? specification.substr(begin, end - begin) : std::string();
    }
    const size_t slash = specification.find_last_of("/\\:");
    std::string file = slash == std::string::npos ? specification : specification.substr(slash + 1);
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

}  // namespace

TracePluginManagerImpl::~TracePluginManagerImpl() = default;

bool TracePluginManagerImpl::loadPlugins() {
    for (const char* variable : {"QZ_TRACE_PLUGINS", "QZ_PLUGINS"}) {
        std::string list;
        if (!QZEnvironmentVariables::try_get_env(variable, list, true) || list.empty()) continue;
        for (const std::string& entry : zt::splitPluginList(list)) loadEntry(entry);
    }
    loadNewtPlugin();
    return true;
}

zt::PluginEntry zt::parsePluginEntry(std::string entry) {
    PluginEntry parsed;
    while (!entry.empty() && entry[0] == '|') {
        entry.erase(0, 1);
        const size_t close = entry.find('|');
        if (close == std::string::npos) {
            parsed.mismatchedBar = true;
            parsed.unparsed = entry;
            break;
        }
        const std::string parameter = entry.substr(0, close);
        const size_t eq = parameter.find('=');
        if (eq == std::string::npos)
            parsed.parameters[parameter] = "";
        else
            parsed.parameters[parameter.substr(0, eq)] = parameter.substr(eq + 1);
        entry.erase(0, close + 1);
    }
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) {
        parsed.instance = entry.substr(0, eq);
        parsed.specification = entry.substr(eq + 1);
    } else {
        parsed.specification = entry;
        parsed.instance = derivedInstanceName(entry);
    }
    return parsed;
}

std::vector<std::string> zt::splitPluginList(const std::string& list) {
    std::vector<std::string> entries;
    size_t begin = 0;
    for (;;) {
        const size_t end = list.find(';', begin);
        entries.push_back(list.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return entries;
}

void TracePluginManagerImpl::loadEntry(std::string text) {
    zt::PluginEntry entry = zt::parsePluginEntry(std::move(text));
    if (entry.mismatchedBar)
        std::fprintf(stderr, "Error: Mismatched '|' in env_vars[i] at '%s'\n", entry.unparsed.c_str());
    std::map<std::string, std::string>& parameters = entry.parameters;
    std::string& instance = entry.instance;
    const std::string& specification = entry.specification;
    if (instance == "newt") {
        if (newtHandled_) return;
        newtRequested() = 1;
    }
    if (instanceParameterRanges_.count(instance)) {
        std::string unique;
        for (unsigned i = 0; i < 100 && unique.empty(); ++i) {
            const std::string candidate = instance + std::to_string(i);
            if (!instanceParameterRanges_.count(candidate)) unique = candidate;
        }
        if (unique.empty()) {
            // Reusing a taken name would overwrite an earlier instance's parameters.
            std::fprintf(stderr, "Error: All instance names '%s0' to '%s99' are in use; plugin \"%s\" not loaded.\n",
                         instance.c_str(), instance.c_str(), specification.c_str());
            return;
        }
        instance = unique;
    }
    instanceOverrides_[instance] = parameters;
    addInstance(specification, instance);
    if (instance == "newt") newtHandled_ = true;
}

void TracePluginManagerImpl::addInstance(const std::string& specification, const std::string& instance) {
    const auto before = static_cast<uint32_t>(parameterInfos_.size());
    addPluginInstance(specification, instance, true);
    instanceParameterRanges_[instance] = {before, static_cast<uint32_t>(parameterInfos_.size()) - before};
}

void TracePluginManagerImpl::loadNewtPlugin() {
    if (newtHandled_) return;
    // Only on request: no library is opened by a bare name the user never asked for.
    if (newtRequested()) {
        const auto before = static_cast<uint32_t>(parameterInfos_.size());
        addPluginInstance(kNewtLibrary, "newt", true);
        instanceParameterRanges_["newt"] = {before, static_cast<uint32_t>(parameterInfos_.size()) - before};
    }
    newtHandled_ = true;
}

bool TracePluginManagerImpl::addPluginInstance(const std::string& specification, const std::string& instance,
                                               bool reportErrors) {
    TracePluginLibrary* library = nullptr;
    for (const auto& p : plugins_)
        if (p->name == specification) library = p.get();
    if (!library) {
        try {
            plugins_.push_back(std::make_unique<TracePluginLibrary>(specification));
        } catch (const std::runtime_error& e) {
            if (reportErrors && *e.what()) {
                std::fprintf(stderr, "When loading plugin \"%s\":\n%s\n", specification.c_str(), e.what());
                loadFailures_.push_back("plug-in \"" + specification + "\" not loaded: " + e.what());
            }
            return false;
        }
        library = plugins_.back().get();
    }
    library->instanceNames.push_back(instance);
    if (library->isOstrelPlugin) return addOstrelPluginInstance(library, specification, instance, reportErrors);
    const uint32_t count = library->factory->GetNumberOfParameters();
    if (count == 0) return true;
    std::vector<vuruvi::DoviParameterInfo_t> infos(count);
    library->factory->GetParameterInfos(infos.data());
    const std::string prefix = kindOf(*library) + "." + (instance == "newt" ? "" : instance + ".");
    for (vuruvi::DoviParameterInfo_t& info : infos) {
        vuruvi::setDoviText(info.name, (prefix + info.name).c_str());
        parameterInfos_.push_back(info);
    }
    return true;
}

bool TracePluginManagerImpl::addOstrelPluginInstance(TracePluginLibrary* library, const std::string& specification,
                                                     const std::string& instance, bool reportErrors) {
    auto fail = [&](const char* reason, const char* failure) {
        if (reportErrors) {
            std::fprintf(stderr, "When loading plugin \"%s\":\n%s\n", specification.c_str(), reason);
            // A library without factories is loaded again for each further instance, which the
            // registry refuses; it is loaded all the same, so the run goes on.
            if (!ostrelLoaded_.count(library))
                loadFailures_.push_back("plug-in \"" + specification + "\" not loaded: " + failure);
        }
        return false;
    };
    if (!ostrelInstance_)
        return fail("No simlulation engine Ostrel instance provided to TracePluginManager.\n"
                    "Forgot to call setOstrelInstance()?",
                    "no Ostrel instance");
    if (!ostrelParameterInfos_.count(library) && !loadOstrelPlugin(library))
        return fail("plugin load failed!", "plugin load failed");
    auto infos = ostrelParameterInfos_.find(library);
    if (infos == ostrelParameterInfos_.end()) return true;
    for (const ostrel::r0main::ResourceInfo& info : infos->second)
        parameterInfos_.push_back(zt::ostrelplugin::toDoviParameterInfo(info, instance));
    return true;
}

bool TracePluginManagerImpl::loadOstrelPlugin(TracePluginLibrary* library) {
    if (!ostrelInstance_) return false;
    std::vector<ostrel::r0main::InstanceInfo> instances;
    const std::string& path = library->path.empty() ? library->name : library->path;
    if (!zt::ostrelplugin::pluginLoad(*ostrelInstance_, path, instances)) return false;
    ostrelLoaded_.insert(library);
    for (const ostrel::r0main::InstanceInfo& info : instances) {
        if (!zt::ostrelplugin::supportsFunction(*ostrelInstance_, info.instId, "plugin_instantiate")) continue;
        ostrelFactoryInstances_[library].push_back(info.instId);
        std::vector<ostrel::r0main::ResourceInfo>& infos = ostrelParameterInfos_[library];
        // An instance that cannot answer leaves the list empty for the next one to fill.
        if (infos.empty()) zt::ostrelplugin::getInstantiationParameterInfo(*ostrelInstance_, info.instId, infos);
    }
    return true;
}

bool TracePluginManagerImpl::instantiateOstrelPlugin(TracePluginLibrary* library, const std::string& instance) {
    auto factories = ostrelFactoryInstances_.find(library);
    if (factories == ostrelFactoryInstances_.end()) return true;  // nothing to make, as after a failed load
    if (!ostrelInstance_) return false;
    const auto& values = ostrelParameterValues_[library][instance];
    for (uint64_t factory : factories->second) {
        zt::ostrelplugin::InstantiationResult result;
        if (!zt::ostrelplugin::instantiate(*ostrelInstance_, factory, instance, values, result) || !result.success)
            return false;
    }
    return true;
}

void TracePluginManagerImpl::addOstrelParameterValue(TracePluginLibrary* library, const std::string& instance,
                                                     const std::string& local,
                                                     const vuruvi::DoviParameterValue_t& value) {
    ostrel::r0main::InstantiationParameterValue record;
    for (const ostrel::r0main::ResourceInfo& info : ostrelParameterInfos_[library]) {
        if (info.name != local) continue;
        std::string text;
        if (!zt::ostrelplugin::doviValueText(value, text))
            std::fprintf(stderr, "Internal Error: invalid parameter value for param |%s|\n", local.c_str());
        record = ostrel::r0main::InstantiationParameterValue();
        zt::ostrelplugin::setFromText(record, text, info);  // the last match wins
    }
    if (record.name.empty()) {
        std::fprintf(stderr,
                     "Internal Error: Plugin parameter '%s' not found in set of supported instantiation parameters "
                     "of Ostrel plugin. Ignoring it.\n",
                     local.c_str());
        return;
    }
    ostrelParameterValues_[library][instance].push_back(std::move(record));
}

void TracePluginManagerImpl::getParameterInfos(std::vector<vuruvi::DoviParameterInfo_t>& infos) {
    infos = parameterInfos_;
    for (size_t i = 0; i < infos.size(); ++i) infos[i].id = static_cast<uint32_t>(i);
}

void TracePluginManagerImpl::getInstanceParameterValues(TracePluginLibrary* library, const std::string& instance,
                                                        const std::vector<vuruvi::DoviParameterValue_t>& given,
                                                        std::vector<vuruvi::DoviParameterValue_t>& out) {
    auto range = instanceParameterRanges_.find(instance);
    if (range == instanceParameterRanges_.end()) {
        std::fprintf(stderr, "Internal Error: Plugin instance '%s' parameter information is not present.\n",
                     instance.c_str());
        return;
    }
    const auto [first, count] = range->second;
    auto& overrides = instanceOverrides_[instance];
    for (const vuruvi::DoviParameterValue_t& value : given) {
        if (value.parameterID < first || value.parameterID >= first + count) continue;
        vuruvi::DoviParameterValue_t copy = value;
        const vuruvi::DoviParameterInfo_t& info = parameterInfos_[value.parameterID];
        // Names are "<kind>.<instance>.<name>": the kind goes first, so that an instance named
        // like its kind is still found.
        std::string name = info.name;
        const std::string kind = library ? kindOf(*library) + "." : std::string();
        if (!kind.empty() && name.rfind(kind, 0) == 0) name.erase(0, kind.size());
        std::string local;
        const size_t at = name.find(instance + ".");
        if (at != std::string::npos)
            local = name.substr(at + instance.size() + 1);
        else if (name.rfind('.') != std::string::npos)
            local = name.substr(name.rfind('.') + 1);
        auto o = overrides.find(local);
        if (o != overrides.end()) {
            const std::string& text = o->second;
            switch (info.dataType) {
            case vuruvi::DOVI_PARAM_STRING:
                vuruvi::setDoviText(copy.stringValue, text.c_str());
                break;
            case vuruvi::DOVI_PARAM_BOOL:
                if (text.empty() || text[0] == 'T' || text[0] == 't')
                    copy.intValue = 1;
                else if (text[0] == 'F' || text[0] == 'f')
                    copy.intValue = 0;
                else
                    copy.intValue = static_cast<int64_t>(std::strtoull(text.c_str(), nullptr, 0));
                break;
            case vuruvi::DOVI_PARAM_INT:
                copy.intValue = static_cast<int64_t>(std::strtoull(text.c_str(), nullptr, 0));
                break;
            default:
                std::fprintf(stderr, "Internal Error: unknown dovi param type 0x%x\n", info.dataType);
                break;
            }
            overrides.erase(o);
        }
        copy.parameterID = info.id;
        if (library && library->isOstrelPlugin) addOstrelParameterValue(library, instance, local, copy);
        out.push_back(copy);
    }
}

void TracePluginManagerImpl::instantiatePlugins(std::vector<Zub::v1::PluginInstance*>& instances,
                                                const std::vector<vuruvi::DoviParameterValue_t>& values) {
    for (const auto& library : plugins_) {
        for (const std::string& instance : library->instanceNames) {
            std::vector<vuruvi::DoviParameterValue_t> own;
            getInstanceParameterValues(library.get(), instance, values, own);
            const std::string full = kindOf(*library) + "." + instance;
            for (const auto& [name, value] : instanceOverrides_[instance])
                std::fprintf(stderr, "Warning: Unknown parameter |%s=%s| for %s\n", name.c_str(), value.c_str(),
                             full.c_str());
            if (library->isOstrelPlugin) {
                if (!instantiateOstrelPlugin(library.get(), instance))
                    std::fprintf(stderr, "Failed to instantiate plugin \"%s\" instance \"%s\".\n",
                                 library->name.c_str(), instance.c_str());
                continue;
            }
            vuruvi::CAInterface* made = library->factory->Instantiate(
                full.c_str(), static_cast<uint32_t>(own.size()), own.empty() ? nullptr : own.data());
            if (!made) {
                std::fprintf(stderr, "Failed to instantiate plugin \"%s\" instance \"%s\".\n", library->name.c_str(),
                             instance.c_str());
                continue;
            }
            if (auto* v1 = static_cast<Zub::v1::PluginInstance*>(
                    made->ObtainInterface(Zub::v0::PluginInstance::IFNAME(), 1, nullptr))) {
                instances.push_back(v1);
            } else if (auto* v0 = static_cast<Zub::v0::PluginInstance*>(
                           made->ObtainInterface(Zub::v0::PluginInstance::IFNAME(), 0, nullptr))) {
                wrappers_.push_back(std::make_unique<Zub::v1::PluginWrapper1>(v0));
                instances.push_back(wrappers_.back().get());
            } else {
                std::fprintf(stderr,
                             "Plugin \"%s\" does not implement PluginInstance interface of at least revision %u.\n"
                             "Please update the plugin to a newer version.",
                             library->name.c_str(), 1u);
            }
        }
    }
}
