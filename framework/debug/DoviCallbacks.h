#pragma once
// The debuggers registered with one debug adaptor, presented as one callback object that fans
// every call out to the entries that enabled its kind.

#include "framework/component/Connector.h"
#include "vuruvi/CAInterfaceRegistry.h"
#include "vuruvi/Dovi.h"

#include <array>
#include <mutex>
#include <vector>

namespace zt {

class DoviCallbackList : public vuruvi::DoviCallbackObj {
public:
    // modeChangeHook: the component's own mode-change behaviour, called before the debuggers.
    explicit DoviCallbackList(MasterConnector<void(uint32_t, uint32_t)>* modeChangeHook);
    ~DoviCallbackList() override;

    vuruvi::DoviReturn_t add(vuruvi::DoviCallbackObj* callback, const char* enable);
    vuruvi::DoviReturn_t remove(vuruvi::DoviCallbackObj* callback);
    bool anyEnabled(uint32_t kind);

    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t minRev,
                                         vuruvi::if_rev_t* actualRev) override;
    uint32_t appliOpen(const char* fileName, const char* mode) override;
    void appliInput(uint32_t streamId, uint32_t count, uint32_t* actualCount, char* buffer) override;
    void appliOutput(uint32_t streamId, uint32_t count, uint32_t* actualCount, const char* buffer) override;
    uint32_t appliClose(uint32_t streamId) override;
    void doString(const char* text) override;
    void modeChange(uint32_t newMode, uint32_t breakpointId) override;
    void reset(uint32_t resetLevel) override;
    void cycleTick() override;
    void killInterface() override;
    uint32_t bypass(uint32_t commandLength, const char* command, uint32_t maxResponseLength,
                    char* response) override;
    uint32_t lookupSymbol(uint32_t symbolLength, const char* symbol, uint32_t maxResponseLength,
                          char* response) override;
    void refresh(uint32_t reason) override;

private:
    struct Entry {
        vuruvi::DoviCallbackObj* callback;
        std::array<char, vuruvi::DOVI_CB_Count> enable;
    };
    // Calls each enabled entry in order until visit answers true; under the lock.
    template <class Visit>
    bool visitEnabled(uint32_t kind, Visit visit);

    std::recursive_mutex lock_;
    std::vector<Entry> entries_;
    vuruvi::CAInterfaceRegistry registry_;
    MasterConnector<void(uint32_t, uint32_t)>* modeChangeHook_;
};

} // namespace zt
