#pragma once
// The multimedia card interface: the host side of the card slot. A command written to
// MCICommand runs on the card at once; block data moves one 32-bit word per MCIFIFO access
// straight from or into the block the card lends (no copy), and two interrupt lines follow the
// status under their masks.

#include "framework/corvan/DebugDescriptions.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterDelegates.h"
#include "framework/registers/RegisterFile.h"
#include "platform/GeneratedComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

class Component__DX520_MCI : public zt::DescriptorComponent {
    using RegisterAccess = zt::registers::RegisterAccess;

    void writePower(const RegisterAccess& a);
    void writeCommand(const RegisterAccess& a);
    void writeDataControl(const RegisterAccess& a);
    void writeClear(const RegisterAccess& a);
    void writeMask(const RegisterAccess&) { recompute(); }
    uint64_t readFifoCount(const RegisterAccess& a);
    uint64_t popFifo(const RegisterAccess& a);
    void pushFifo(const RegisterAccess& a);

public:
    static const zt::registers::Row<Component__DX520_MCI> kRegisters[18];

    Component__DX520_MCI(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__DX520_MCI() override;

    // Offsets arrive word-aligned: from the bus-slave adapter and the debug view.
    uint32_t readRegister(uint32_t offset);
    void writeRegister(uint32_t offset, uint32_t value);

    void onReset();
    void describeRegisters(zt::DebugRegisterTables& tables);

private:
    // The card hands over a block: to read from (Rx) or to fill (Tx).
    bool receive(const uint8_t* buffer, uint32_t length);
    bool transmit(uint8_t* buffer, uint32_t length);
    void dropBlock();
    // The bytes of word `index_` that lie inside the block handed over.
    uint32_t wordBytes() const;
    void recompute();
    uint64_t& reg(uint32_t offset) { return registers_.at(offset); }

    // The pending block: one length and one counter serve both directions; the buffers are
    // the card's and stay valid until this side reports the block done.
    const uint8_t* receiveBuffer_ = nullptr;
    uint8_t* transmitBuffer_ = nullptr;
    uint32_t bytes_ = 0;
    uint32_t words_ = 0;
    uint32_t index_ = 0;
    bool receiving_ = false;
    bool transmitting_ = false;
    // Behind status bits 2, 6, 7, 8 and 10.
    bool timeout_ = false, responded_ = false, sent_ = false, dataEnd_ = false, blockEnd_ = false;
    uint32_t depth_ = 16;
    uint32_t halfDepth_ = 8;
    zt::Signal::State lines_[2] = {zt::Signal::Clear, zt::Signal::Clear};

    zt::registers::RegisterFile<Component__DX520_MCI> registers_;
    zt::registers::BusSlaveAccess access_;
    zt::registers::RegisterDelegates delegates_;
};

zt::ComponentFactory* DX520_MCI_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
