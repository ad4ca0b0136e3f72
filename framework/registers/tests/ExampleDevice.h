#pragma once
// The example of how a device declares its registers: its table of rows and the two hooks that
// do something of its own. The bus slave in device mode carries bus accesses to the register
// file; the debug adaptor shows the same rows.

#include "framework/component/Serializable.h"
#include "framework/component/StandardPorts.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "framework/registers/RegisterFile.h"

#include <algorithm>
#include <memory>
#include <string>

namespace example {

using zt::registers::RegisterAccess;
using zt::registers::Row;

class ExampleIntc : public cp::Serializable {
    // The two hooks that do something of the device's own: the interrupt line follows status
    // and enable; the value register reads the device's time.
    void updateIrq(const RegisterAccess&);
    uint64_t readValue(const RegisterAccess&) { return ticks; }

public:
    // The device's view of time; its Value register reads it.
    uint64_t ticks = 0;

    static constexpr uint64_t kPeriphId[4] = {0x90, 0x18, 0x04, 0x00};
    static constexpr uint64_t kCellId[4] = {0x0D, 0xF0, 0x05, 0xB1};
    static constexpr Row<ExampleIntc> kRegisters[] = {
        Row<ExampleIntc>(0x000, "Control").mask(0x3).describe("Enable and mode"),
        Row<ExampleIntc>(0x004, "IntStatus").w1c().mask(0xFF).onWrite(&ExampleIntc::updateIrq),
        Row<ExampleIntc>(0x008, "IntEnableSet").set().mask(0xFF).onWrite(&ExampleIntc::updateIrq),
        Row<ExampleIntc>(0x00C, "IntEnableClr").clear(0x008).raz().onWrite(&ExampleIntc::updateIrq),
        Row<ExampleIntc>(0x010, "Value").ro().onRead(&ExampleIntc::readValue).describe("Ticks since reset"),
        Row<ExampleIntc>(0x020, "Scratch%u").channels(4, 4).reset(0x5A5A5A5A),
        Row<ExampleIntc>(0x030, "Spare").reserved("reserved for the next revision"),
        Row<ExampleIntc>(0xFE0, "PeriphID").ro().bits(8).channels(4, 4).resets(kPeriphId).in("ID"),
        Row<ExampleIntc>(0xFF0, "CellID").ro().bits(8).channels(4, 4).resets(kCellId).in("ID"),
    };

    // scratchCount: the number of scratch registers, from a parameter (clamped to the table).
    ExampleIntc(const std::string& name, uint64_t scratchCount)
        : slave_(pv::createBusSlave(name + ".pvbusslave", nullptr, 0x1000, 3)),
          registers_(*this, kRegisters, {name, zt::registers::kLaneReadsWordWrites, nullptr, "Default"}),
          dovi_(name, nullptr) {
        registers_.setChannelCount(0x020, scratchCount);
        slave_->control.setAccess(0, 0x1000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
        zt::registers::serveDevicePort(device_, registers_);
        slave_->device.connect(device_);
        registers_.addRegisterView(dovi_, &extendedFeatures_, 1);
        registers_.addTraceSource(dovi_.componentTrace());
    }

    pv::Bus& busPort() { return slave_->devud_s; }
    zt::Signal irq;
    zt::DoviBase& dovi() { return dovi_; }
    zt::registers::RegisterFileBase& registers() { return registers_; }

    void reset() {
        registers_.reset();
        ticks = 0;
        updateIrq({});
    }
    // The model's side of the status register: an event sets its bit.
    void raise(uint32_t bit) {
        registers_.at(0x004) |= uint64_t(1) << bit;
        updateIrq({});
    }
    void serialize(cp::SerializationInterface* serializer) override { registers_.serialize(serializer); }

private:
    std::unique_ptr<pv::BusSlave> slave_;
    pv::Device device_;
    zt::registers::RegisterFile<ExampleIntc> registers_;
    zt::DoviBase dovi_;
    std::string extendedFeatures_;
    bool asserted_ = false;
};

inline void ExampleIntc::updateIrq(const RegisterAccess&) {
    const bool level = (registers_.value(0x004) & registers_.value(0x008)) != 0;
    if (level != asserted_) {
        asserted_ = level;
        irq.setValue(level ? zt::Signal::Set : zt::Signal::Clear);
    }
}

} // namespace example
