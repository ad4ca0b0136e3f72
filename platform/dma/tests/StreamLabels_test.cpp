#include "platform/dma/StreamLabels.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tovo4_RD_Halvard_NMS::DX630x4StreamLabels;

const char* const kDefaultData = "0,1,2,3, 4,5,6,7";

// The composite's init: security states, then the nine lists in their order.
DX630x4StreamLabels defaults(int64_t ssd0 = -1, bool ns0 = true) {
    DX630x4StreamLabels l;
    l.setSecurityState(0, ssd0, ns0);
    for (uint32_t n = 1; n < 4; ++n)
        l.setSecurityState(n, -1, true);
    for (uint32_t n = 0; n < 4; ++n) {
        l.parseDataStreams(n, true, kDefaultData);
        l.parseDataStreams(n, false, kDefaultData);
    }
    l.parseInstructionStreams("64,65,66,67");
    return l;
}

TEST(StreamLabels, DefaultsAreBareStreamIdsAndLeaveAttributesAlone) {
    DX630x4StreamLabels l = defaults();
    EXPECT_EQ(l.errors(), "");
    EXPECT_EQ(l.label(2, 5, false), 5u);
    EXPECT_EQ(l.label(3, 0xFFFF, true), 67u);
    EXPECT_EQ(l.label(1, 0xFFFF, false), 7u) << "a write with MasterID 0xFFFF takes channel 7's write label";
    EXPECT_EQ(l.attributes(2, 5, 0x12345678u), 0x12345678u);
}

TEST(StreamLabels, SecurityStateFoldsIntoEveryLabel) {
    struct Case {
        int64_t twoBit;
        bool ns;
        uint64_t label;
    } cases[] = {
        {0, true, 0x8000000000000000ull}, {2, true, 0xA000000000000000ull}, {3, true, 0x2000000000000000ull},
        {-1, false, 0x8000000000000000ull}, {-1, true, 0}, {1, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(defaults(c.twoBit, c.ns).dataLabel(true, 0, 0), c.label) << c.twoBit << " " << c.ns;
}

TEST(StreamLabels, EntriesWithSubstreamsAndNoStreamID) {
    DX630x4StreamLabels l;
    l.parseDataStreams(1, true, "0x20:1, 0x20:2, 0x20:3, 0x20:4, 0x21, 0x21, 0x21, 0xFFFFffffFFFFffff");
    l.parseDataStreams(2, false, " \tNoStreamID\n");
    l.parseInstructionStreams("64:0, 65, 66, 67");
    l.parseDataStreams(3, true, "5:0, 1, 2, 3, 4, 5, 6, 7:0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(l.errors(), "");
    EXPECT_EQ(l.dataLabel(true, 1, 0), 0x4000000100000020ull);
    EXPECT_EQ(l.dataLabel(true, 1, 3), 0x4000000400000020ull);
    EXPECT_EQ(l.dataLabel(true, 1, 6), 0x21u);
    EXPECT_EQ(l.dataLabel(true, 1, 7), DX630x4StreamLabels::kNoStreamID);
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(l.dataLabel(false, 2, k), DX630x4StreamLabels::kNoStreamID);
    EXPECT_EQ(l.instructionLabel(0), 0x4000000000000040ull) << "SubstreamID 0 still sets SSV";
    EXPECT_EQ(l.instructionLabel(3), 67u);
    EXPECT_EQ(l.dataLabel(true, 3, 0), 0x4000000000000005ull);
    EXPECT_EQ(l.dataLabel(true, 3, 7), 7u) << "an all-ones SubstreamID is none";
}

TEST(StreamLabels, NoStreamIDCarriesTheSecurityStateInTheAttributes) {
    DX630x4StreamLabels l;
    l.setSecurityState(2, 2, true);
    l.parseDataStreams(2, true, "NoStreamID");
    const uint64_t label = l.label(2, 3, true);
    EXPECT_EQ(label, DX630x4StreamLabels::kNoStreamID);
    EXPECT_EQ(l.attributes(2, label, 0x00000800u | 0x66), (1u << 26) | 0x66);
    l.setSecurityState(2, 1, true);
    EXPECT_EQ(l.attributes(2, label, 0x04000000u), 1u << 11);
}

// Parse errors: the caret stands under the character where reading stopped in the text as given.
TEST(StreamLabels, ParseMessagesPlaceTheCaretUnderTheFault) {
    struct Case {
        bool instruction;
        uint32_t controller;
        bool read;
        std::string text;
        size_t at; // where reading stops; npos: the count message
    } cases[] = {
        {false, 0, true, "nostreamid", 0},
        {false, 1, false, "1,2,3,4,5,6,7,8,", 15},
        {false, 2, true, "  1,2,3,4,5,6,7,8x", 17},
        {false, 0, true, "1:,2,3,4,5,6,7,8", 1},
        {false, 0, true, "1,2,3,4,5,6,7,99999999999999999999999", 14},
        {true, 0, true, "  64; 65, 66, 67", 4},
        {false, 3, true, "1,2,3,4,5,6,7", std::string::npos},
        {true, 0, true, "1,2,3", std::string::npos},
        {false, 0, false, "", std::string::npos},
    };
    for (const auto& c : cases) {
        DX630x4StreamLabels l = defaults();
        const DX630x4StreamLabels before = defaults();
        if (c.instruction)
            l.parseInstructionStreams(c.text);
        else
            l.parseDataStreams(c.controller, c.read, c.text);
        const std::string name = c.instruction ? std::string("dmac_instruction_read_streams")
                                               : "dmac" + std::to_string(c.controller) +
                                                     (c.read ? "_read_data_streams" : "_write_data_streams");
        std::string expected;
        if (c.at == std::string::npos) {
            expected = c.instruction ? name + ": Should have four stream specifications.\n"
                                     : name + ": Doesn't have eight pairs describing each of the channels.\n";
        } else {
            const std::string lead = name + (c.read && !c.instruction ? " " : "") + ": Had trouble parsing the string '";
            expected = lead + c.text + "'\n" + std::string(lead.size() + c.at, ' ') + "^-- HERE\n";
            EXPECT_EQ(lead.size(), c.instruction ? 63u : 58u);
        }
        EXPECT_EQ(l.errors(), expected) << c.text;
        for (uint32_t k = 0; k < 8; ++k)
            EXPECT_EQ(l.dataLabel(c.read, c.controller, k), before.dataLabel(c.read, c.controller, k)) << c.text;
    }
}

TEST(StreamLabels, TrailingBlankAfterEightEntriesIsAccepted) {
    DX630x4StreamLabels l;
    l.parseDataStreams(0, true, "1,2,3,4,5,6,7,8 ");
    EXPECT_EQ(l.errors(), "");
    EXPECT_EQ(l.dataLabel(true, 0, 7), 8u);
}

TEST(StreamLabels, RangeMessagesKeepTheTruncatedLabels) {
    DX630x4StreamLabels l;
    l.parseDataStreams(0, true, "0x100000000, 1:0x100001, -1:5, 3, 4, 5, 6, 7");
    l.parseInstructionStreams("0x1FFFFFFFF, 65, 66, 67");
    EXPECT_EQ(l.errors(),
              "dmac0_read_data_streams: channel 0 has a streamid of 4294967296 which is > 32 bits.\n"
              "dmac0_read_data_streams: channel 1 has a substreamid of 1048577 which is > 20 bits.\n"
              "dmac0_read_data_streams: channel 2 has a streamid of 0xffffffffffffffff which indicates a NoStreamID "
              "transaction but also it has also tried to set a SubstreamID which is not possible.\n"
              "dmac_instruction_read_streams: dmac 0 has a streamid of 8589934591 which is > 32 bits.\n");
    EXPECT_EQ(l.dataLabel(true, 0, 0), 0u);
    EXPECT_EQ(l.dataLabel(true, 0, 1), 0x4000000100000001ull);
    EXPECT_EQ(l.dataLabel(true, 0, 2), DX630x4StreamLabels::kNoStreamID);
    EXPECT_EQ(l.instructionLabel(0), 0xFFFFFFFFu);
}

} // namespace

// The SystemC library calls back into the program it is linked with.
extern "C" int sc_main(int, char**) { return 0; }
