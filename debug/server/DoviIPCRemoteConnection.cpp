#include "debug/server/DoviIPCRemoteConnection.h"

#include "framework/component/ComponentFactory.h"
#include "framework/component/EnvironmentVariables.h"
#include "framework/corvan/StaticDebugRecords.h"
#include "vuruvi/DoviBroker.h"

#include <cstdio>
#include <cstring>

namespace DoviIPCRemoteConnection {

namespace {

CallLoggerFactory& callLoggerFactory() {
    static CallLoggerFactory factory;
    return factory;
}

CallLoggerRelease& callLoggerRelease() {
    static CallLoggerRelease release;
    return release;
}

// The instance whose targets the process's server publishes.
Plugin* g_serving = nullptr;

constexpr uint32_t kTargetBatch = 100;
// Far beyond any platform; a simulation that keeps answering full batches cannot spin for ever.
constexpr uint32_t kMostTargets = 1u << 20;

bool named(const char* ifName, const char* name) { return ifName && std::strcmp(ifName, name) == 0; }

void copyField(char (&field)[1024], const std::string& text) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), std::min(text.size(), sizeof field - 1));
}

} // namespace

void setCallLoggerFactory(CallLoggerFactory factory, CallLoggerRelease release) {
    callLoggerFactory() = std::move(factory);
    callLoggerRelease() = std::move(release);
}

vuruvi::CAInterface* GetCAInterface() {
    static PluginFactory factory;
    return &factory;
}

vuruvi::CAInterface* PluginFactory::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                    vuruvi::if_rev_t* actualRev) {
    vuruvi::if_rev_t revision;
    if (named(ifName, "PluginFactory0") && minRev <= 1)
        revision = 1;
    else if (named(ifName, "vuruvi.CAInterface") && minRev == 0)
        revision = 0;
    else
        return nullptr;
    if (actualRev)
        *actualRev = revision;
    return this;
}

uint32_t PluginFactory::GetNumberOfParameters() {
    return static_cast<uint32_t>(zt::remoteConnectionParameters().size());
}

vuruvi::DoviReturn_t PluginFactory::GetParameterInfos(vuruvi::DoviParameterInfo_t* infos) {
    if (!infos)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    for (const vuruvi::DoviParameterInfo_t& info : zt::remoteConnectionParameters())
        *infos++ = info;
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::CAInterface* PluginFactory::Instantiate(const char* instanceName, uint32_t count,
                                                const vuruvi::DoviParameterValue_t* values) {
    auto* plugin = new Plugin(instanceName);
    for (uint32_t i = 0; values && i < count; ++i)
        plugin->applyParameter(values[i]);
    return plugin;
}

void HostInterface::dispatchRequest(vuruvi::ChannelMessage request, vuruvi::DoviCallReceiver* receiver) {
    receiver->handleRequest(request);
}

void HostInterface::getTargetInfo(const vuruvi::ServerTargetEntry& entry, vuruvi::DoviTargetInfo_t* info) {
    auto found = targets.find(entry.instanceName);
    if (found != targets.end()) {
        *info = *found->second;
        return;
    }
    copyField(info->targetName, entry.targetName);
    copyField(info->instanceName, entry.instanceName);
}

void DoviWrapperHostInterface::readConsoleInput(uint32_t stream, uint32_t maximumCount, uint32_t* count,
                                                char* buffer) {
    if (!count)
        return;
    *count = 0;
    if (stream != 0 || !buffer || maximumCount == 0)
        return;
    if (!std::fgets(buffer, static_cast<int>(std::min<uint32_t>(maximumCount, 1u << 30)), stdin)) {
        buffer[0] = '\0';
        return;
    }
    *count = static_cast<uint32_t>(std::strlen(buffer));
}

vuruvi::CAInterface* DoviCallback::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                   vuruvi::if_rev_t* actualRev) {
    if (!named(ifName, "vuruvi.DoviCallbackObj2") || minRev != 0)
        return nullptr;
    if (actualRev)
        *actualRev = 0;
    return this;
}

vuruvi::CAInterface* Plugin::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                             vuruvi::if_rev_t* actualRev) {
    vuruvi::if_rev_t revision;
    if (named(ifName, "PluginInstance0") && minRev <= 1)
        revision = 1;
    else if (named(ifName, "vuruvi.CAInterface") && minRev == 0)
        revision = 0;
    else
        return nullptr;
    if (actualRev)
        *actualRev = revision;
    return this;
}

void Plugin::applyParameter(const vuruvi::DoviParameterValue_t& value) {
    switch (value.parameterID) {
    case 0:
        remoteEnabled_ = value.intValue != 0;
        break;
    case 1:
        listenAddress_.assign(value.stringValue, strnlen(value.stringValue, sizeof value.stringValue));
        break;
    case 2:
        port_ = static_cast<int32_t>(static_cast<uint32_t>(value.intValue));
        break;
    case 3:
        range_ = static_cast<int32_t>(static_cast<uint32_t>(value.intValue));
        break;
    default:
        break;
    }
}

vuruvi::DoviReturn_t Plugin::fail(const std::string& message) {
    std::fprintf(stderr, "Error: %s: %s\n", instanceName_.c_str(), message.c_str());
    return vuruvi::DOVI_STATUS_GeneralError;
}

vuruvi::DoviReturn_t Plugin::publishTarget(vuruvi::DoviSimulation* simulation,
                                           const vuruvi::DoviTargetInfo_t& record) {
    const std::string instanceName(record.instanceName, strnlen(record.instanceName, sizeof record.instanceName));
    const std::string targetName(record.targetName, strnlen(record.targetName, sizeof record.targetName));
    hostInterface_->targets[instanceName] = std::make_unique<vuruvi::DoviTargetInfo_t>(record);
    vuruvi::CAInterface* target = simulation->GetTarget(record.id);
    auto* dovi = target ? static_cast<vuruvi::Dovi*>(target->ObtainInterface("vuruvi.Dovi2", 0, nullptr)) : nullptr;
    if (!dovi)
        return fail("error: failed to get Dovi interface for target " + std::to_string(record.id));
    if (QZEnvironmentVariables::is_env_present("ZT_ENABLE_DOVI_LOG") && callLoggerFactory()) {
        if (vuruvi::Dovi* logger = callLoggerFactory()(dovi, "Dovilog-" + instanceName)) {
            if (logger != dovi)
                callLoggers_.push_back(logger);
            dovi = logger;
        }
    }
    callbacks_.push_back(std::make_unique<DoviCallback>());
    DoviCallback* callback = callbacks_.back().get();
    const char enable[16] = {};
    const vuruvi::DoviReturn_t status = dovi->DoviXfaceAddCallback(callback, enable);
    if (status == vuruvi::DOVI_STATUS_OK)
        callback->target = dovi;
    else if (status != vuruvi::DOVI_STATUS_CmdNotSupported)
        return fail("error: failed to set Dovi callback for target " + std::to_string(record.id));
    wrappers_.push_back(std::make_unique<DoviWrapperHostInterface>(dovi));
    vuruvi::getDefaultDVRegistry()->addTarget(instanceName, wrappers_.back().get(), targetName);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t Plugin::RegisterSimulation(vuruvi::CAInterface* simulationRegistry) {
    if (g_serving && g_serving != this) {
        // The registry is the process's: a second publisher would tear it down under the first.
        std::fprintf(stderr, "Error: %s: the Dovi server of this process is already started by %s; this instance serves nothing\n",
                     instanceName_.c_str(), g_serving->GetName());
        return vuruvi::DOVI_STATUS_OK;
    }
    auto* components = simulationRegistry ? static_cast<zt::ComponentRegistry*>(simulationRegistry->ObtainInterface(
                                                "zt.ComponentRegistry", 0, nullptr))
                                          : nullptr;
    if (!components)
        return fail("cannot get ComponentRegistry interface");
    vuruvi::CAInterface* component = components->getComponent("doviSimulation");
    if (!component)
        return fail("cannot get doviSimulation component");
    auto* simulation =
        static_cast<vuruvi::DoviSimulation*>(component->ObtainInterface("vuruvi.DoviSimulation2", 0, nullptr));
    if (!simulation)
        return fail("cannot get DoviSimulation interface");

    g_serving = this;
    ownsRegistry_ = true;
    hostInterface_ = std::make_unique<HostInterface>();
    vuruvi::DVRegistry* registry = vuruvi::getDefaultDVRegistry();
    registry->setHostInterface(hostInterface_.get());

    std::vector<vuruvi::DoviTargetInfo_t> records(kTargetBatch);
    for (uint32_t start = 0; start < kMostTargets;) {
        uint32_t count = 0;
        const vuruvi::DoviReturn_t status = simulation->GetTargetInfos(start, kTargetBatch, records.data(), &count);
        if (status == vuruvi::DOVI_STATUS_IllegalArgument && start > 0)
            break;
        if (status != vuruvi::DOVI_STATUS_OK)
            return fail("error: cannot GetTargetInfos");
        count = std::min(count, kTargetBatch);
        start += count;
        for (uint32_t i = 0; i < count; ++i)
            if (publishTarget(simulation, records[i]) != vuruvi::DOVI_STATUS_OK)
                return vuruvi::DOVI_STATUS_GeneralError;
        if (count != kTargetBatch)
            break;
    }

    component = components->getComponent("doviSimulation");
    if (!component)
        return fail("cannot get doviBroker component");
    auto* broker = static_cast<vuruvi::DoviBroker*>(component->ObtainInterface("vuruvi.DoviBroker2", 0, nullptr));
    if (!broker)
        return fail("cannot get DoviBroker interface");
    registry->setBroker(broker);

    boundPort_ = remoteEnabled_ ? registry->startServer(listenAddress_.c_str(), port_, port_ + range_)
                                : registry->startServer("localhost", 7000, 7063);
    if (boundPort_ == -1)
        return fail(remoteEnabled_ ? "failed to bind to specified port (" + std::to_string(port_) + ")"
                                   : std::string("failed to bind to any port in range"));
    registry->acceptConnections();
    return vuruvi::DOVI_STATUS_OK;
}

void Plugin::Release() {
    if (ownsRegistry_) {
        vuruvi::DVRegistry* registry = vuruvi::getDefaultDVRegistry();
        if (boundPort_ != -1) {
            registry->simulationShutdown();
            registry->killInterfaces(nullptr);
            registry->releaseServer();
            registry->shutdown();
        }
        vuruvi::releaseDefaultDVRegistry();
        g_serving = nullptr;
    }
    delete this;
}

Plugin::~Plugin() {
    // A target must not call back into an object that is gone.
    for (auto& callback : callbacks_)
        if (callback->target)
            callback->target->DoviXfaceRemoveCallback(callback.get());
    callbacks_.clear();
    wrappers_.clear();
    hostInterface_.reset();
    // Last: the server and the callbacks above called through these loggers.
    for (vuruvi::Dovi* logger : callLoggers_)
        if (callLoggerRelease())
            callLoggerRelease()(logger);
    callLoggers_.clear();
}

} // namespace DoviIPCRemoteConnection
