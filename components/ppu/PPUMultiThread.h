#pragma once
// Multi-thread support between a core's power policy unit and the core: the adapter folds each
// thread's wake request into the device-active vector, and the mode switch routes sixteen
// wake-request lines to eight adapters, per thread or per core.

#include "components/ppu/PowerComponents.h"
#include "framework/component/StandardPorts.h"

#include <array>
#include <memory>

namespace PPUMTSupport {

// Parameters "mt_mode" (false), "thread0_op_mode_bit" (16), "thread1_op_mode_bit" (17).
class PPUMTWakerequest : public zt::ComponentWithSchedulerAccess {
public:
    static constexpr const char* kTargetName = "PPUMTWakerequest";
    static constexpr const char* kDescription = "Power Policy Unit (PPU) v8.2 Multi-threaded Core Wakerequest Logic";
    static void describeParameters(PPUBaseNS::PowerTargetInfo& info);

    PPUMTWakerequest(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~PPUMTWakerequest() override;

private:
    struct ThreadInput {
        PPUMTWakerequest* owner = nullptr;
        uint32_t thread = 0;
        zt::Signal port;
    };

    zt::PChannel::presp_t onPowerRequest(uint32_t pstate);
    void onCoreActive(uint32_t vector);
    void onThreadWake(uint32_t thread, zt::Signal::State state);
    void warn(const char* text);
    void sendToPpu(uint32_t vector);
    uint32_t pendingThreadBits() const;

    uint32_t pactiveToPpu_ = 0;
    // No thread asks to wake before its input first changes.
    std::array<zt::Signal::State, 2> threadWakeState_{zt::Signal::Clear, zt::Signal::Clear};
    bool mtMode_ = false;
    std::array<uint32_t, 2> threadOpModeBit_{16, 17};
    zt::PChannel ppuPchannel_;
    zt::PChannel cpuPchannel_;
    std::array<ThreadInput, 2> threadInputs_;
    zt::Signal wakerequest_;
};

// Parameter "mt_mode" (false): eight adapters, of which the first four follow the mode.
class PPUMultiThreadModeSwitch : public zt::ComponentWithSchedulerAccess {
public:
    static constexpr uint32_t kCores = 8;
    static constexpr uint32_t kLines = 16;
    static constexpr const char* kTargetName = "PPUMultiThreadModeSwitch";
    static constexpr const char* kDescription =
        "PPU mode switch between single-thread mode and multi-thread mode. Support up to  8C x 2T";
    static void describeParameters(PPUBaseNS::PowerTargetInfo& info);

    PPUMultiThreadModeSwitch(const std::string& instanceName, zt::SimulationContext* context,
                             const zt::Params& params);
    ~PPUMultiThreadModeSwitch() override;

private:
    struct GicLine {
        PPUMultiThreadModeSwitch* owner = nullptr;
        uint32_t index = 0;
        zt::Signal port;
    };
    void route(uint32_t line, zt::Signal::State state);

    bool mtMode_ = false;
    std::array<zt::Signal, kLines> toThreads_;
    std::array<GicLine, kLines> fromGic_;
};

using PPUMTWakerequestComponentFactory = PPUBaseNS::PowerComponentFactory<PPUMTWakerequest>;
using PPUMultiThreadModeSwitchComponentFactory = PPUBaseNS::PowerComponentFactory<PPUMultiThreadModeSwitch>;

} // namespace PPUMTSupport
