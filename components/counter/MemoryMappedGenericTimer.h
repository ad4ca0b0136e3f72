#pragma once
// Up to eight timer frames that compare the system count of a counter module against their
// programmed values: a control frame with the access controls, each timer frame in a full view
// and an EL0 view, one interrupt per frame. The timer keeps no clock: the counter module tells
// it when the count has reached a value it asked for.

#include "framework/devud/Transaction.h"
#include "platform/GeneratedComponent.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

// The per-frame non-secure masks a frame_security text gives: N frames are always open to
// non-secure accesses (forced), X frames are secure software's to open (writable), S neither.
struct FrameSecurity {
    uint32_t forced = 0;
    uint32_t writable = 0;
    // The first character that is none of N, S and X, or 0.
    char bad = 0;
};
// Reads at most `frames` characters and never past the text; an empty text lets secure
// software open every implemented frame.
FrameSecurity parseFrameSecurity(const std::string& text, uint32_t frames);

class Component__MemoryMappedGenericTimer : public zt::DescriptorComponent {
public:
    Component__MemoryMappedGenericTimer(const std::string& instanceName, zt::SimulationContext* context,
                                        const zt::Params& params);
    ~Component__MemoryMappedGenericTimer() override;

    void onInit();
    // The frames' reset: at the end of init and reset, and on a Set at timer_reset.
    void resetFrames();

private:
    struct Frame {
        uint64_t compare = 0;
        uint64_t autoCompare = 0;
        uint32_t autoReload = 0;
        bool enable = false;
        bool imask = false;
        bool status = false;
        bool autoMode = false;
        bool asserted = false;
    };

    pv::Tx_Result controlRead(pv::ReadTransaction tx);
    pv::Tx_Result controlWrite(pv::WriteTransaction tx);
    template <uint32_t N, bool El0>
    pv::Tx_Result frameRead(pv::ReadTransaction tx);
    template <uint32_t N, bool El0>
    pv::Tx_Result frameWrite(pv::WriteTransaction tx);
    pv::Tx_Result readFrame(uint32_t n, bool el0, pv::ReadTransaction tx);
    pv::Tx_Result writeFrame(uint32_t n, bool el0, pv::WriteTransaction tx);
    template <uint32_t N, bool El0>
    void bindFrame();

    uint64_t controlRegister(uint32_t offset, bool nonSecure) const;
    void writeControlRegister(uint32_t offset, uint32_t data, bool nonSecure);
    // False for an offset the frame does not have; value holds what a permitted read returns.
    bool frameRegister(uint32_t n, uint32_t offset, bool wide, uint64_t& value, int& permit);
    void writeFrameRegister(uint32_t n, uint32_t offset, uint32_t bytes, uint64_t data);
    static bool el0Allows(uint32_t offset, bool write, uint32_t control);
    bool permitted(uint32_t n, int bit) const { return bypass_ || bit < 0 || (cntacr_[n] >> bit & 1) != 0; }

    void compareUpdate(uint32_t n, uint64_t value);
    void writeCtl(uint32_t n, uint32_t data);
    void writeAutoCtl(uint32_t n, uint32_t data);
    // Fires frame n when its condition is met at count; the frame check of signalUpdate.
    void checkFrame(uint32_t n, uint64_t count);
    void signalUpdate();
    void setEnabled(bool enabled);
    void eventUpdate();
    void onTimerReset(zt::Signal::State state);

    uint64_t count();
    void requestSignal(uint64_t at);
    Signal_93& irq(uint32_t n) { return *irq_[n]; }
    bool irqConnected(uint32_t n);
    void drive(uint32_t n, zt::Signal::State state);
    void warn(const std::string& text) { report(0, text); }
    // The instance path without its first element.
    const std::string& path() const { return path_; }

    uint32_t diagnostics_;
    std::string path_;
    uint32_t cntfrq_ = 0;
    uint32_t cntnsar_ = 0;
    uint32_t cnttidr_ = 0;
    std::array<uint32_t, 8> cntacr_{};
    std::array<uint32_t, 8> cntel0acr_{};
    uint32_t writableMask_ = 0;
    uint32_t forcedMask_ = 0;
    bool bypass_ = false;
    uint32_t el0Implemented_ = 0;
    uint32_t frames_ = 1;
    std::map<uint32_t, std::string> names_;
    std::array<Frame, 8> frame_{};
    CounterInterface_93* counter_ = nullptr;
    std::array<Signal_93*, 8> irq_{};
};

zt::ComponentFactory* MemoryMappedGenericTimer_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
