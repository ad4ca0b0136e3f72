#pragma once
// The callback object the engine registers with each target when debugging is enabled: prints
// what a target sends as text and traces mode changes; every other callback is accepted and
// ignored. It takes itself off its target again, but only while the engine still knows it.

#include "vuruvi/CAInterfaceRegistry.h"
#include "vuruvi/Dovi.h"

#include <string>

namespace viz {

class SimulationEngine;

class DoviCallbackObj : public vuruvi::DoviCallbackObj {
public:
    DoviCallbackObj(SimulationEngine* engine, vuruvi::Dovi* target, const std::string& instanceName);
    ~DoviCallbackObj() override;
    DoviCallbackObj(const DoviCallbackObj&) = delete;
    DoviCallbackObj& operator=(const DoviCallbackObj&) = delete;

    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t minRev, vuruvi::if_rev_t* actualRev) override;
    uint32_t appliOpen(const char*, const char*) override { return 0; }
    void appliInput(uint32_t, uint32_t, uint32_t*, char*) override {}
    void appliOutput(uint32_t, uint32_t, uint32_t*, const char*) override {}
    uint32_t appliClose(uint32_t) override { return 0; }
    void doString(const char* text) override;
    void modeChange(uint32_t newMode, uint32_t breakpointId) override;
    void reset(uint32_t resetLevel) override;
    void cycleTick() override {}
    void killInterface() override {}
    uint32_t bypass(uint32_t, const char*, uint32_t, char*) override { return 0; }
    uint32_t lookupSymbol(uint32_t, const char*, uint32_t, char*) override { return 0; }
    void refresh(uint32_t) override {}

private:
    SimulationEngine* engine_;
    vuruvi::Dovi* target_;
    std::string instanceName_;
    vuruvi::CAInterfaceRegistry registry_{"viz::DoviCallbackObj"};
};

} // namespace viz
