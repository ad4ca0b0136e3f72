#include "framework/viz/DoviCallbackObj.h"

#include "framework/viz/GlobalAccessors.h"
#include "framework/viz/SimulationEngine.h"

#include <cstdio>

namespace viz {

namespace {

const char kId[] = "DoviCallbackObj";
const char kFile[] = "Framework/viz/VIZDoviCallbackObj";

} // namespace

DoviCallbackObj::DoviCallbackObj(SimulationEngine* engine, vuruvi::Dovi* target, const std::string& instanceName)
    : engine_(engine), target_(target), instanceName_(instanceName) {
    registry_.RegisterInterface("vuruvi.CAInterface", 0, &registry_);
    registry_.RegisterInterface("vuruvi.CAInterfaceRegistry", 0, &registry_);
    registry_.RegisterInterface(vuruvi::DoviCallbackObj::IFNAME(), 0, this);
}

// A target the engine no longer knows may be gone already: it is not called.
DoviCallbackObj::~DoviCallbackObj() {
    if (target_ && engine_ && engine_->hasTargetRecord(instanceName_))
        target_->DoviXfaceRemoveCallback(this);
}

vuruvi::CAInterface* DoviCallbackObj::ObtainInterface(const char* name, vuruvi::if_rev_t minRev,
                                                      vuruvi::if_rev_t* actualRev) {
    return registry_.ObtainInterface(name, minRev, actualRev);
}

void DoviCallbackObj::doString(const char* text) {
    if (!text)
        return;
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void DoviCallbackObj::modeChange(uint32_t newMode, uint32_t breakpointId) {
    const char* name = instanceName_.c_str();
    switch (newMode) {
    case vuruvi::DOVI_EXECMODE_Stop:
        VIZ_TRACE(kId, kFile, "modeChange('%s', newMode=DOVI_EXECMODE_Stop)", name);
        break;
    case vuruvi::DOVI_EXECMODE_Run:
        VIZ_TRACE(kId, kFile, "modeChange('%s', newMode=DOVI_EXECMODE_Run)", name);
        break;
    case vuruvi::DOVI_EXECMODE_Bpt:
        VIZ_TRACE(kId, kFile, "modeChange('%s', newMode=DOVI_EXECMODE_Bpt, bptNumber=%u)", name, breakpointId);
        break;
    case vuruvi::DOVI_EXECMODE_Error:
        VIZ_TRACE(kId, kFile, "modeChange('%s', newMode=DOVI_EXECMODE_Error)", name);
        break;
    case 5:
        VIZ_TRACE(kId, kFile, "modeChange('%s', newMode=DOVI_EXECMODE_ResetDone)", name);
        break;
    default:
        VIZ_TRACE(kId, kFile, "modeChange('%s', newMode=(unknown))", name);
        break;
    }
}

void DoviCallbackObj::reset(uint32_t) { modeChange(5, 0); }

} // namespace viz
