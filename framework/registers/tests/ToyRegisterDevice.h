#pragma once
// A device that keeps four plain register words behind its two register routines, the way
// generated devices do, reached by a test master through a bus slave in device mode:
//   0x0 CTRL    read-write
//   0x4 STATUS  written ones clear bits; the interrupt line is high while any bit is set
//   0x8 DATA    a read takes the next received byte (0 when none)
//   0xC ID      fixed by reset
// Every routine call is logged, so a test sees which accesses reached the registers.

#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"
#include "framework/registers/BusSlaveAccess.h"
#include "framework/registers/RegisterWords.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>

namespace toy {

class ToyDevice {
public:
    static constexpr uint32_t kId = 0x8041F00D;

    uint32_t readRegister(uint32_t offset) {
        log += "r" + hex(offset) + ";";
        if (offset == 0x8) {
            const uint32_t value = heldData();
            if (!received.empty())
                received.pop_front();
            return value;
        }
        return words.read(offset);
    }
    void writeRegister(uint32_t offset, uint32_t value) {
        log += "w" + hex(offset) + "=" + hex(value) + ";";
        if (offset == 0x4)
            words[1] &= ~value;
        else if (offset != 0x8 && offset != 0xC)
            words.write(offset, value);
    }
    // The byte the receive register holds, as the device would show it without taking it.
    uint32_t heldData() const { return received.empty() ? 0 : received.front(); }

    void reset() {
        words.clear();
        words[3] = kId;
    }
    bool interrupt() const { return words[1] != 0; }

    zt::registers::DeviceRegisters registers() {
        return zt::registers::DeviceRegisters::of<ToyDevice, &ToyDevice::readRegister, &ToyDevice::writeRegister>(
            *this);
    }

    zt::registers::RegisterWords<4> words;
    std::deque<uint8_t> received;
    std::string log;

private:
    static std::string hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof(text), "%X", v);
        return text;
    }
};

// The device behind its adapter, a bus slave in device mode and a test master.
struct Bench {
    ToyDevice device;
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("board.toy.pvbusslave", nullptr, 0x1000, 3)};
    pv::Device port;
    zt::registers::BusSlaveAccess access;
    pv::testing::TestMaster master;

    explicit Bench(const zt::registers::BusSlaveAccessRule& rule = {},
                   zt::registers::DeviceRegisters registers = {})
        : access(registers.read ? registers : device.registers(), rule) {
        device.reset();
        slave->control.setAccess(0, 0x1000, pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
        access.serve(port);
        slave->device.connect(port);
        master.port.connect(slave->devud_s);
    }
    ~Bench() { master.port.disconnectPeer(slave->devud_s); }

    static pv::testing::TestMasterAccess with(uint32_t attributes) {
        pv::testing::TestMasterAccess a;
        a.attributes.attributes = attributes;
        return a;
    }
};

} // namespace toy
