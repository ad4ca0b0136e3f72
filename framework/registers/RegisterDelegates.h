#pragma once
// The debug adaptor's word delegates over a device's register routines (the register id is the
// byte offset): a read gives the 32-bit word zero-extended, a write hands on the low 32 bits.
// Both have the routines' effects, as a bus access would. A data register whose read takes
// what it returns (a receive FIFO) is marked "do not consume": the debugger then sees the
// value the device holds for it, and nothing is taken.

#include "framework/debug/DoviTables.h"
#include "framework/registers/BusSlaveAccess.h"

#include <cstdint>
#include <vector>

namespace zt {
namespace registers {

class RegisterDelegates {
public:
    using HeldValue = uint32_t (*)(void* device);

    explicit RegisterDelegates(const DeviceRegisters& registers) : registers_(registers) {}

    // The register with this id is a data register; `held` gives its value without consuming it.
    RegisterDelegates& doNotConsume(uint32_t id, HeldValue held) {
        dataRegisters_.push_back({id, held});
        return *this;
    }

    // For every register of the adaptor's view; this object must outlive the adaptor. Without a
    // register write the view's writes fall to the adaptor's own handling.
    DoviRegisterDelegates delegates() const {
        DoviRegisterDelegates d;
        d.wordRead = {const_cast<RegisterDelegates*>(this), &readWord};
        if (registers_.write)
            d.wordWrite = {const_cast<RegisterDelegates*>(this), &writeWord};
        return d;
    }

private:
    struct DataRegister {
        uint32_t id;
        HeldValue held;
    };

    static vuruvi::DoviReturn_t readWord(void* self, uint32_t id, uint64_t* words, bool) {
        const RegisterDelegates& d = *static_cast<const RegisterDelegates*>(self);
        for (const DataRegister& data : d.dataRegisters_)
            if (data.id == id) {
                words[0] = data.held(d.registers_.device);
                return vuruvi::DOVI_STATUS_OK;
            }
        words[0] = d.registers_.read(d.registers_.device, id);
        return vuruvi::DOVI_STATUS_OK;
    }
    static vuruvi::DoviReturn_t writeWord(void* self, uint32_t id, uint64_t* words, bool) {
        const RegisterDelegates& d = *static_cast<const RegisterDelegates*>(self);
        d.registers_.write(d.registers_.device, id, static_cast<uint32_t>(words[0]));
        return vuruvi::DOVI_STATUS_OK;
    }

    DeviceRegisters registers_;
    std::vector<DataRegister> dataRegisters_;
};

} // namespace registers
} // namespace zt
