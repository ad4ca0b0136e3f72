#include "debug/server/DoviServer.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vuruvi {

DoviServer::DoviServer(IResponseReceiver* responseReceiver, ICallSender* callSender)
    : responseReceiver_(responseReceiver), callSender_(callSender) {
    interfaceRegistry_.RegisterInterface("vuruvi.DoviCallbackObj2", 0, static_cast<DoviCallbackObj*>(this));
    interfaceRegistry_.RegisterInterface("vuruvi.DoviProfilingCallbacks2", 0, static_cast<DoviProfilingCallbacks*>(this));
    interfaceRegistry_.RegisterInterface("vuruvi.DoviErrorCallback2", 0, static_cast<DoviErrorCallback*>(this));
    interfaceRegistry_.RegisterInterface("vuruvi.DoviSimulationCallback2", 0, static_cast<DoviSimulationCallback*>(this));
}

DoviServer::~DoviServer() {
    if (simulation_)
        simulation_->RemoveCallbackObject(static_cast<DoviSimulationCallback*>(this));
}

CAInterface* DoviServer::ObtainInterface(const char* ifName, if_rev_t minRev, if_rev_t* actualRev) {
    return interfaceRegistry_.ObtainInterface(ifName, minRev, actualRev);
}

void DoviServer::setTarget(Dovi* target, DoviWrapperHostInterface* wrapper) {
    target_ = target;
    if (target_) {
        const char all[DOVI_CB_Count] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        callbacksAdded_ = target_->DoviXfaceAddCallback(static_cast<DoviCallbackObj*>(this), all) == DOVI_STATUS_OK;
        profiling_ = static_cast<DoviProfiling*>(target_->ObtainInterface("vuruvi.DoviProfiling2", 0, nullptr));
    }
    wrapper_ = wrapper;
}

void DoviServer::detachFromTarget() {
    if (target_ && callbacksAdded_.exchange(false))
        target_->DoviXfaceRemoveCallback(static_cast<DoviCallbackObj*>(this));
}

DoviDisassembler* DoviServer::getTargetDisassembler() { return target_ ? target_->DoviGetDisassembler() : nullptr; }

void DoviServer::channelClosed(IChannel* channel) {
    std::lock_guard<std::mutex> hold(lock_);
    removeChannel(channel);
}

size_t DoviServer::callbackCount() {
    std::lock_guard<std::mutex> hold(lock_);
    return callbacks_.size();
}

// ---- Per-channel objects ----

DoviServerCallback* DoviServer::findCallback(IChannel* channel) {
    for (auto& callback : callbacks_)
        if (callback->channel() == channel)
            return callback.get();
    return nullptr;
}

bool DoviServer::channelHasCallback(IChannel* channel) { return findCallback(channel) != nullptr; }

namespace {

template <class List> void removeBound(List& list, IChannel* channel) {
    list.erase(std::remove_if(list.begin(), list.end(), [channel](const auto& each) { return each->channel() == channel; }),
               list.end());
}

} // namespace

void DoviServer::removeChannel(IChannel* channel) {
    removeBound(callbacks_, channel);
    removeBound(errorCallbacks_, channel);
    removeBound(simulationCallbacks_, channel);
    pendingInputNames_.erase(channel);
    std::lock_guard<std::mutex> input(inputLock_);
    ++channelRemovals_;
    inputCondition_.notify_all();
}

void DoviServer::removeSimulationCallbacks(IChannel* channel) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        removeBound(errorCallbacks_, channel);
    }
    std::lock_guard<std::mutex> hold(lock_);
    removeBound(simulationCallbacks_, channel);
}

DoviServerCallback* DoviServer::getOrCreateCallback(IChannel* channel, const bool (&flags)[DOVI_CB_Count]) {
    std::lock_guard<std::mutex> hold(lock_);
    if (DoviServerCallback* existing = findCallback(channel))
        if (!channel->isValid())
            return existing;
    callbacks_.push_back(std::make_unique<DoviServerCallback>(channel, callSender_, flags));
    DoviServerCallback* created = callbacks_.back().get();
    if (created->peerVersion() <= DoviWireCodec::kVersion7_0)
        created->setFlag(DOVI_CB_AppliInput, false);
    auto pending = pendingInputNames_.find(channel);
    if (pending != pendingInputNames_.end()) {
        created->setFlag(DOVI_CB_AppliInput, true);
        created->setDebuggerName(pending->second);
        pendingInputNames_.erase(pending);
    }
    return created;
}

DoviServerErrorCallback* DoviServer::addErrorCallback(IChannel* channel, uint64_t objectHandle) {
    std::lock_guard<std::mutex> hold(lock_);
    errorCallbacks_.push_back(std::make_unique<DoviServerErrorCallback>(channel, callSender_, objectHandle));
    return errorCallbacks_.back().get();
}

DoviServerSimulationCallback* DoviServer::addSimulationCallback(IChannel* channel, uint64_t objectHandle,
                                                                const bool (&flags)[3]) {
    std::lock_guard<std::mutex> hold(lock_);
    simulationCallbacks_.push_back(std::make_unique<DoviServerSimulationCallback>(channel, callSender_, objectHandle, flags));
    return simulationCallbacks_.back().get();
}

void DoviServer::notifyInput() {
    std::lock_guard<std::mutex> input(inputLock_);
    inputReady_ = true;
    inputCondition_.notify_all();
}

DoviSimulationFactory* DoviServer::factoryFor(uint64_t handle) {
    if (!broker_ || handle == 0)
        return nullptr;
    // Only a factory the broker lists is ever called: any other handle counts as null.
    constexpr uint32_t kBatch = 100;
    DoviSimulationFactory* factories[kBatch] = {};
    for (uint32_t start = 0; start < 100 * kBatch;) {
        uint32_t count = 0;
        if (broker_->GetSimulationFactories(start, kBatch, factories, &count) != DOVI_STATUS_OK)
            return nullptr;
        count = std::min(count, kBatch);
        for (uint32_t i = 0; i < count; ++i)
            if (factories[i] && reinterpret_cast<uintptr_t>(factories[i]) == handle)
                return factories[i];
        start += count;
        if (count != kBatch)
            break;
    }
    return nullptr;
}

// ---- Fan-out ----

uint32_t DoviServer::appliOpen(const char* fileName, const char* mode) {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t result = 0xFFFFFFFFu;
    for (auto& callback : callbacks_)
        result = callback->appliOpen(fileName, mode);
    return result;
}

uint32_t DoviServer::appliClose(uint32_t streamId) {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t result = 0xFFFFFFFFu;
    for (auto& callback : callbacks_)
        result = callback->appliClose(streamId);
    return result;
}

void DoviServer::appliOutput(uint32_t streamId, uint32_t count, uint32_t* actualCount, const char* buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    bool taken = false;
    for (auto& callback : callbacks_)
        if (callback->enabled(DOVI_CB_AppliOutput)) {
            callback->appliOutput(streamId, count, actualCount, buffer);
            taken = true;
        }
    if (taken)
        return;
    const std::string text = buffer ? std::string(buffer, count) : std::string();
    for (auto& callback : callbacks_)
        if (callback->enabled(DOVI_CB_String)) {
            callback->doString(text.c_str());
            taken = true;
            if (actualCount)
                *actualCount = count;
        }
    if (taken)
        return;
    std::printf("%s", text.c_str());
    std::fflush(stdout);
    if (actualCount)
        *actualCount = count;
}

void DoviServer::appliInput(uint32_t streamId, uint32_t count, uint32_t* actualCount, char* buffer) {
    std::unique_lock<std::mutex> hold(lock_);
    if (streamId != 0) {
        for (auto& callback : callbacks_)
            callback->appliInput(streamId, count, actualCount, buffer);
        return;
    }
    DoviServerCallback* asked = nullptr;
    for (auto& callback : callbacks_)
        if (callback->enabled(DOVI_CB_AppliInput)) {
            asked = callback.get();
            break;
        }
    if (!asked) {
        hold.unlock();
        if (wrapper_)
            wrapper_->readConsoleInput(0, count, actualCount, buffer);
        return;
    }
    {
        std::lock_guard<std::mutex> input(inputLock_);
        inputReady_ = false;
    }
    asked->appliInput(0, count, actualCount, buffer);
    IChannel* channel = asked->channel();
    for (;;) {
        uint64_t removals;
        {
            std::lock_guard<std::mutex> input(inputLock_);
            if (inputReady_ || !channelHasCallback(channel))
                break;
            removals = channelRemovals_;
        }
        // The server lock is free during the wait, so the channel can go away meanwhile.
        hold.unlock();
        {
            std::unique_lock<std::mutex> input(inputLock_);
            inputCondition_.wait(input, [&] { return inputReady_ || channelRemovals_ != removals; });
        }
        hold.lock();
    }
    if (channelHasCallback(channel)) {
        DoviServerCallback* again = nullptr;
        for (auto& callback : callbacks_)
            if (callback.get() == asked)
                again = asked;
        for (auto& callback : callbacks_)
            if (!again && callback->channel() == channel && callback->enabled(DOVI_CB_AppliInput))
                again = callback.get();
        if (again) {
            again->appliInput(0, count, actualCount, buffer);
            return;
        }
    }
    hold.unlock();
    if (wrapper_)
        wrapper_->readConsoleInput(0, count, actualCount, buffer);
}

#define DOVI_FAN_OUT(list, call)        \
    do {                                \
        std::lock_guard<std::mutex> hold(lock_); \
        for (auto& each : list)         \
            each->call;                 \
    } while (0)

void DoviServer::doString(const char* text) { DOVI_FAN_OUT(callbacks_, doString(text)); }
void DoviServer::modeChange(uint32_t newMode, uint32_t breakpointId) {
    DOVI_FAN_OUT(callbacks_, modeChange(newMode, breakpointId));
}
void DoviServer::reset(uint32_t resetLevel) { DOVI_FAN_OUT(callbacks_, reset(resetLevel)); }
void DoviServer::cycleTick() { DOVI_FAN_OUT(callbacks_, cycleTick()); }
void DoviServer::refresh(uint32_t reason) { DOVI_FAN_OUT(callbacks_, refresh(reason)); }
void DoviServer::profileResourceAccess(const char* resource, uint32_t value) {
    DOVI_FAN_OUT(callbacks_, profileResourceAccess(resource, value));
}
void DoviServer::profileRegisterHazard(const DoviProfileRegisterHazard_t* hazard) {
    DOVI_FAN_OUT(callbacks_, profileRegisterHazard(hazard));
}
void DoviServer::Error(uint32_t severity, int32_t errorCode, uint32_t erroneousParameterId, const char* message) {
    DOVI_FAN_OUT(errorCallbacks_, Error(severity, errorCode, erroneousParameterId, message));
}
void DoviServer::simMessage(const char* message) { DOVI_FAN_OUT(simulationCallbacks_, simMessage(message)); }
void DoviServer::simKilled() { DOVI_FAN_OUT(simulationCallbacks_, simKilled()); }

#undef DOVI_FAN_OUT

uint32_t DoviServer::bypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength, char* response) {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t result = 0;
    for (auto& callback : callbacks_)
        result = callback->bypass(commandLength, command, maxResponseLength, response);
    return result;
}

uint32_t DoviServer::lookupSymbol(uint32_t symbolLength, const char* symbol, uint32_t maxResponseLength,
                                  char* response) {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t result = 0;
    for (auto& callback : callbacks_)
        result = callback->lookupSymbol(symbolLength, symbol, maxResponseLength, response);
    return result;
}

void DoviServer::simShutdown() {
    // Not under the server lock: a target holds its own lock while it calls back into this one.
    if (target_ && callbacksAdded_.exchange(false))
        target_->DoviXfaceRemoveCallback(static_cast<DoviCallbackObj*>(this));
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& each : simulationCallbacks_)
        each->simShutdown();
}

void DoviServer::killInterface() {
    std::lock_guard<std::mutex> hold(lock_);
    // The target counts as gone: a later detach does not call it.
    callbacksAdded_ = false;
    killDebuggers();
}

void DoviServer::disconnectDebuggers() {
    std::lock_guard<std::mutex> hold(lock_);
    killDebuggers();
}

void DoviServer::killDebuggers() {
    std::vector<DoviServerCallback*> snapshot;
    for (auto& callback : callbacks_)
        snapshot.push_back(callback.get());
    for (DoviServerCallback* each : snapshot) {
        const bool stillListed = std::any_of(callbacks_.begin(), callbacks_.end(),
                                             [each](const auto& callback) { return callback.get() == each; });
        if (!stillListed)
            continue;
        IChannel* channel = each->channel();
        each->killInterface();
        removeChannel(channel);
    }
}

} // namespace vuruvi
