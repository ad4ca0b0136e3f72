#include "platform/peripherals/DX520MCI.h"
#include "platform/peripherals/MMCProtocol.h"
#include "PeripheralTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kPower = 0x00, kClock = 0x04, kArgument = 0x08, kCommand = 0x0C, kRespCmd = 0x10,
                   kResponse0 = 0x14, kResponse3 = 0x20, kDataTimer = 0x24, kDataLength = 0x28, kDataCtrl = 0x2C,
                   kDataCnt = 0x30, kStatus = 0x34, kClear = 0x38, kMask0 = 0x3C, kMask1 = 0x40, kSelect = 0x44,
                   kFifoCnt = 0x48, kFifo = 0x80;
constexpr uint32_t kEnable = 0x400, kShort = 0x40, kLong = 0xC0;
constexpr uint32_t kNoData = 0xDEADDEAD;

// A card that answers every command with a fixed code and words, and hands over blocks that
// are heap buffers of exactly the length it says, so a move past their end is caught.
struct StubCard {
    StubCard() {
        port[proto::MMC_Protocol::cmd].bind<&StubCard::command>(this);
        port[proto::MMC_Protocol::Rx_rdy].bind<&StubCard::rxReady>(this);
        port[proto::MMC_Protocol::Tx_done].bind<&StubCard::txDone>(this);
    }
    mmc_resp_t command(mmc_cmd_t index, uint32_t argument, void* response) {
        commands.push_back({uint32_t(index), argument});
        std::memcpy(response, words, sizeof words);
        return mmc_resp_t(code);
    }
    void rxReady() { ++rxReadies; }
    void txDone() { ++txDones; }
    uint8_t* lend(uint32_t length, uint8_t fill) {
        blocks.push_back(std::make_unique<uint8_t[]>(length));
        std::memset(blocks.back().get(), fill, length);
        return blocks.back().get();
    }
    void rx(uint32_t length, uint8_t fill) { port[proto::MMC_Protocol::Rx](lend(length, fill), length); }
    uint8_t* tx(uint32_t length) {
        uint8_t* block = lend(length, 0xEE);
        port[proto::MMC_Protocol::Tx](block, length);
        return block;
    }

    MMC_Protocol_93 port;
    uint32_t code = kMmcShortResponse;
    uint32_t words[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    std::vector<std::pair<uint32_t, uint32_t>> commands;
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    int rxReadies = 0;
    int txDones = 0;
};

// A card interface with a stub card on its card port; several share one simulation, as the
// time resolution can be set once per process.
struct Slot {
    Slot(Simulation& sim, bool withCard, const zt::Params& params, const std::string& name)
        : mci(sim, &DX520_MCI_ComponentFactoryClass_new, "top:" + name, "devud",
              std::vector<const char*>{"MCIINTR[0]", "MCIINTR[1]"}, {}, params) {
        if (withCard)
            mci.made.port("mmc_m").connect(card.port);
        mci.start();
    }
    uint32_t command(uint32_t index, uint32_t kind, uint32_t argument = 0) {
        mci.write(kArgument, argument);
        mci.write(kCommand, index | kind | kEnable);
        return mci.read(kStatus);
    }
    StubCard card;
    Peripheral mci;
};

struct Fixture : Slot {
    explicit Fixture(bool withCard = true, const zt::Params& params = {})
        : Slot(simulation(), withCard, params, "dx520_mci") {}
    static Simulation& simulation() {
        static Simulation sim;
        return sim;
    }
    Slot& another(bool withCard, const std::string& name) {
        others.push_back(std::make_unique<Slot>(simulation(), withCard, zt::Params{}, name));
        return *others.back();
    }
    std::vector<std::unique_ptr<Slot>> others;
};

TEST(DX520MCI, RegistersResetValuesLanesWidthsAndIdentification) {
    Fixture f;
    Peripheral& m = f.mci;
    struct Case {
        uint32_t offset;
        uint32_t width;
        uint32_t expected;
    } cases[] = {
        {kPower, 4, 0},     {kClock, 4, 0},      {kStatus, 4, 0},    {kFifoCnt, 4, 0},  {kFifo, 4, kNoData},
        {kFifo + 1, 1, 0xDE}, {0x84, 4, 0},      {0x4C, 4, 0},       {kSelect, 4, 0},   {kClear, 4, 0},
        {0xFE0, 4, 0x20},   {0xFE4, 1, 0x65},    {0xFE8, 4, 0x05},   {0xFEC, 4, 0x00},  {0xFF0, 4, 0x0D},
        {0xFF4, 2, 0xF0},   {0xFF8, 4, 0x05},    {0xFFC, 4, 0xB1},   {0x100, 4, 0},     {0xF00, 4, 0},
    };
    for (const Case& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(m.read(c.offset, c.width, value), Tx_Result::OK) << std::hex << c.offset;
        EXPECT_EQ(value, c.expected) << std::hex << c.offset << " width " << c.width;
    }
    uint64_t value = 0;
    EXPECT_EQ(m.read(kStatus, 8, value), Tx_Result::SLVERR) << "64-bit read";
    EXPECT_EQ(m.read(kStatus + 1, 2, value), Tx_Result::SLVERR) << "misaligned half";
    EXPECT_EQ(m.write(kArgument, 0x12, 1), Tx_Result::SLVERR) << "byte write";
    EXPECT_EQ(m.write(kArgument, 0x1234, 2), Tx_Result::SLVERR) << "half write";
    EXPECT_EQ(m.write(kArgument + 2, 0x1234), Tx_Result::SLVERR) << "misaligned write";
    EXPECT_EQ(m.read(kArgument), 0u) << "refused writes change nothing";

    struct Stored {
        uint32_t offset;
        uint32_t written;
        uint32_t reads;
    } stored[] = {
        {kPower, 0x02, 0x03},        {kPower, 0x01, 0x01},           {kPower, 0x1F6, 0xF7},
        {kClock, 0xFFFFF, 0xFFF},    {kArgument, 0xCAFEF00D, 0xCAFEF00D}, {kDataTimer, 7, 7},
        {kDataLength, 0x12345, 0x2345}, {kMask0, 0xFFFFFFFF, 0x3FFFFF}, {kMask1, 0x40, 0x40},
        {kRespCmd, 5, 0},            {kResponse0, 5, 0},             {kDataCnt, 5, 0},
        {kSelect, 5, 0},             {0xFE0, 5, 0x20},               {kCommand, 0x3FF, 0x3FF},
    };
    for (const Stored& s : stored) {
        EXPECT_EQ(m.write(s.offset, s.written), Tx_Result::OK) << std::hex << s.offset;
        EXPECT_EQ(m.read(s.offset), s.reads) << std::hex << s.offset << " after 0x" << s.written;
    }
    EXPECT_TRUE(f.card.commands.empty()) << "a command without the enable bit is only stored";
    m.write(kMask0, 0);

    // The status word's upper half through a 16-bit read.
    f.command(1, kShort);
    m.write(kDataLength, 512);
    m.write(kDataCtrl, 3);
    f.card.rx(512, 0);
    EXPECT_EQ(m.read(kStatus, 2, value), Tx_Result::OK);
    EXPECT_EQ(m.read(kStatus + 2, 2, value), Tx_Result::OK);
    EXPECT_EQ(value, (m.read(kStatus) >> 16));
    EXPECT_NE(value, 0u);

    std::vector<std::string> expected = {
        "MCIPower",     "MCIClock",     "MCIArgument",  "MCICommand",   "MCIRespCmd",   "MCIResponse0",
        "MCIResponse1", "MCIResponse2", "MCIResponse3", "MCIDataTimer", "MCIDataLength", "MCIDataCtrl",
        "MCIDataCnt",   "MCIStatus",    "MCIClear",     "MCIMask0",     "MCIMask1",     "MCISelect",
        "MCIFifoCnt",   "MCIFIFO",      "MCIPeriphID0", "MCIPeriphID1", "MCIPeriphID2", "MCIPeriphID3",
        "MCICorletID0", "MCICorletID1", "MCICorletID2", "MCICorletID3", "ETFR"};
    EXPECT_EQ(m.viewNames(), expected);
    EXPECT_EQ(m.viewRead("MCIPeriphID1"), 0x65u);
}

TEST(DX520MCI, ResponsesByKindAndCode) {
    struct Case {
        const char* name;
        uint32_t kind;
        uint32_t code;
        uint32_t status; // bits 2, 6, 7
        bool responded;
    } cases[] = {
        {"no response expected", 0, kMmcShortResponse, 1u << 7, false},
        {"no response expected, kind 2", 0x80, kMmcFailed, 1u << 7, false},
        {"short answered", kShort, kMmcShortResponse, 1u << 6, true},
        {"short answered with a long code", kShort, kMmcLongResponse, 1u << 6, true},
        {"short, card failed", kShort, kMmcFailed, 1u << 2, false},
        {"short, no response", kShort, kMmcNoResponse, 1u << 2, false},
        {"long answered", kLong, kMmcLongResponse, 1u << 6, true},
        {"long answered short", kLong, kMmcShortResponse, 1u << 2, false},
    };
    Fixture all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slot& f = all.another(true, "mci" + std::to_string(all.others.size()));
        f.card.code = c.code;
        EXPECT_EQ(f.command(9, c.kind, 0xABCD0000), c.status);
        EXPECT_EQ(f.card.commands, (std::vector<std::pair<uint32_t, uint32_t>>{{9, 0xABCD0000}}));
        EXPECT_EQ(f.mci.read(kRespCmd), c.responded ? 9u : 0u);
        EXPECT_EQ(f.mci.read(kResponse0), c.responded ? 0x11111111u : 0u);
        EXPECT_EQ(f.mci.read(kResponse3), c.responded && c.kind == kLong ? 0x44444444u : 0u);
        f.mci.write(kClear, 0x7FF);
        EXPECT_EQ(f.mci.read(kStatus), 0u);
    }
    Slot& unbound = all.another(false, "unbound");
    EXPECT_EQ(unbound.command(0, kShort), 1u << 2) << "no card answers 255";
}

// A whole block read and written word by word, with the FIFO flags at depth 16 and the
// counters; the card is told once at the end of each block.
TEST(DX520MCI, BlocksThroughTheFifoWithFlagsAndCounters) {
    Fixture f;
    Peripheral& m = f.mci;
    m.write(kDataLength, 512);
    m.write(kDataCtrl, 3);
    EXPECT_EQ(m.read(kFifoCnt), 127u);
    EXPECT_EQ(m.read(kFifoCnt), 127u);
    EXPECT_EQ(m.read(kDataCnt), 512u);
    f.card.rx(512, 0x5A);
    constexpr uint32_t kRx = 1u << 13, kRxHalf = 1u << 15, kRxFull = 1u << 17, kRxAvail = 1u << 21;
    EXPECT_EQ(m.read(kStatus), kRx | kRxHalf | kRxFull | kRxAvail);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(m.read(kFifo), 0x5A5A5A5Au);
    EXPECT_EQ(m.read(kStatus), kRx | kRxHalf | kRxAvail);
    for (int i = 0; i < 8; ++i)
        m.read(kFifo);
    EXPECT_EQ(m.read(kStatus), (1u << 8) | (1u << 10)) << "data end and block end; the block is released";
    EXPECT_EQ(f.card.rxReadies, 1);
    EXPECT_EQ(m.read(kFifo), kNoData);
    EXPECT_EQ(m.read(kDataCnt), 0u);

    m.write(kClear, 0x500);
    m.write(kDataLength, 512);
    m.write(kDataCtrl, 1);
    uint8_t* block = f.card.tx(512);
    constexpr uint32_t kTx = 1u << 12, kTxHalf = 1u << 14, kTxFull = 1u << 16, kTxAvail = 1u << 20;
    EXPECT_EQ(m.read(kStatus), kTx | kTxHalf | kTxFull | kTxAvail);
    for (uint32_t i = 0; i < 121; ++i)
        m.write(kFifo, 0x03020100 + i);
    EXPECT_EQ(m.read(kStatus), kTx | kTxAvail);
    for (uint32_t i = 121; i < 128; ++i)
        m.write(kFifo, 0x03020100 + i);
    EXPECT_EQ(f.card.txDones, 1);
    EXPECT_EQ(m.read(kStatus), (1u << 8) | (1u << 10));
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(block[4 * 127], 127);
    EXPECT_EQ(block[511], 0x03);
    m.write(kFifo, 0x99999999);
    EXPECT_EQ(f.card.txDones, 1) << "words without a block are lost";

    // The data path set up after the card handed its block over loses it; the words that
    // follow reach nothing (the block here is 8 bytes long).
    f.card.rx(512, 1);
    m.write(kDataCtrl, 3);
    EXPECT_EQ(m.read(kFifo), kNoData);
    uint8_t* late = f.card.tx(8);
    m.write(kDataCtrl, 3);
    for (int i = 0; i < 4; ++i)
        m.write(kFifo, 0x01010101);
    EXPECT_EQ(std::vector<uint8_t>(late, late + 8), std::vector<uint8_t>(8, 0xEE));
    EXPECT_EQ(f.card.txDones, 1);
}

// A block whose length is not a multiple of 4: the last word moves only the bytes the block
// has (the card's buffers here are exactly that long).
TEST(DX520MCI, LastPartialWordMovesOnlyTheBlocksBytes) {
    Fixture all;
    for (uint32_t length : {509u, 510u, 511u, 3u}) {
        SCOPED_TRACE(length);
        Slot& f = all.another(true, "mci" + std::to_string(length));
        Peripheral& m = f.mci;
        m.write(kDataLength, length);
        m.write(kDataCtrl, 3);
        f.card.rx(length, 0xA7);
        const uint32_t words = (length + 3) / 4;
        uint32_t last = 0;
        for (uint32_t i = 0; i < words; ++i)
            last = m.read(kFifo);
        const uint32_t tail = length % 4;
        EXPECT_EQ(last, tail == 0 ? 0xA7A7A7A7u : 0xA7A7A7A7u & ((1u << (8 * tail)) - 1));
        EXPECT_EQ(f.card.rxReadies, 1);
        EXPECT_EQ(m.read(kFifo), kNoData);

        m.write(kDataCtrl, 1);
        uint8_t* block = f.card.tx(length);
        for (uint32_t i = 0; i < words + 2; ++i)
            m.write(kFifo, 0x44332211);
        EXPECT_EQ(f.card.txDones, 1);
        EXPECT_EQ(block[length - 1], uint8_t(0x11 + 0x11 * ((length - 1) % 4)));
    }
}

// The card hands over blocks one at a time: a new hand-over in either direction replaces
// whatever was pending, and index 12 drops any pending block before the card sees it.
TEST(DX520MCI, AHandOverOrAStopDropsThePendingBlock) {
    Fixture f;
    Peripheral& m = f.mci;
    m.write(kDataLength, 512);
    m.write(kDataCtrl, 3);
    f.card.rx(512, 0x10);
    for (int i = 0; i < 5; ++i)
        m.read(kFifo);
    f.card.blocks.front().reset(); // the card no longer holds the block it lent
    uint8_t* block = f.card.tx(512);
    EXPECT_EQ(m.read(kFifo), kNoData) << "the stale receive block is gone";
    m.write(kFifo, 0x01010101);
    EXPECT_EQ(block[0], 0x01);
    f.card.rx(8, 0x20);
    m.write(kFifo, 0x02020202);
    EXPECT_EQ(block[4], 0xEE) << "the abandoned transmit block is not written";
    EXPECT_EQ(m.read(kFifo), 0x20202020u);
    f.command(12, kShort);
    EXPECT_EQ(m.read(kFifo), kNoData);
    EXPECT_EQ(f.card.rxReadies, 0);
    EXPECT_EQ(f.card.txDones, 0);
}

TEST(DX520MCI, InterruptLinesFollowTheMaskedStatusOnChange) {
    Fixture f;
    Peripheral& m = f.mci;
    m.write(kMask0, 0x40);
    m.write(kMask1, 1u << 13);
    f.command(2, kShort);
    EXPECT_EQ(m.edges, (std::vector<Edge>{{0, "MCIINTR[0]", zt::Signal::Set}}));
    m.write(kClear, 0x40);
    m.write(kClear, 0x40);
    m.write(kDataCtrl, 3);
    EXPECT_EQ(m.edges, (std::vector<Edge>{{0, "MCIINTR[0]", zt::Signal::Set},
                                          {0, "MCIINTR[0]", zt::Signal::Clear},
                                          {0, "MCIINTR[1]", zt::Signal::Set}}))
        << "receive active without a block drives line 1";
    f.mci.engine->port.reset(0);
    EXPECT_EQ(m.read(kMask0), 0u);
    EXPECT_EQ(m.edges.size(), 3u) << "the reset only records the lines as clear";
}

TEST(DX520MCI, FifoDepthParameterSetsTheThresholds) {
    Fixture f(true, {{"dx520_fifo_depth", "64"}});
    Peripheral& m = f.mci;
    m.write(kDataCtrl, 3);
    f.card.rx(200, 0); // 50 words: at least half of 64, not full
    EXPECT_EQ(m.read(kStatus), (1u << 13) | (1u << 15) | (1u << 21));
}

} // namespace
