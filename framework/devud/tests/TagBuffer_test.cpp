#include "framework/devud/TagBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pv::MetaData;

struct Trace : TagTraceOwner {
    int reads = 0, writes = 0;
    uint64_t lastGranules = 0;
    void metadataRead(uint64_t, const uint8_t*, uint64_t, uint64_t, uint64_t g) override {
        ++reads;
        lastGranules = g;
    }
    void metadataWrite(uint64_t, const uint8_t*, uint64_t, uint64_t, uint64_t g) override {
        ++writes;
        lastGranules = g;
    }
};

TEST(TagBuffer, CopiesOneTagPerTouchedGranule) {
    std::vector<uint8_t> store{0x11, 0x12, 0x13, 0x14};
    PlainTagStore plain{store.data(), 0x1000};
    std::vector<uint8_t> buffer(4, 0);
    plain.getTags(0x1008, buffer.data(), 0, 32);
    EXPECT_EQ((std::vector<uint8_t>{0x11, 0x12, 0x13, 0}), buffer);
    // A later piece of a split access that started at 0x1008 finds its entries by data offset.
    buffer = {0, 0, 0x1F, 0};
    plain.setTags(0x1028, buffer.data(), 0x20, 8);
    EXPECT_EQ(0x1F, store[2]);
}

TEST(TagBuffer, TracedStoreReportsAndMergesOnlyValidTags) {
    std::vector<uint8_t> store{0x00, 0xE0};
    Trace trace;
    TracedTagStore traced{0x2000, 0x201F, store.data(), &trace};
    uint8_t invalid[2] = {0x03, 0x05};
    traced.mergeTags(0x2000, invalid, 0, 32);
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0xE0}), store);
    EXPECT_EQ(0, trace.writes);
    uint8_t valid[2] = {0x13, 0x05};
    traced.mergeTags(0x2000, valid, 0, 32);
    EXPECT_EQ((std::vector<uint8_t>{0x13, 0xF5}), store);
    EXPECT_EQ(1, trace.writes);
    uint8_t out[2];
    traced.getTagsStripped(0x2000, out, 0, 32);
    EXPECT_EQ(0x03, out[0]);
    EXPECT_EQ(0xE5, out[1]);
    traced.getTags(0x2000, out, 0, 0);
    EXPECT_EQ(2, trace.reads) << "reported even when nothing is copied";
    EXPECT_EQ(0u, trace.lastGranules);
}

TEST(TagBuffer, ViewsClipAndMove) {
    uint8_t tags[256];
    TagBufferView view{tags, 0x1000, 0x1FFF, 3};
    view.remap(0x1800, 0x27FF, 0x8000);
    EXPECT_EQ(tags + 0x80, view.tags);
    EXPECT_EQ(0x8000u, view.first);
    EXPECT_EQ(0x87FFu, view.last);
    view.remap(0x9000, 0x9FFF, 0);
    EXPECT_FALSE(view.usable());
    view.clear();
    EXPECT_EQ(0u, view.kind);
}

TEST(TagBuffer, AddressRangesThatWrapAreEmpty) {
    EXPECT_GT(pv::AddressRange(nullptr, 16, ~uint64_t(0) - 7).first, pv::AddressRange(nullptr, 16, ~uint64_t(0) - 7).last);
    pv::AddressRange r(nullptr, 0x10, 0x100);
    EXPECT_EQ(0x100u, r.first);
    EXPECT_EQ(0x10Fu, r.last);
    EXPECT_EQ(0u, r.count);
}

} // namespace
