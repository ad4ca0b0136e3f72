#pragma once
// The DX630 DMA controller as a platform component: two register slaves (secure and
// non-secure) in front of the engine, a bus master for its programs and data, a clock timer
// that paces it only while it has work, 32 interrupt lines and the abort line.

#include "framework/component/EventSource.h"
#include "framework/component/TraceField.h"
#include "platform/GeneratedComponent.h"
#include "platform/dma/DMAC.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pv {
class RandomContextTransactionGenerator;
}

namespace Tovo4_RD_Halvard_NMS {

// One of the engine's sources, declared from its data row; fired with its values in field order.
class EngineTraceSource final : public zt::EventSourceBase {
public:
    explicit EngineTraceSource(const qz_dx630::TraceSourceRow& row);
    // Names the source and registers its fields.
    void define();
    void fire(const uint64_t* values, size_t count);

private:
    const qz_dx630::TraceSourceRow& row_;
};

// The revision code of a revision text: 0x04, 0x14, 0x24 or 0x34 for "r0p0" to "r1p2";
// anything else prints a line on standard output and gives 0xFF.
uint8_t dx630RevisionCode(const std::string& revision);

class Component__DX630_DMAC : public zt::DescriptorComponent,
                              private qz_dx630::Callbacks,
                              private qz_dx630::TraceSink {
public:
    using RegisterTrace = trace_source_t<void(bool, uint32_t, bool, uint32_t)>;
    static constexpr uint32_t kRegisterSlots = 85;
    static constexpr uint32_t kRefusedData = 0xFAFAFAFA;

    Component__DX630_DMAC(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DX630_DMAC() override;

    static const zt::ComponentDescriptor& descriptor();

    qz_dx630::DMAC& engine() { return engine_; }
    RegisterTrace& registerReadTrace() { return registerRead_; }
    RegisterTrace& registerWriteTrace() { return registerWrite_; }
    EngineTraceSource& engineTrace(qz_dx630::Source source) { return *engineTraces_[source]; }
    // The words of the generated register description: zero from construction and every reset.
    const std::array<uint32_t, kRegisterSlots>& registerSlots() const { return registerSlots_; }

    // The debugger's memory views: space 0 secure, 1 non-secure; one unit of unitSize bytes at
    // address, values[i] the byte at address + i.
    vuruvi::DoviReturn_t debugMemoryRead(uint32_t space, uint64_t address, uint32_t unitSize, uint64_t* values);
    vuruvi::DoviReturn_t debugMemoryWrite(uint32_t space, uint64_t address, uint32_t unitSize, const uint64_t* values);

    // Both slaves hand every access of their 4 KiB to the component.
    void serveRegisterWindows();
    void onInit();
    void onReset();

private:
    class BusGenerator;

    // The engine's side of its callback port.
    void message_printer(uint32_t level, const std::string& text) override;
    void wakeup_in_ticks(uint32_t ticks) override;
    void cancel_wakeup_timer() override;
    void update_abort(bool level) override;
    void update_irq(uint32_t index, bool level) override;
    void fire(qz_dx630::Source source, const uint64_t* values, size_t count) override;
    bool listened(qz_dx630::Source source) override;

    // The component's handlers of the callback port's behaviours.
    void printMessage(uint32_t level, std::string text);
    void setTimer(uint32_t ticks);
    void cancelTimer();
    void driveAbort(bool level);
    void driveIrq(uint32_t index, bool level);

    template <bool NonSecure>
    pv::Tx_Result readAccess(pv::ReadTransaction tx);
    template <bool NonSecure>
    pv::Tx_Result writeAccess(pv::WriteTransaction tx);
    uint32_t heartBeat();
    void onResetIn(zt::Signal::State state);
    // The engine's reset and its first wake-up, then the children's reset.
    void resetEngine();
    qz_dx630::Configuration configuration();

    qz_dx630::DMAC engine_;
    RegisterTrace registerRead_;
    RegisterTrace registerWrite_;
    std::vector<std::unique_ptr<EngineTraceSource>> engineTraces_;
    std::array<uint32_t, kRegisterSlots> registerSlots_{};
    std::unique_ptr<pv::RandomContextTransactionGenerator> debugGenerator_;
    std::vector<std::unique_ptr<BusGenerator>> generators_;
    // Looked up once: the engine calls through them at every heartbeat.
    DX630CppToRuma_93* callbackPort_ = nullptr;
    TimerControl_93* timerControl_ = nullptr;
    bool tracesRegistered_ = false;
};

zt::ComponentFactory* DX630_DMAC_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
