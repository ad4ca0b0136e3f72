#include "ostrel/adapter/DoviOstrelAdapterManager.h"

#include "framework/component/ComponentFactory.h"
#include "ostrel/CAOstrelInterface.h"
#include "ostrel/adapter/OstrelClientCalls.h"
#include "vuruvi/DoviBroker.h"

#include <cstring>
#include <set>

namespace ostrel::r0main {

namespace {

std::string firstElement(const std::string& path) { return path.substr(0, path.find('.')); }

template <size_t N>
std::string fieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

} // namespace

std::string componentInstanceName(const std::string& instanceName, const std::string& rootPrefix) {
    if (rootPrefix.empty() || instanceName == rootPrefix || instanceName.rfind(rootPrefix + ".", 0) == 0)
        return "component." + instanceName;
    return "component." + rootPrefix + "." + instanceName;
}

std::string findRootPrefix(const std::vector<std::string>& tracePaths, const std::vector<std::string>& targetNames) {
    std::set<std::string> traceRoots;
    for (const std::string& path : tracePaths)
        traceRoots.insert(firstElement(path));
    if (traceRoots.size() != 1)
        return {};
    std::set<std::string> targetRoots;
    for (const std::string& name : targetNames)
        targetRoots.insert(firstElement(name));
    if (targetRoots.size() == 1)
        return *targetRoots.begin();
    return targetNames.empty() ? std::string() : targetNames.front();
}

std::unique_ptr<DoviOstrelAdapterManager> DoviOstrelAdapterManager::create(zt::SimulationContext& context) {
    vuruvi::CAInterface* registry = context.getGlobalInterfaceRegistry();
    AdapterManagerServices services;
    services.connection = zt::obtainOstrelConnectionInterface(registry);
    if (!services.connection)
        return nullptr;
    services.scheduler = static_cast<zt::v1_scheduler::SchedulerInterfaceForComponents*>(
        zt::obtainComponentInterface(registry, "scheduler", "zt.SchedulerInterfaceForComponents", 1, nullptr, nullptr));
    auto* simulation = static_cast<vuruvi::DoviSimulation*>(
        zt::obtainComponentInterface(registry, "doviSimulation", "vuruvi.DoviSimulation2", 0, nullptr, nullptr));
    if (simulation) {
        services.getTargetInfos = [simulation](uint32_t start, uint32_t desired, vuruvi::DoviTargetInfo_t* infos,
                                               uint32_t* actual) {
            return simulation->GetTargetInfos(start, desired, infos, actual);
        };
        services.getTarget = [simulation](uint32_t id) { return simulation->GetTarget(id); };
    }
    services.traceManager = static_cast<Zub::v1::SystemTraceInterface*>(
        zt::obtainComponentInterface(registry, "zubRegistry", "SystemTraceInterface1", 0, nullptr, nullptr));
    return std::make_unique<DoviOstrelAdapterManager>(services);
}

DoviOstrelAdapterManager::DoviOstrelAdapterManager(const AdapterManagerServices& services) {
    try {
        build(services);
    } catch (...) {
        release();
        throw;
    }
}

void DoviOstrelAdapterManager::build(const AdapterManagerServices& services) {
    // Lives while the components are looked at; leaving unregisters it.
    OstrelInstance working(services.connection, "framework.DoviOstrelAdapterManager", OSTREL_REGISTER_THROW);

    std::set<std::string> known;
    {
        std::vector<InstanceInfo> existing;
        if (working.nonThrowingCaller().instanceRegistry_getList("component", false, existing) == E_ok)
            for (const InstanceInfo& info : existing)
                known.insert(info.instName);
    }

    std::vector<vuruvi::DoviTargetInfo_t> targets;
    if (services.getTargetInfos)
        targets = readPagedList<vuruvi::DoviTargetInfo_t>(
            [&](uint32_t start, uint32_t desired, uint32_t* actual, vuruvi::DoviTargetInfo_t* records) {
                return services.getTargetInfos(start, desired, records, actual);
            },
            &working.getLogger(), "GetTargetInfos");

    std::vector<std::string> tracePaths;
    const uint32_t traceComponents = services.traceManager ? services.traceManager->getNumberOfComponents() : 0;
    for (uint32_t i = 0; i < traceComponents; ++i)
        if (const char* path = services.traceManager->getComponentName(i))
            tracePaths.push_back(path);
    std::vector<std::string> targetNames;
    for (const vuruvi::DoviTargetInfo_t& target : targets)
        targetNames.push_back(fieldText(target.instanceName));
    const std::string rootPrefix = findRootPrefix(tracePaths, targetNames);

    std::set<std::string> handled;
    for (size_t t = 0; t < targets.size(); ++t) {
        const vuruvi::DoviTargetInfo_t& info = targets[t];
        const std::string name = componentInstanceName(targetNames[t], rootPrefix);
        vuruvi::Dovi* target = services.getTarget ? services.getTarget(info.id) : nullptr;
        if (known.count(name)) {
            // Processor models answer Ostrel themselves; a name gets one adapter.
            if (handled.count(name) || info.executesSoftware)
                continue;
            InstanceInfo existing;
            instanceRegistry_getInstanceInfoByName(working.throwingCaller(), name, existing);
            OstrelInstance* instance = nullptr;
            getOstrelInstancePointer(working.throwingCaller(), existing.instId, instance);
            if (instance && !instance->adapterAttached) {
                enhanced_.emplace_back(instance->getName(),
                                       new DoviOstrelAdapter(instance, target, services.scheduler, &info));
                handled.insert(name);
            }
            continue;
        }
        auto* instance = new OstrelInstance(services.connection, name, OSTREL_REGISTER_THROW);
        created_.emplace_back(instance, nullptr);
        created_.back().second = new DoviOstrelAdapter(instance, target, services.scheduler, &info);
        known.insert(name);
    }

    // Components with trace sources only; their names are not added to `known`.
    for (uint32_t i = 0; i < traceComponents; ++i) {
        const char* path = services.traceManager->getComponentName(i);
        if (!path)
            continue;
        const std::string name = std::string("component.") + path;
        if (known.count(name))
            continue;
        Zub::v1::ComponentTraceInterface* trace = services.traceManager->getComponentTraceByIndex(i);
        vuruvi::CAInterface* component =
            trace ? trace->ObtainInterface("ComponentTraceInterface1", 2, nullptr) : nullptr;
        if (!component)
            continue;
        auto* traceInterface = static_cast<Zub::v1::ComponentTraceInterface*>(component);
        vuruvi::DoviTargetInfo_t info;
        vuruvi::setDoviText(info.targetName, traceInterface->getComponentTypeName());
        vuruvi::setDoviText(info.version, traceInterface->getComponentVersion());
        auto* instance = new OstrelInstance(services.connection, name, OSTREL_REGISTER_THROW);
        created_.emplace_back(instance, nullptr);
        created_.back().second = new DoviOstrelAdapter(instance, component, services.scheduler, &info);
    }
}

DoviOstrelAdapterManager::~DoviOstrelAdapterManager() { release(); }

void DoviOstrelAdapterManager::release() {
    for (auto& [instance, adapter] : created_) {
        adapter->detachTrace();
        delete instance;
        delete adapter;
    }
    for (auto& entry : enhanced_)
        delete entry.second;
    created_.clear();
    enhanced_.clear();
}

} // namespace ostrel::r0main
