#include "framework/devud/TagBuffer.h"

namespace pv {
namespace MetaData {

void TagBufferView::subView(uint64_t rFirst, uint64_t rLast) {
    if (!usable())
        return;
    tags = tagOf(rFirst);
    first = rFirst;
    last = rLast;
}

void TagBufferView::remap(uint64_t s, uint64_t t, uint64_t b) {
    if (!usable())
        return;
    const uint64_t lo = first > s ? first : s;
    const uint64_t hi = last < t ? last : t;
    if (t < s || hi < lo) {
        first = 1;
        last = 0;
        return;
    }
    tags = tagOf(lo);
    first = lo - s + b;
    last = hi - s + b;
}

namespace {

// Visits each granule of [x, x + n) with its store tag and its buffer entry.
template <class Store, class F>
uint64_t forEachGranule(const Store& store, uint64_t x, uint64_t d, uint64_t n, F f) {
    const uint64_t count = granulesTouched(x, n);
    uint8_t* storeTag = count ? store.tagOf(x) : nullptr;
    const uint64_t index = accessTagIndex(x, d);
    for (uint64_t g = 0; g < count; ++g)
        f(storeTag[g], index + g);
    return count;
}

} // namespace

void PlainTagStore::getTags(uint64_t x, uint8_t* buffer, uint64_t d, uint64_t n) const {
    forEachGranule(*this, x, d, n, [&](uint8_t& tag, uint64_t i) { buffer[i] = tag; });
}

void PlainTagStore::setTags(uint64_t x, const uint8_t* buffer, uint64_t d, uint64_t n) {
    forEachGranule(*this, x, d, n, [&](uint8_t& tag, uint64_t i) { tag = buffer[i]; });
}

void TracedTagStore::getTags(uint64_t x, uint8_t* buffer, uint64_t d, uint64_t n) const {
    const uint64_t count = forEachGranule(*this, x, d, n, [&](uint8_t& tag, uint64_t i) { buffer[i] = tag; });
    if (traceOwner)
        traceOwner->metadataRead(x, tagOf(x), d, n, count);
}

void TracedTagStore::getTagsStripped(uint64_t x, uint8_t* buffer, uint64_t d, uint64_t n) const {
    const uint64_t count = forEachGranule(*this, x, d, n, [&](uint8_t& tag, uint64_t i) {
        buffer[i] = static_cast<uint8_t>(tag & ~kTagValid);
    });
    if (traceOwner)
        traceOwner->metadataRead(x, tagOf(x), d, n, count);
}

void TracedTagStore::setTags(uint64_t x, const uint8_t* buffer, uint64_t d, uint64_t n) {
    const uint64_t count = forEachGranule(*this, x, d, n, [&](uint8_t& tag, uint64_t i) { tag = buffer[i]; });
    if (traceOwner)
        traceOwner->metadataWrite(x, tagOf(x), d, n, count);
}

void TracedTagStore::mergeTags(uint64_t x, const uint8_t* buffer, uint64_t d, uint64_t n) {
    bool anyValid = false;
    forEachGranule(*this, x, d, n, [&](uint8_t&, uint64_t i) { anyValid |= (buffer[i] & kTagValid) != 0; });
    if (!anyValid)
        return;
    const uint64_t count = forEachGranule(*this, x, d, n, [&](uint8_t& tag, uint64_t i) {
        tag = static_cast<uint8_t>((buffer[i] & 0x0F) | (tag & 0xF0) | kTagValid);
    });
    if (traceOwner)
        traceOwner->metadataWrite(x, tagOf(x), d, n, count);
}

} // namespace MetaData

AddressRange::AddressRange(void* owner_, uint64_t size, uint64_t base) : owner(owner_) {
    if (size == 0 || base + (size - 1) < base)
        return;
    first = base;
    last = base + size - 1;
}

} // namespace pv
