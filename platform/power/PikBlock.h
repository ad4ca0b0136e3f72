#pragma once
// What the debug and system power integration blocks share: a register file served on the block's
// bus slave and its debug view, the clock-control bank, the diagnostics lines and the control
// walks. Self adds its register rows, its reset values and what its reset_in does on Clear.

#include "framework/debug/DoviBase.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"
#include "platform/peripherals/DebugView.h"
#include "platform/power/ClockControl.h"
#include "platform/power/PowerRegisterReports.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Tovo4_RD_Halvard_NMS::power {

template <class Self>
class PikBlock : public zt::DescriptorComponent, private ClockHost {
protected:
    using RegisterAccess = zt::registers::RegisterAccess;
    using Registers = zt::registers::DeviceRegisters;

    template <size_t N>
    PikBlock(const zt::ComponentDescriptor& descriptor, const std::string& instanceName,
             zt::SimulationContext* context, const zt::Params& params, ClockBlock clockBlock,
             const zt::registers::Row<Self> (&rows)[N], bool traceWrites, const std::vector<DebugViewRow>& view)
        : zt::DescriptorComponent(descriptor, instanceName.c_str(), context, params),
          view_(view),
          clocks_(clockBlock, *this),
          registers_(static_cast<Self&>(*this), rows,
                     powerBlockSettings(zt::registers::kLaneReadsWordWrites, traceWrites)),
          access_(Registers::of<PikBlock, &PikBlock::readRegister, &PikBlock::writeRegister>(*this)),
          delegates_(Registers::of<PikBlock, &PikBlock::readRegister, &PikBlock::writeRegister>(*this)) {
        registers_.reset();
        registers_.setMessageSink(
            [this](uint32_t severity, const std::string& text) { report(severity, path() + text); });
        access_.serve(*static_cast<pv::Device*>(internalPort("device")));
        portAs<Signal_93>(*this, "reset_in")[proto::Signal::setValue].template bind<&PikBlock::resetInput>(this);
    }

public:
    uint32_t readRegister(uint32_t offset) {
        registers_.setDiagnostics(diagnostics());
        uint64_t value = 0;
        registers_.guardedRead(offset, 2, value, false);
        return static_cast<uint32_t>(value);
    }
    void writeRegister(uint32_t offset, uint32_t value) {
        registers_.setDiagnostics(diagnostics());
        registers_.guardedWrite(offset, 2, value, false);
    }

    void onInit() {
        if (diagnostics() > 3)
            info("::init() enter");
        walk(&zt::ZTControlProtocol::init);
        if (diagnostics() > 3)
            info("::init() leave");
    }
    void onReset(int32_t level) {
        registers_.reset();
        resetBlock(level);
    }
    // The debugger finds ETFR by its position, after the block's registers.
    void onConfigure() {
        if (dovi)
            dovi->features().nExtendedTargetFeaturesRegNum = static_cast<uint32_t>(view_.size());
    }
    void describeRegisters(zt::DebugRegisterTables& tables) { describeDebugView(tables, view_, delegates_); }

    uint64_t readClock(const RegisterAccess& a) { return clocks_.read(a.offset); }
    void writeClock(const RegisterAccess& a) { clocks_.write(a.offset, static_cast<uint32_t>(a.written)); }

protected:
    // Children first, then the clocks and Self's reset values.
    void resetBlock(int32_t level) {
        if (diagnostics() > 3)
            info("::reset() enter");
        walk(&zt::ZTControlProtocol::reset, level);
        clocks_.reset();
        static_cast<Self&>(*this).resetValues();
        if (diagnostics() > 3)
            info("::reset() leave");
    }
    uint32_t diagnostics() const { return static_cast<uint32_t>(intParameter("diagnostics")); }
    const std::string& path() {
        if (path_.empty())
            path_ = zt::getInstancePathBelowTop(*this);
        return path_;
    }
    void info(const std::string& text) { report(zt::registers::kInfo, path() + text + "\n"); }

    const std::vector<DebugViewRow>& view_;
    std::string path_;
    ClockBank clocks_;
    zt::registers::RegisterFile<Self> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;

private:
    // Set resets the block; Clear does what Self's released() says.
    void resetInput(zt::Signal::State s) {
        if (diagnostics() > 3) {
            std::printf("%s::reset_in(%s) enter\n", path().c_str(), s == zt::Signal::Set ? "Set" : "Clear");
            std::fflush(stdout);
        }
        if (s == zt::Signal::Set)
            resetBlock(0);
        else
            static_cast<Self&>(*this).released();
    }

    std::string clockPath() override { return path(); }
    uint32_t clockDiagnostics() override { return diagnostics(); }
    void clockReport(uint32_t severity, const std::string& text) override {
        report(static_cast<int32_t>(severity), text);
    }
    bool synchronous(int32_t) override { return false; }
};

} // namespace Tovo4_RD_Halvard_NMS::power
