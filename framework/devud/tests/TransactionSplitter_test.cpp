#include "framework/devud/TransactionSplitter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pv::Tx_Result;

struct Piece {
    uint64_t address;
    uint32_t beats;
    ptrdiff_t dataOffset;
    ptrdiff_t responseOffset;
    bool operator==(const Piece& o) const {
        return address == o.address && beats == o.beats && dataOffset == o.dataOffset &&
               responseOffset == o.responseOffset;
    }
};

struct Split {
    std::vector<Piece> pieces;
    Tx_Result status;
    uint32_t beatsDone;
    std::vector<uint8_t> responses;
};

Split split(uint64_t address, int32_t width, uint32_t beats, uint32_t attributes = 0) {
    uint8_t data[256];
    std::vector<uint8_t> responses(beats, 0);
    pv::TransactionPayload payload;
    payload.width_log2 = width;
    payload.beat_count = beats;
    payload.data = data;
    payload.beat_responses = responses.data();
    pv::TransactionAttributes a;
    a.attributes = attributes;
    Split out;
    pv::TransactionSplitter splitter(4096, address, payload, a);
    while (!splitter.done) {
        out.pieces.push_back({splitter.address, payload.beat_count, payload.data - data,
                              payload.beat_responses - responses.data()});
        splitter.next();
    }
    out.status = splitter.finish();
    out.beatsDone = payload.beats_done;
    EXPECT_EQ(payload.data, data);
    EXPECT_EQ(payload.beat_count, beats);
    out.responses = responses;
    return out;
}

TEST(TransactionSplitter, PiecesStayInsideTheirBlock) {
    struct Case {
        uint64_t address;
        int32_t width;
        uint32_t beats;
        std::vector<Piece> pieces;
    } cases[] = {
        {0x0FF8, 2, 16, {{0x0FF8, 2, 0, 0}, {0x1000, 14, 8, 2}}},
        {0x1FF8, 3, 2, {{0x1FF8, 1, 0, 0}, {0x2000, 1, 8, 1}}},
        {0x1000, 2, 4, {{0x1000, 4, 0, 0}}},
        {0x1FFF, 0, 0, {{0x1FFF, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        const Split s = split(c.address, c.width, c.beats);
        EXPECT_EQ(s.pieces, c.pieces) << std::hex << c.address;
        EXPECT_EQ(s.beatsDone, c.beats);
    }
}

TEST(TransactionSplitter, RefusedSplitsAnswerEveryBeat) {
    struct Case {
        uint64_t address;
        int32_t width;
        uint32_t beats;
        uint32_t attributes;
        Tx_Result status;
    } cases[] = {
        {0x0FF8, 2, 16, pv::TransactionAttributes::kExclusive, Tx_Result::EXABORT},
        {0x1FFC, 3, 2, 0, Tx_Result::SLVERR},
    };
    for (const Case& c : cases) {
        const Split s = split(c.address, c.width, c.beats, c.attributes);
        EXPECT_TRUE(s.pieces.empty());
        EXPECT_EQ(s.status, c.status);
        EXPECT_EQ(s.beatsDone, c.beats);
        EXPECT_EQ(s.responses, std::vector<uint8_t>(c.beats, static_cast<uint8_t>(c.status)));
    }
}

} // namespace
