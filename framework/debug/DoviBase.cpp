#include "framework/debug/DoviBase.h"

#include "framework/component/ComponentWithPorts.h"
#include "framework/debug/DoviParameterStore.h"
#include "framework/debug/Runnable.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace zt {

namespace {

struct TraceRevision {
    const char* name;
    vuruvi::if_rev_t available;
};
// Trace plug-ins asking for more than these get told why they found nothing.
constexpr TraceRevision kTraceRevisions[] = {{"SystemTraceInterface1", 0}, {"ComponentTraceInterface1", 2}};

// Up to and including the first ".", removed; then "." appended. "a" gives "".
std::string childPrefix(const std::string& key) {
    size_t dot = key.find('.');
    if (dot == std::string::npos)
        return std::string();
    return key.substr(dot + 1) + ".";
}

} // namespace

DoviBase::DoviBase(const std::string& instanceName, ComponentWithPorts* engine)
    : instanceName_(instanceName), registry_(instanceName.c_str()) {
    callbacks_ = std::make_unique<DoviCallbackList>(&user_.callbackModeChange);
    setTargetName("Dovi");
    setTargetVersion("1.0");
    resetLevels_ = {"Hard reset"};
    features_.nrResetLevels = 1;
    execModes_ = {"Stop", "Run", "Bpt", "Error", "HighLevelStep", "ResetDone"};
    features_.nrExecModes = static_cast<uint32_t>(execModes_.size());
    bindServedBehaviours();
    connectToSimulation(engine);
    sdovi_ = std::make_unique<SDovi>(this);
    registerInterfaces();
}

DoviBase::~DoviBase() = default;

void DoviBase::bindServedBehaviours() {
    exec_.callbackModeChangeRun.bind<&DoviBase::signalRunning>(this);
    exec_.callbackModeChangeStop.bind<&DoviBase::signalStopped>(this);
    exec_.callbackReset.bind<&DoviBase::signalResetDone>(this);
    exec_.callbackKillInterface.bind<&DoviBase::signalKillInterface>(this);
    exec_.callbackMessage.bind<&DoviBase::emitDoString>(this);
    dovi_.simShutdown.bind<&DoviBase::requestSimShutdown>(this);
    dovi_.doviRefresh.bind<&DoviBase::refreshIfStopped>(this);
}

void DoviBase::connectToSimulation(ComponentWithPorts* engine) {
    if (!engine)
        return;
    if (Port* port = engine->lookupPort("doviExec"))
        exec_.connect(*port);
    if (Port* port = engine->lookupPort("simExec"))
        sim_.connect(*port);
}

void DoviBase::registerInterfaces() {
    registry_.RegisterInterface("vuruvi.CAInterface", 0, this);
    registry_.RegisterInterface(vuruvi::Dovi::IFNAME(), vuruvi::Dovi::IFREVISION(), this);
    registry_.RegisterInterface("vuruvi.SDovi2", 0, sdovi_.get());
}

vuruvi::CAInterface* DoviBase::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                               vuruvi::if_rev_t* actualRev) {
    if (vuruvi::CAInterface* found = registry_.ObtainInterface(ifName, minRev, actualRev))
        return found;
    for (const TraceRevision& trace : kTraceRevisions) {
        if (ifName && std::strcmp(ifName, trace.name) == 0 && minRev > trace.available)
            std::fprintf(stderr,
                         "Error: Newer revision '%u' of interface '%s' requested than available (%u).\n"
                         "You need a newer release of the model to work with this trace plugin.\n",
                         minRev, ifName, trace.available);
    }
    return nullptr;
}

void DoviBase::reportError(const char* format, ...) {
    char text[1024];
    int prefix = std::snprintf(text, sizeof(text), "Error in Dovi: ");
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + prefix, sizeof(text) - prefix, format, args);
    va_end(args);
    lastError_ = text;
}

vuruvi::DoviReturn_t DoviBase::AccessFuncResultToDoviStatus(int32_t result) {
    if (result >= 0 && result <= int32_t(vuruvi::DOVI_STATUS_PermissionDenied))
        return static_cast<vuruvi::DoviReturn_t>(result);
    std::fprintf(stderr, "DoviBase::AccessFuncResultToDoviStatus(): unknown AccessFuncResult value '%d'\n", result);
    return vuruvi::DOVI_STATUS_GeneralError;
}

bool DoviBase::proxying() { return exec_.getProxyingOK.isBound() && exec_.getProxyingOK(); }

bool DoviBase::isRunning() { return exec_.getExecMode.isBound() && exec_.getExecMode() == vuruvi::DOVI_EXECMODE_Run; }

vuruvi::DoviReturn_t DoviBase::runProxied(const std::function<vuruvi::DoviReturn_t()>& call) {
    if (!proxying())
        return call();
    DoviCallRunnable runnable(call);
    vuruvi::DoviReturn_t status = exec_.runRunnable(runnable);
    return status != vuruvi::DOVI_STATUS_OK ? status : runnable.result;
}

// --- Features, errors, target information ---

void DoviBase::freezeTables() {
    if (tablesFrozen_)
        return;
    tablesFrozen_ = true;
    features_.nrMemSpaces = static_cast<uint32_t>(spaces_.size());
}

void DoviBase::queryPreamble() {
    if (setupComplete_ && !childrenAggregated_)
        aggregateChildren();
    freezeTables();
}

vuruvi::DoviReturn_t DoviBase::DoviXfaceGetFeatures(vuruvi::DoviTargetFeatures_t* features) {
    queryPreamble();
    if (!features)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    *features = features_;
    if (!user_.DoviModifyTargetFeatures.isBound())
        return vuruvi::DOVI_STATUS_OK;
    try {
        return user_.DoviModifyTargetFeatures(features);
    } catch (const std::exception& e) {
        lastError_ = e.what();
    } catch (...) {
        lastError_ = "Unknown exception occurred.";
    }
    return vuruvi::DOVI_STATUS_GeneralError;
}

vuruvi::DoviReturn_t DoviBase::DoviXfaceGetError(uint32_t maxLength, uint32_t* actualLength, char* message) {
    if (!actualLength || !message)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    size_t length = lastError_.size();
    size_t copied = std::min<size_t>(maxLength, length);
    std::memcpy(message, lastError_.data(), copied);
    if (copied < maxLength)
        message[copied] = '\0';
    *actualLength = static_cast<uint32_t>(copied);
    // A caller whose buffer was too small asks again with a larger one: keep the text for it.
    if (copied == length)
        lastError_.clear();
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviBase::DoviGetTargetInfo(vuruvi::DoviTargetInfo_t* info) {
    if (!info)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    if (!exec_.getTargetInfo.isBound())
        return vuruvi::DOVI_STATUS_CmdNotSupported;
    return exec_.getTargetInfo(this, info);
}

// --- Children ---

void DoviBase::aggregateChildren() {
    childrenAggregated_ = true;
    freezeTables();
    for (const auto& [key, child] : doviMap_) {
        if (key == instanceName_ || !child || child == this)
            continue;
        vuruvi::DoviTargetFeatures_t childFeatures;
        if (child->DoviXfaceGetFeatures(&childFeatures) != vuruvi::DOVI_STATUS_OK)
            continue;
        aggregateChild(childPrefix(key), child);
    }
    // The part every group prefix shares, up to its last ".", says nothing: drop it.
    std::vector<AggregatedGroup*> aggregated;
    for (AggregatedGroup& group : aggregatedGroups_)
        if (group.child)
            aggregated.push_back(&group);
    if (aggregated.empty())
        return;
    std::string common = aggregated.front()->prefix;
    for (AggregatedGroup* group : aggregated) {
        size_t n = 0;
        while (n < common.size() && n < group->prefix.size() && common[n] == group->prefix[n])
            ++n;
        common.resize(n);
    }
    size_t dot = common.rfind('.');
    size_t cut = dot == std::string::npos ? 0 : dot + 1;
    for (AggregatedGroup* group : aggregated)
        group->prefix.erase(0, cut);
}

void DoviBase::aggregateChild(const std::string& prefix, vuruvi::Dovi* child) {
    uint32_t nextRegister = static_cast<uint32_t>(aggregatedRegisters_.size());
    for (uint32_t index = 0;; ++index) {
        vuruvi::DoviRegGroup_t group;
        uint32_t got = 0;
        if (child->DoviRegGetGroups(index, 1, &got, &group) != vuruvi::DOVI_STATUS_OK || got == 0)
            break;
        aggregatedGroups_.push_back({prefix, index, child, nextRegister});
        ++features_.nrRegisterGroups;
        std::vector<vuruvi::DoviRegInfo_t> infos(group.numRegsInGroup);
        uint32_t count = 0;
        if (!infos.empty() &&
            child->DoviRegGetMap(index, 0, group.numRegsInGroup, &count, infos.data()) != vuruvi::DOVI_STATUS_OK)
            count = 0;
        for (uint32_t i = 0; i < count; ++i)
            aggregatedRegisters_.push_back({infos[i].regNumber, child, count - i});
        nextRegister += count;
    }
    vuruvi::DoviTargetFeatures_t childFeatures;
    child->DoviXfaceGetFeatures(&childFeatures);
    for (uint32_t index = 0; index < childFeatures.nrMemSpaces; ++index) {
        vuruvi::DoviMemSpaceInfo_t space;
        uint32_t got = 0;
        if (child->DoviMemGetSpaces(index, 1, &got, &space) != vuruvi::DOVI_STATUS_OK || got == 0)
            break;
        aggregatedSpaces_.push_back({prefix, index, child, childFeatures.nrMemSpaces - index});
        ++features_.nrMemSpaces;
    }
}

// --- Operations the base leaves to others ---

vuruvi::DoviReturn_t DoviBase::DoviExecGetExceptions(uint32_t, uint32_t, uint32_t*, vuruvi::DoviException_t*) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::DoviExecAssertException(uint32_t, uint32_t) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::DoviExecGetPipeStages(uint32_t, uint32_t, uint32_t*, vuruvi::DoviPipeStage_t*) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::DoviExecGetPipeStageFields(uint32_t, uint32_t, uint32_t*,
                                                          vuruvi::DoviPipeStageField_t*) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::DoviExecUnloadApplication(const char*) { return vuruvi::DOVI_STATUS_CmdNotSupported; }
vuruvi::DoviReturn_t DoviBase::DoviGetCommitedPCs(uint32_t, uint32_t, uint32_t*, uint64_t*) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::DoviMemGetOverlays(uint32_t, uint32_t, uint32_t*, uint32_t*) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::DoviGetCacheInfo(uint32_t, vuruvi::DoviCacheInfo_t*) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::DoviCacheRead(vuruvi::DoviAddrComplete_t, uint32_t, uint8_t*, uint8_t*, bool*, bool*,
                                             uint32_t*, bool) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviReturn_t DoviBase::DoviCacheWrite(vuruvi::DoviAddrComplete_t, uint32_t, const uint8_t*, const uint8_t*,
                                              bool*, bool*, uint32_t*, bool) {
    return vuruvi::DOVI_STATUS_CmdNotSupported;
}
vuruvi::DoviAddrComplete_t DoviBase::DoviPhysicalToVirtual(vuruvi::DoviAddrComplete_t) {
    vuruvi::DoviAddrComplete_t result;
    result.location.spaceId = 0xFFFFFFFFu;
    return result;
}

} // namespace zt
