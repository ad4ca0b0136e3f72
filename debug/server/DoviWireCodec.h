#pragma once
// Encoder of the Dovi server's message fields, aware of the debugger's interface version, and
// the names of every call and callback type for diagnostics. Integers are little-endian and
// written field by field.

#include <cstdint>
#include <string>
#include <vector>

#include "vuruvi/Dovi.h"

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

// Reads one received message, never past its end: a read that would cross the end fails, leaves
// its destination zero and makes every later read fail too, so a handler reads all its fields and
// then asks ok() once.
class WireReader {
public:
    WireReader(const uint8_t* bytes, size_t length) : at_(bytes), end_(bytes + length) {}

    bool ok() const { return ok_; }
    size_t remaining() const { return static_cast<size_t>(end_ - at_); }
    const uint8_t* position() const { return at_; }
    uint8_t u8() { return static_cast<uint8_t>(little(1)); }
    bool boolean() { return u8() != 0; }
    uint16_t u16() { return static_cast<uint16_t>(little(2)); }
    uint32_t u32() { return static_cast<uint32_t>(little(4)); }
    uint64_t u64() { return little(8); }
    // Copies count bytes, or fails leaving into cleared.
    bool raw(void* into, size_t count);
    // Points at count bytes inside the message, or null when they are not all there.
    const uint8_t* view(size_t count);
    // Bytes up to and including the first NUL, never more than bound; the stored text is always
    // terminated inside capacity. Fails when the message ends before a NUL or the bound.
    bool text(char* into, size_t capacity, size_t bound);
    void fail() {
        ok_ = false;
        at_ = end_;
    }

private:
    uint64_t little(int count);
    const uint8_t* at_;
    const uint8_t* end_;
    bool ok_ = true;
};

class DoviWireCodec {
public:
    static constexpr uint32_t kVersion2_0 = 0x20000;
    static constexpr uint32_t kVersion3_0 = 0x30000;
    static constexpr uint32_t kVersion6_0 = 0x60000;
    static constexpr uint32_t kVersion7_0 = 0x70000;
    static constexpr uint32_t kVersion7_1 = 0x70001;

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

    // Address-sized values: 4 bytes for a 2.0 peer, 8 otherwise.
    void writeAddress(WireWriter& out, uint64_t value) const;
    uint64_t readAddress(WireReader& in) const;
    // A counted string: the reader keeps the text up to the first NUL of the n bytes.
    static bool readCountedString(WireReader& in, std::string& text);

    // Records, field by field as the peer's version lays them out. A reader fills only the
    // fields on the wire; the others keep what the record held.
    template <class Record> void write(WireWriter& out, const Record& record) const;
    template <class Record> void read(WireReader& in, Record& record) const;
    void write(WireWriter& out, const vuruvi::DoviBptDescription_t& description) const;

    bool is2_0() const { return peerVersion_ == kVersion2_0; }
    bool from6() const { return peerVersion_ >= kVersion6_0; }
    bool from7() const { return peerVersion_ >= kVersion7_0; }

    // One field of a record's wire form.
    enum class Encoding : uint8_t {
        U8, Bool, U16, U32, U64, Address, Name, Text1024, CString, Fixed, U32Array,
        Zero32,       // a field the record lacks, sent as 0
        Filler,       // 32 bytes of 0xFF
        RegGroupName, // up to the name limit, NUL only when shorter
        IsCache,      // uint8 up to 3.0, uint32 above
        RegDetails,   // type, and count only for compound registers
        RegDisplay,   // display, then symbols or fpFormat by display kind
        TraceBody,    // location for kind 0, value for kind 1
    };
    enum class When : uint8_t { Always, Above2, Below6, Above2Below6, Exactly2Or3, From6, From7 };
    struct Field {
        Encoding encoding;
        When when;
        uint32_t offset;
        uint32_t size; // bytes of the memory field (count of elements for U32Array)
    };
    struct Rows {
        const Field* begin;
        const Field* end;
    };

    void writeRows(WireWriter& out, const void* record, Rows rows) const;
    void readRows(WireReader& in, void* record, Rows rows) const;

private:
    bool holds(When when) const;
    template <class Record> static Rows rowsOf();

    uint32_t peerVersion_ = kVersion2_0;
    int32_t nameLimit_ = 64;
};

// Every record with a wire form.
#define DOVI_WIRE_RECORDS(X)                                                                                   \
    X(DoviAddr_t) X(DoviAddrComplete_t) X(DoviReg_t) X(DoviCacheInfo_t) X(DoviTargetFeatures_t)                \
    X(DoviTargetInfo_t) X(DoviParameterInfo_t) X(DoviParameterValue_t) X(DoviBptRequest_t) X(DoviExecMode_t)   \
    X(DoviResetLevel_t) X(DoviException_t) X(DoviPipeStage_t) X(DoviPipeStageField_t) X(DoviRegGroup_t)        \
    X(DoviRegInfo_t) X(DoviMemSpaceInfo_t) X(DoviMemBlockInfo_t) X(DoviProfileSetup_t)                         \
    X(DoviProfileRegAccess_t) X(DoviProfileMemAccess_t) X(DoviProfileTraceEntry_t) X(DoviProfileInstruction_t)
#define DOVI_WIRE_DECLARE(R) template <> DoviWireCodec::Rows DoviWireCodec::rowsOf<vuruvi::R>();
DOVI_WIRE_RECORDS(DOVI_WIRE_DECLARE)
#undef DOVI_WIRE_DECLARE

template <class Record> void DoviWireCodec::write(WireWriter& out, const Record& record) const {
    writeRows(out, &record, rowsOf<Record>());
}
template <class Record> void DoviWireCodec::read(WireReader& in, Record& record) const {
    readRows(in, &record, rowsOf<Record>());
}
