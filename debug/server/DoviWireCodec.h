#pragma once
// Encoder of the Dovi server's message fields, aware of the debugger's interface version, and
// the names of every call and callback type for diagnostics. Integers are little-endian and
// written field by field.

#include <cstdint>
#include <string>
#include <vector>

namespace vuruvi {
struct DoviTargetInfo_t;
}

// The bytes of one message under construction.
class WireWriter {
public:
    void u8(uint8_t value) { bytes_.push_back(value); }
    void u16(uint16_t value) { little(value, 2); }
    void u32(uint32_t value) { little(value, 4); }
    void u64(uint64_t value) { little(value, 8); }
    void raw(const void* data, size_t count);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }
    size_t size() const { return bytes_.size(); }

private:
    void little(uint64_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

class DoviWireCodec {
public:
    static constexpr uint32_t kVersion2_0 = 0x20000;
    static constexpr uint32_t kVersion7_0 = 0x70000;

    explicit DoviWireCodec(uint32_t peerVersion = kVersion2_0) { setPeerVersion(peerVersion); }

    // The name limit follows the version: 64 below 7.0, 1024 from 7.0 on.
    void setPeerVersion(uint32_t version);
    uint32_t peerVersion() const { return peerVersion_; }
    int32_t nameLimit() const { return nameLimit_; }

    // A message's name: "Unknown Call Type" for a kind other than 0 to 2, "Unknown Call" for a
    // type its kind's table lacks. A first word of 3 is read as the sequence prefix.
    static const char* callName(const uint8_t* message, size_t length);
    static const char* typeName(uint32_t kind, uint32_t callType);

    // Characters up to the first NUL, then one NUL; a null text is one NUL.
    static void writeCString(WireWriter& out, const char* text);
    // At most limit-1 characters, then one NUL.
    static void writeText(WireWriter& out, const char* text, int32_t limit);
    // Count (characters plus one), the characters and a NUL.
    static void writeCountedString(WireWriter& out, const char* text);
    void writeName(WireWriter& out, const char* text) const { writeText(out, text, nameLimit_); }

private:
    uint32_t peerVersion_ = kVersion2_0;
    int32_t nameLimit_ = 64;
};
