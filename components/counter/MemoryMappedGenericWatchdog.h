#pragma once
// A two-stage watchdog timed by the system count of a counter module: software sets an offset
// and refreshes; a count reaching the compare value raises WS0 and asks again one offset later,
// a second timeout raises WS1. It keeps no clock of its own.

#include "framework/devud/Transaction.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__MemoryMappedGenericWatchdog : public zt::DescriptorComponent {
public:
    Component__MemoryMappedGenericWatchdog(const std::string& instanceName, zt::SimulationContext* context,
                                           const zt::Params& params);
    ~Component__MemoryMappedGenericWatchdog() override;

    void onInit();
    void resetWatchdog();

private:
    template <bool Refresh>
    pv::Tx_Result read(pv::ReadTransaction tx);
    template <bool Refresh>
    pv::Tx_Result write(pv::WriteTransaction tx);
    // Reports, the secure gate and the size rule shared by both frames; false when the access
    // is over (its status in status).
    bool admit(bool refreshFrame, bool isWrite, const pv::Transaction& tx, uint64_t data, pv::Tx_Result& status);

    uint64_t controlRegister(uint32_t offset, bool wide);
    uint64_t refreshRegister(uint32_t offset);
    bool identification(uint32_t offset, uint32_t pidr0, uint64_t& value) const;
    void writeControl(uint32_t offset, uint32_t bytes, uint64_t data);

    void refresh();
    void disable();
    void signalUpdate();
    void setEnabled(bool enabled);
    void eventUpdate();
    void onResetIn(zt::Signal::State state);

    uint64_t count();
    void request(uint64_t at);
    void drive(const char* port, zt::Signal::State state);
    uint64_t offset() const { return uint64_t(offsetHi_) << 32 | offsetLo_; }
    uint64_t compare() const { return uint64_t(compareHi_) << 32 | compareLo_; }
    void setCompare(uint64_t value);
    bool enabled() const { return ctrl_ & 1; }
    void warn(const std::string& text) { report(0, getName() + text + "\n"); }

    uint32_t ctrl_ = 0;
    uint32_t offsetLo_ = 0;
    uint32_t offsetHi_ = 0;
    uint32_t compareLo_ = 0;
    uint32_t compareHi_ = 0;
    bool secure_ = false;
    uint32_t diagnostics_ = 0;
    uint32_t archVersion_ = 0;
    uint32_t productId_ = 0;
    CounterInterface_93* counter_ = nullptr;
};

zt::ComponentFactory* MemoryMappedGenericWatchdog_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
