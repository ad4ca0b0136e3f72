#pragma once
// Memory tags travel beside data: one tag byte per 16-byte granule. Bits 3:0 hold the tag, bit 4
// says the granule holds one; bits 7:5 are kept by a merging write.

#include <cstdint>

namespace pv {
namespace MetaData {

constexpr uint8_t kTagValid = 0x10;

inline uint64_t granule(uint64_t address) { return address >> 4; }
// The number of granules the bytes [x, x + n) touch.
inline uint64_t granulesTouched(uint64_t x, uint64_t n) { return n == 0 ? 0 : granule(x + n - 1) - granule(x) + 1; }
// The entry of address x in an access's tag buffer, whose first entry is the granule of the
// access's first byte; d is the offset of x's data from that byte.
inline uint64_t accessTagIndex(uint64_t x, uint64_t d) { return (x - ((x - d) & ~uint64_t(15))) >> 4; }

struct TagBufferView {
    uint8_t* tags = nullptr; // the tag byte of the granule holding `first`
    uint64_t first = 1;
    uint64_t last = 0;
    uint64_t kind = 3; // bit 0 tags may be read, bit 1 written

    bool usable() const { return tags && last >= first && kind != 0; }
    uint8_t* tagOf(uint64_t x) const { return tags + ((x - (first & ~uint64_t(15))) >> 4); }
    void clear() { *this = TagBufferView{nullptr, 1, 0, 0}; }
    // r must lie within the view.
    void subView(uint64_t rFirst, uint64_t rLast);
    // Clips to [s, t] and moves the clipped range to start at b + (clipped first - s).
    void remap(uint64_t s, uint64_t t, uint64_t b);
};

struct PlainTagStore {
    uint8_t* tags = nullptr;
    uint64_t base = 0;

    uint8_t* tagOf(uint64_t x) const { return tags + ((x - (base & ~uint64_t(15))) >> 4); }
    void getTags(uint64_t x, uint8_t* buffer, uint64_t d, uint64_t n) const;
    void setTags(uint64_t x, const uint8_t* buffer, uint64_t d, uint64_t n);
};

// Told of every copy a traced store makes.
class TagTraceOwner {
public:
    virtual ~TagTraceOwner() = default;
    virtual void metadataRead(uint64_t x, const uint8_t* storeTag, uint64_t d, uint64_t n, uint64_t granules) = 0;
    virtual void metadataWrite(uint64_t x, const uint8_t* storeTag, uint64_t d, uint64_t n, uint64_t granules) = 0;
};

struct TracedTagStore {
    uint64_t first = 0; // a multiple of 16
    uint64_t last = 0;
    uint8_t* tags = nullptr;
    TagTraceOwner* traceOwner = nullptr;

    uint8_t* tagOf(uint64_t x) const { return tags + ((x - first) >> 4); }
    TagBufferView view() const { return TagBufferView{tags, first, last, 3}; }
    void getTags(uint64_t x, uint8_t* buffer, uint64_t d, uint64_t n) const;
    // As getTags, with the valid bit cleared in the copies.
    void getTagsStripped(uint64_t x, uint8_t* buffer, uint64_t d, uint64_t n) const;
    void setTags(uint64_t x, const uint8_t* buffer, uint64_t d, uint64_t n);
    // Writes only when some buffer byte is valid; keeps the store's bits 7:5.
    void mergeTags(uint64_t x, const uint8_t* buffer, uint64_t d, uint64_t n);
};

} // namespace MetaData

struct AddressRange {
    uint64_t first = 1;
    uint64_t last = 0;
    void* owner = nullptr;
    uint64_t count = 0;

    // Empty for size 0 or when base + size - 1 wraps.
    AddressRange(void* owner, uint64_t size, uint64_t base);
};

} // namespace pv
