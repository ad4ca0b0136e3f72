#pragma once
// The read and write behaviours of a device's internal device port for devices that keep their
// registers as plain 32-bit words behind two routines: accesses of the widths the device serves
// become one call of its register read or write; anything else is a bus error that reaches no
// register. The debug behaviours of the port forward to the bus ones, so a debugger's access has
// every effect of software's.

#include "framework/devud/BusPorts.h"
#include "framework/registers/AccessPolicy.h"

#include <cstdint>

namespace zt {
namespace registers {

// A device's own register routines: one 32-bit word per byte offset within the device.
struct DeviceRegisters {
    void* device = nullptr;
    uint32_t (*read)(void* device, uint32_t offset) = nullptr;
    // Null for registers no one can write: writes are then accepted and change nothing.
    void (*write)(void* device, uint32_t offset, uint32_t value) = nullptr;

    // The routines of a device; without Write, a device whose registers cannot be written.
    template <class D, uint32_t (D::*Read)(uint32_t)>
    static DeviceRegisters of(D& device) {
        DeviceRegisters r;
        r.device = &device;
        r.read = [](void* d, uint32_t offset) { return (static_cast<D*>(d)->*Read)(offset); };
        return r;
    }
    template <class D, uint32_t (D::*Read)(uint32_t), void (D::*Write)(uint32_t, uint32_t)>
    static DeviceRegisters of(D& device) {
        DeviceRegisters r = of<D, Read>(device);
        r.write = [](void* d, uint32_t offset, uint32_t value) { (static_cast<D*>(d)->*Write)(offset, value); };
        return r;
    }
};

// What an access with the non-secure attribute does.
enum class NonSecureAccess : uint8_t {
    Served,  // security plays no part
    Refused, // a bus error: only secure software reaches the device
    Ignored, // completed without effect: reads give 0 and writes change nothing
};

struct BusSlaveAccessRule {
    // Bit n: accesses of 2^n bytes, at a multiple of their size; at most 4 bytes. A narrower
    // read returns the lanes of its word; a narrower write hands its data zero-extended.
    uint8_t readSizes = kBytes1 | kBytes2 | kBytes4;
    uint8_t writeSizes = kBytes4;
    NonSecureAccess nonSecure = NonSecureAccess::Served;
};

class BusSlaveAccess {
public:
    explicit BusSlaveAccess(const DeviceRegisters& registers, const BusSlaveAccessRule& rule = {});

    // A read calls the register read at the address with its two low bits cleared.
    pv::Tx_Result read(const pv::ReadTransaction& tx) const;
    // A write calls the register write with the address as it is.
    pv::Tx_Result write(const pv::WriteTransaction& tx) const;

    // Binds the port's read and write to this adapter, which must outlive the bindings, and
    // its debug behaviours to forwarders.
    void serve(pv::Device& port);

private:
    DeviceRegisters registers_;
    BusSlaveAccessRule rule_;
};

// debugRead and debugWrite call whatever read and write the same port has bound at the time of
// the call, with a copy of the transaction, and answer their result.
void forwardDebugAccesses(pv::Device& port);

} // namespace registers
} // namespace zt
