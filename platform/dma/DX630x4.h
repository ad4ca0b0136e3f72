#pragma once
// Four DX630 controllers as one device: one register port decoded into their secure and
// non-secure windows, one master port through a labeller per controller that stamps each
// transaction with its stream identity, and their interrupt lines mapped onto 224 outputs.

#include "framework/component/TraceField.h"
#include "platform/GeneratedComponent.h"
#include "platform/dma/StreamLabels.h"

#include <array>
#include <cstdint>
#include <string>

namespace pv {
class RemapRequest;
}

namespace Tovo4_RD_Halvard_NMS {

class Component__DX630x4 : public zt::DescriptorComponent {
public:
    static constexpr uint32_t kControllers = 4;
    static constexpr uint32_t kLines = 32;
    static constexpr uint32_t kFirstId = 32;
    static constexpr uint32_t kOutputs = 224;

    using InterruptTrace = trace_source_t<void(uint32_t, uint32_t, uint32_t, bool)>;
    using InterruptLostTrace = trace_source_t<void(uint32_t, uint32_t, bool)>;
    using MasterLostTrace = trace_source_t<void(uint32_t, bool)>;

    Component__DX630x4(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DX630x4() override;

    static const zt::ComponentDescriptor& descriptor();

    const DX630x4StreamLabels& streamLabels() const { return labels_; }
    InterruptTrace& interruptTrace() { return interrupt_; }
    InterruptLostTrace& interruptLostTrace() { return interruptLost_; }
    InterruptTrace& interruptMasterTrace() { return interruptMaster_; }
    MasterLostTrace& interruptMasterLostTrace() { return interruptMasterLost_; }

    // The decoder's answer for a register access: the output, or 0xFFFFFFFF for no route.
    uint32_t decodeRegisterAccess(pv::RemapRequest& request);
    // Labeller N's answer: the transaction leaves with its stream label.
    uint32_t labelTransaction(uint32_t controller, pv::RemapRequest& request);
    void sendInterrupt(uint32_t controller, uint32_t line, zt::Signal::State state);
    void sendMasterInterrupt(uint32_t controller, zt::Signal::State state);

    void onInit();

private:
    struct Line {
        Component__DX630x4* owner;
        uint32_t controller;
        uint32_t line; // kLines: the abort line
    };
    void bindInputs();
    // Drives irqs element id - 32 when the id has one; false when it has none.
    bool drive(uint32_t id, zt::Signal::State state);

    DX630x4StreamLabels labels_;
    InterruptTrace interrupt_;
    InterruptLostTrace interruptLost_;
    InterruptTrace interruptMaster_;
    MasterLostTrace interruptMasterLost_;
    std::array<Line, kControllers * (kLines + 1)> lines_{};
    std::array<std::pair<Component__DX630x4*, uint32_t>, kControllers> labellers_{};
    bool tracesRegistered_ = false;
};

zt::ComponentFactory* DX630x4_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
