#pragma once
// What the SoC's register-block peripherals share: the identification bytes at the top of
// their 4 KiB window and the messages of their register routines, each beginning with the
// instance path below the top.

#include "framework/component/Component.h"
#include "framework/corvan/DescriptorComponent.h"

#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

// PID4 at 0xFD0, PID0 to PID3 at 0xFE0 to 0xFEC; the component ids at 0xFF0 to 0xFFC are
// the same for every block.
struct IdentificationBytes {
    uint8_t pid4;
    uint8_t pid[4];

    // False for any other offset.
    bool read(uint32_t offset, uint32_t& value) const;
};

class RegisterBlockMessages {
public:
    explicit RegisterBlockMessages(zt::DescriptorComponent& owner);

    // The parameter's value, clamped to 0..4; 4 traces every access.
    void setDiagnostics(int64_t level);
    uint32_t diagnostics() const { return diagnostics_; }
    const std::string& path() const { return path_; }

    void traceRead(uint32_t offset);
    void traceWrite(uint32_t offset, uint32_t value);
    // INFO: the read answers 0.
    void invalidRead(uint32_t offset);
    // WARNING: the write changes nothing.
    void ignoredWrite(uint32_t offset, uint32_t value);

private:
    zt::DescriptorComponent& owner_;
    std::string path_;
    uint32_t diagnostics_ = 0;
};

} // namespace Tovo4_RD_Halvard_NMS
