#pragma once
// What the power components share: power-mode names, the value port that carries a power
// status, the test for a listener on an output, and one factory shape for all of them.

#include "framework/component/Component.h"
#include "framework/component/ComponentFactory.h"
#include "framework/component/Connector.h"
#include "framework/component/DebugAdaptorTargetInfo.h"
#include "framework/component/Params.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zt {
namespace pchannel {

enum power_mode_enum_t : uint32_t {
    OFF = 0,
    OFF_EMU = 1,
    MEM_RET = 2,
    MEM_RET_EMU = 3,
    LOGIC_RET = 4,
    FULL_RET = 5,
    MEM_OFF = 6,
    FUNC_RET = 7,
    ON = 8,
    WARM_RST = 9,
    DBG_RECOV = 10,
};

// The value names of power-mode trace fields.
const std::vector<std::pair<int32_t, const char*>>& powerModeNames();
// The name of a whole PSTATE word: "<unknown>" above DBG_RECOV, operating-mode bits included.
const char* powerModeName(uint32_t pstate);

} // namespace pchannel
} // namespace zt

namespace PPUBaseNS {

// One 32-bit value between peers, such as a one-hot power status; unconnected it does nothing.
class ValuePort : public zt::Port {
public:
    zt::PeerConnector<void(uint32_t)> setValue{this, "setValue", zt::DoNothing{}};
};

// An output has a listener when its call reaches a behaviour beyond the port's own default.
inline bool listened(zt::ConnectorBase& connector) {
    const zt::BehaviourList* list = connector.getActiveBehaviours();
    return list && !list->empty();
}

// The published description of a power component: its name, text and parameters.
class PowerTargetInfo : public BasicTargetInfo {
public:
    using Parameters = void (*)(PowerTargetInfo&);
    PowerTargetInfo(const char* targetName, const char* text, Parameters parameters)
        : targetName_(targetName), text_(text), parameters_(parameters) {}

    void boolParameter(const char* name, bool fallback, const char* text) {
        addBoolParameter(name, fallback, false, text);
    }
    void intParameter(const char* name, int64_t minimum, int64_t maximum, int64_t fallback, const char* text) {
        addIntParameter(name, minimum, maximum, fallback, false, text);
    }
    void stringParameter(const char* name, const char* fallback, const char* text) {
        addStringParameter(name, fallback, false, text);
    }

protected:
    void describe() override {
        setTarget(targetName_, text_, "");
        if (parameters_)
            parameters_(*this);
    }

private:
    const char* targetName_;
    const char* text_;
    Parameters parameters_;
};

// Creates T(instanceName, context, params); T gives kTargetName, kDescription and
// describeParameters.
template <class T>
class PowerComponentFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params) override {
        return new T(instanceName, context, params);
    }

protected:
    void buildTargetInfos() override {
        static PowerTargetInfo info(T::kTargetName, T::kDescription, &T::describeParameters);
        static std::once_flag built;
        static const TargetEntry* entry = nullptr;
        std::call_once(built, [] { entry = &info.getTargetInfo(); });
        addTargetInfo(*entry, "");
    }
};

} // namespace PPUBaseNS
