#include "components/ppu/PPUMultiThread.h"

namespace PPUMTSupport {

// --- Adapter ---

void PPUMTWakerequest::describeParameters(PPUBaseNS::PowerTargetInfo& info) {
    info.boolParameter("mt_mode", false, "Multi-thread mode: each thread's wake request becomes an operating-mode "
                                         "device-active input");
    info.intParameter("thread0_op_mode_bit", 0, 31, 16, "Device-active bit set while thread 0 requests wake-up");
    info.intParameter("thread1_op_mode_bit", 0, 31, 17, "Device-active bit set while thread 1 requests wake-up");
}

PPUMTWakerequest::PPUMTWakerequest(const std::string& instanceName, zt::SimulationContext* context,
                                   const zt::Params& params)
    : zt::ComponentWithSchedulerAccess(instanceName, context) {
    mtMode_ = zt::Params::getOr<bool>(params, "mt_mode", false);
    threadOpModeBit_[0] = zt::Params::getOr<uint32_t>(params, "thread0_op_mode_bit", 16) & 31;
    threadOpModeBit_[1] = zt::Params::getOr<uint32_t>(params, "thread1_op_mode_bit", 17) & 31;
    ppuPchannel_.prequest.bind<&PPUMTWakerequest::onPowerRequest>(this);
    cpuPchannel_.pactive.bind<&PPUMTWakerequest::onCoreActive>(this);
    for (uint32_t t = 0; t < 2; ++t) {
        threadInputs_[t].owner = this;
        threadInputs_[t].thread = t;
    }
    for (ThreadInput& input : threadInputs_)
        input.port.setValue.bind(&input, [](void* self, zt::Signal::State s) {
            auto* in = static_cast<ThreadInput*>(self);
            in->owner->onThreadWake(in->thread, s);
        });
    publishPort("ppu_pchannel_s", ppuPchannel_);
    publishPort("cpu_pchannel_m", cpuPchannel_);
    publishPortArrayElement("thread_wake_request", 0, threadInputs_[0].port);
    publishPortArrayElement("thread_wake_request", 1, threadInputs_[1].port);
    publishPort("wakerequest", wakerequest_);
}

PPUMTWakerequest::~PPUMTWakerequest() = default;

void PPUMTWakerequest::warn(const char* text) { printMessage(getInstanceName() + text, zt::kSeverityWarning); }

// An unconnected core denies through the port's own default answer.
zt::PChannel::presp_t PPUMTWakerequest::onPowerRequest(uint32_t pstate) { return cpuPchannel_.prequest(pstate); }

uint32_t PPUMTWakerequest::pendingThreadBits() const {
    uint32_t bits = 0;
    for (uint32_t t = 0; t < 2; ++t)
        if (threadWakeState_[t] == zt::Signal::Set)
            bits |= 1u << threadOpModeBit_[t];
    return bits;
}

void PPUMTWakerequest::sendToPpu(uint32_t vector) {
    if (PPUBaseNS::listened(ppuPchannel_.pactive))
        ppuPchannel_.pactive(vector);
    else
        warn(" ppu_pchannel_s didn't connected to PPU");
}

void PPUMTWakerequest::onCoreActive(uint32_t vector) {
    if (!PPUBaseNS::listened(ppuPchannel_.pactive)) {
        warn(" ppu_pchannel_s didn't connected to PPU");
        return;
    }
    if (mtMode_) {
        vector |= pendingThreadBits();
        pactiveToPpu_ = vector;
    }
    ppuPchannel_.pactive(vector);
}

void PPUMTWakerequest::onThreadWake(uint32_t thread, zt::Signal::State state) {
    if (mtMode_) {
        threadWakeState_[thread] = state;
        pactiveToPpu_ = (pactiveToPpu_ & ~(1u << threadOpModeBit_[thread])) | pendingThreadBits();
        sendToPpu(pactiveToPpu_);
    }
    if (PPUBaseNS::listened(wakerequest_.setValue))
        wakerequest_.setValue(state);
    else
        warn(" wakerequest didn't connected to PPU");
}

// --- Mode switch ---

void PPUMultiThreadModeSwitch::describeParameters(PPUBaseNS::PowerTargetInfo& info) {
    info.boolParameter("mt_mode", false, "Multi-thread mode: two wake-request lines per core for cores 0 to 3");
}

PPUMultiThreadModeSwitch::PPUMultiThreadModeSwitch(const std::string& instanceName, zt::SimulationContext* context,
                                                   const zt::Params& params)
    : zt::ComponentWithSchedulerAccess(instanceName, context) {
    mtMode_ = zt::Params::getOr<bool>(params, "mt_mode", false);
    PPUMTWakerequestComponentFactory factory;
    std::array<zt::ComponentBase*, kCores> children{};
    for (uint32_t i = 0; i < kCores; ++i) {
        const std::string name = "PPUMTWakerequest[" + std::to_string(i) + "]";
        zt::Params own = params.childParams(name);
        zt::Params::setBool(own, "mt_mode", i < 4 && mtMode_);
        own["thread0_op_mode_bit"] = "16";
        own["thread1_op_mode_bit"] = "17";
        children[i] = factory.instantiate(makeChildName(name), context, own);
        addSubcomponent(std::unique_ptr<zt::ComponentBase>(children[i]));
    }
    for (uint32_t i = 0; i < kCores; ++i)
        publishPortArrayElement("pchannel_from_ppu_s", i, children[i]->findPort("ppu_pchannel_s"));
    for (uint32_t i = 0; i < kCores; ++i)
        publishPortArrayElement("pchannel_to_cpu_m", i, children[i]->findPort("cpu_pchannel_m"));
    for (uint32_t j = 0; j < kLines; ++j) {
        toThreads_[j].connect(children[j / 2]->findPortElement("thread_wake_request", int32_t(j % 2)));
        fromGic_[j].owner = this;
        fromGic_[j].index = j;
        fromGic_[j].port.setValue.bind(&fromGic_[j], [](void* self, zt::Signal::State s) {
            auto* line = static_cast<GicLine*>(self);
            line->owner->route(line->index, s);
        });
        publishPortArrayElement("wakerequest_from_gic_s", j, fromGic_[j].port);
    }
    for (uint32_t i = 0; i < kCores; ++i)
        publishPortArrayElement("wakerequest_to_ppu_m", i, children[i]->findPort("wakerequest"));
}

PPUMultiThreadModeSwitch::~PPUMultiThreadModeSwitch() {
    for (zt::Signal& line : toThreads_)
        line.disconnectAll();
}

void PPUMultiThreadModeSwitch::route(uint32_t line, zt::Signal::State state) {
    uint32_t target = line;
    if (!mtMode_) {
        if (line >= kCores) {
            printMessage(getInstanceName() + " Under non-MultiThread mode, can only use wakerequest_from_gic_s[0-7]",
                         zt::kSeverityWarning);
            return;
        }
        target = 2 * line;
    }
    if (PPUBaseNS::listened(toThreads_[target].setValue))
        toThreads_[target].setValue(state);
}

} // namespace PPUMTSupport
