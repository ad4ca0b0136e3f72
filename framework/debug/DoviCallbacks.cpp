#include "framework/debug/DoviCallbacks.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zt {

DoviCallbackList::DoviCallbackList(MasterConnector<void(uint32_t, uint32_t)>* modeChangeHook)
    : registry_("DoviBase::CallbackObj"), modeChangeHook_(modeChangeHook) {
    registry_.RegisterInterface("vuruvi.CAInterface", 0, this);
    registry_.RegisterInterface("vuruvi.CAInterfaceRegistry", 0, &registry_);
    registry_.RegisterInterface(vuruvi::DoviCallbackObj::IFNAME(), vuruvi::DoviCallbackObj::IFREVISION(), this);
}

DoviCallbackList::~DoviCallbackList() = default;

vuruvi::DoviReturn_t DoviCallbackList::add(vuruvi::DoviCallbackObj* callback, const char* enable) {
    if (!callback || !enable)
        return vuruvi::DOVI_STATUS_IllegalArgument;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Entry entry{callback, {}};
    std::memcpy(entry.enable.data(), enable, entry.enable.size());
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.callback == callback; });
    if (found != entries_.end())
        found->enable = entry.enable;
    else
        entries_.push_back(entry);
    return vuruvi::DOVI_STATUS_OK;
}

vuruvi::DoviReturn_t DoviCallbackList::remove(vuruvi::DoviCallbackObj* callback) {
    if (!callback)
        return vuruvi::DOVI_STATUS_ArgNotSupported;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.callback == callback; });
    if (found == entries_.end())
        return vuruvi::DOVI_STATUS_IllegalArgument;
    entries_.erase(found);
    return vuruvi::DOVI_STATUS_OK;
}

template <class Visit>
bool DoviCallbackList::visitEnabled(uint32_t kind, Visit visit) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A copy, so an entry removed by a callback on this thread does not disturb the walk.
    std::vector<Entry> entries = entries_;
    for (const Entry& entry : entries) {
        if (entry.enable[kind] && visit(entry.callback))
            return true;
    }
    return false;
}

bool DoviCallbackList::anyEnabled(uint32_t kind) {
    return visitEnabled(kind, [](vuruvi::DoviCallbackObj*) { return true; });
}

vuruvi::CAInterface* DoviCallbackList::ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                                       vuruvi::if_rev_t* actualRev) {
    return registry_.ObtainInterface(ifName, minRev, actualRev);
}

uint32_t DoviCallbackList::appliOpen(const char* fileName, const char* mode) {
    uint32_t stream = 0xFFFFFFFFu;
    if (fileName && mode)
        visitEnabled(vuruvi::DOVI_CB_AppliOpen, [&](vuruvi::DoviCallbackObj* c) {
            stream = c->appliOpen(fileName, mode);
            return true;
        });
    return stream;
}

void DoviCallbackList::appliInput(uint32_t streamId, uint32_t count, uint32_t* actualCount, char* buffer) {
    if (actualCount && buffer)
        visitEnabled(vuruvi::DOVI_CB_AppliInput, [&](vuruvi::DoviCallbackObj* c) {
            c->appliInput(streamId, count, actualCount, buffer);
            return true;
        });
}

void DoviCallbackList::appliOutput(uint32_t streamId, uint32_t count, uint32_t* actualCount, const char* buffer) {
    if ((streamId != 1 && streamId != 2) || !actualCount || !buffer)
        return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    bool delivered = false;
    visitEnabled(vuruvi::DOVI_CB_AppliOutput, [&](vuruvi::DoviCallbackObj* c) {
        c->appliOutput(streamId, count, actualCount, buffer);
        delivered = true;
        return false;
    });
    if (delivered)
        return;
    std::string text(buffer, count);
    doString(text.c_str());
    *actualCount = count;
}

uint32_t DoviCallbackList::appliClose(uint32_t streamId) {
    uint32_t result = 0;
    visitEnabled(vuruvi::DOVI_CB_AppliClose, [&](vuruvi::DoviCallbackObj* c) {
        result = c->appliClose(streamId);
        return true;
    });
    return result;
}

void DoviCallbackList::doString(const char* text) {
    if (text)
        visitEnabled(vuruvi::DOVI_CB_String, [&](vuruvi::DoviCallbackObj* c) {
            c->doString(text);
            return false;
        });
}

void DoviCallbackList::modeChange(uint32_t newMode, uint32_t breakpointId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (modeChangeHook_ && modeChangeHook_->isBound())
        (*modeChangeHook_)(newMode, breakpointId);
    visitEnabled(vuruvi::DOVI_CB_ModeChange, [&](vuruvi::DoviCallbackObj* c) {
        c->modeChange(newMode, breakpointId);
        return false;
    });
}

void DoviCallbackList::reset(uint32_t resetLevel) {
    visitEnabled(vuruvi::DOVI_CB_Reset, [&](vuruvi::DoviCallbackObj* c) {
        c->reset(resetLevel);
        return false;
    });
}

void DoviCallbackList::cycleTick() {
    visitEnabled(vuruvi::DOVI_CB_CycleTick, [&](vuruvi::DoviCallbackObj* c) {
        c->cycleTick();
        return false;
    });
}

void DoviCallbackList::killInterface() {
    visitEnabled(vuruvi::DOVI_CB_KillInterface, [&](vuruvi::DoviCallbackObj* c) {
        c->killInterface();
        return false;
    });
}

uint32_t DoviCallbackList::bypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength,
                                  char* response) {
    uint32_t result = 0;
    if (command)
        visitEnabled(vuruvi::DOVI_CB_Bypass, [&](vuruvi::DoviCallbackObj* c) {
            if (uint32_t answer = c->bypass(commandLength, command, maxResponseLength, response))
                result = answer;
            return false;
        });
    return result;
}

uint32_t DoviCallbackList::lookupSymbol(uint32_t symbolLength, const char* symbol, uint32_t maxResponseLength,
                                        char* response) {
    if (!symbol)
        return 1;
    bool found = visitEnabled(vuruvi::DOVI_CB_LookupSymbol, [&](vuruvi::DoviCallbackObj* c) {
        return c->lookupSymbol(symbolLength, symbol, maxResponseLength, response) == 0;
    });
    return found ? 0 : 1;
}

void DoviCallbackList::refresh(uint32_t reason) {
    visitEnabled(vuruvi::DOVI_CB_Refresh, [&](vuruvi::DoviCallbackObj* c) {
        c->refresh(reason);
        return false;
    });
}

} // namespace zt
