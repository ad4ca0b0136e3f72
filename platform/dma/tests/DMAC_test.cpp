#include "platform/dma/DMAC.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace qz_dx630;

// Flat memory shared by every generator; addresses in `bad` fail.
struct Memory {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x40000, 0);
    std::set<uint32_t> bad;
};

struct Access {
    bool write;
    uint32_t address;
    uint32_t size;
    uint32_t value;
    bool operator==(const Access& o) const {
        return write == o.write && address == o.address && size == o.size && value == o.value;
    }
};

struct FakeGenerator : Generator {
    explicit FakeGenerator(Memory& m) : memory(m) {}
    bool read(uint32_t address, uint32_t sizeCode, uint32_t& value) override {
        value = 0;
        const uint32_t n = 1u << sizeCode;
        if (memory.bad.count(address) || address + n > memory.bytes.size())
            return false;
        for (uint32_t i = 0; i < n; ++i)
            value |= uint32_t(memory.bytes[address + i]) << (8 * i);
        log.push_back({false, address, n, value});
        return true;
    }
    bool write(uint32_t address, uint32_t sizeCode, uint32_t value) override {
        const uint32_t n = 1u << sizeCode;
        if (memory.bad.count(address) || address + n > memory.bytes.size())
            return false;
        for (uint32_t i = 0; i < n; ++i)
            memory.bytes[address + i] = static_cast<uint8_t>(value >> (8 * i));
        log.push_back({true, address, n, value});
        return true;
    }
    void setDefaultAttributes(uint32_t a, uint32_t id) override {
        attributes = a;
        masterId = id;
    }
    Memory& memory;
    std::vector<Access> log;
    uint32_t attributes = 0xDEAD, masterId = 0xDEAD;
};

struct Recorder : Callbacks, TraceSink {
    void message_printer(uint32_t level, const std::string& text) override { messages.push_back({level, text}); }
    void wakeup_in_ticks(uint32_t ticks) override { wakeups.push_back(ticks); }
    void cancel_wakeup_timer() override { ++cancels; }
    void update_abort(bool level) override { aborts.push_back(level); }
    void update_irq(uint32_t index, bool level) override {
        irqs.push_back({index, level});
        if (onIrq)
            onIrq();
    }
    void fire(Source s, const uint64_t* values, size_t count) override {
        events.push_back({s, std::vector<uint64_t>(values, values + count)});
    }
    std::vector<std::vector<uint64_t>> of(Source s) const {
        std::vector<std::vector<uint64_t>> out;
        for (const auto& e : events)
            if (e.first == s)
                out.push_back(e.second);
        return out;
    }
    std::vector<std::pair<uint32_t, std::string>> messages;
    std::vector<uint32_t> wakeups;
    int cancels = 0;
    std::vector<bool> aborts;
    std::vector<std::pair<uint32_t, bool>> irqs;
    std::vector<std::pair<Source, std::vector<uint64_t>>> events;
    std::function<void()> onIrq;
};

// Instruction encoders.
using Bytes = std::vector<uint8_t>;
Bytes word(uint8_t op, uint8_t b1, uint32_t v) {
    return {op, b1, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}
Bytes movSar(uint32_t v) { return word(0xBC, 0, v); }
Bytes movCcr(uint32_t v) { return word(0xBC, 1, v); }
Bytes movDar(uint32_t v) { return word(0xBC, 2, v); }
Bytes go(uint8_t ch, uint32_t pc, bool ns = false) { return word(ns ? 0xA2 : 0xA0, ch, pc); }
Bytes lp(uint8_t n, bool lc1 = false) { return {uint8_t(lc1 ? 0x22 : 0x20), n}; }
Bytes lpend(uint8_t back, bool lc1 = false) { return {uint8_t(lc1 ? 0x3C : 0x38), back}; }
Bytes sev(uint8_t e) { return {0x34, uint8_t(e << 3)}; }
Bytes wfe(uint8_t e) { return {0x36, uint8_t(e << 3)}; }
const Bytes kLd = {0x04}, kSt = {0x08}, kStz = {0x0C}, kEnd = {0x00}, kNop = {0x18};

// CCR of an incrementing burst on both sides: size code (log2 bytes) and beats.
uint32_t ccr(uint32_t size, uint32_t beats, bool inc = true) {
    return uint32_t(inc) | size << 1 | (beats - 1) << 4 | uint32_t(inc) << 14 | size << 15 | (beats - 1) << 18;
}

struct Engine {
    explicit Engine(Configuration c = {}) : config(c) {
        std::array<Generator*, 8> r{}, w{};
        for (int i = 0; i < 8; ++i) {
            readers.emplace_back(memory);
            writers.emplace_back(memory);
        }
        for (int i = 0; i < 8; ++i) {
            r[i] = &readers[i];
            w[i] = &writers[i];
        }
        dmac.init(r, w, &secureFetch, &nsFetch, config, &rec, &rec);
        dmac.resetAndStart();
    }
    void load(uint32_t at, const std::vector<Bytes>& program) {
        for (const Bytes& b : program)
            for (uint8_t x : b)
                memory.bytes[at++] = x;
    }
    // Runs a debug instruction: thread selector, channel and up to six bytes.
    void debug(const Bytes& b, bool channelThread = false, uint32_t channel = 0) {
        Bytes six = b;
        six.resize(6, 0);
        dmac.writeRegister(0xD08, uint32_t(channelThread) | channel << 8 | uint32_t(six[0]) << 16 |
                                      uint32_t(six[1]) << 24, false);
        dmac.writeRegister(0xD0C, six[2] | uint32_t(six[3]) << 8 | uint32_t(six[4]) << 16 | uint32_t(six[5]) << 24,
                           false);
        dmac.writeRegister(0xD04, 0, false);
    }
    // Heartbeats until the engine asks for none, at most `limit`.
    int run(int limit = 100000) {
        int beats = 0;
        while (beats < limit && dmac.runHeartBeat() != 0)
            ++beats;
        return beats;
    }
    uint32_t reg(uint32_t offset) { return dmac.readRegister(offset, false); }
    bool said(const std::string& text) const {
        for (const auto& m : rec.messages)
            if (m.second == text)
                return true;
        return false;
    }

    Configuration config;
    Memory memory;
    std::vector<FakeGenerator> readers, writers;
    FakeGenerator secureFetch{memory}, nsFetch{memory};
    Recorder rec;
    DMAC dmac;
};

TEST(DMAC, CopiesThroughALoopStartedByADebugDMAGO) {
    Engine e;
    e.load(0x100, {movSar(0x1000), movDar(0x2000), movCcr(ccr(2, 4)), lp(1), kLd, kSt, lpend(2), kEnd});
    for (uint32_t i = 0; i < 32; ++i)
        e.memory.bytes[0x1000 + i] = uint8_t(i + 1);
    e.debug(go(0, 0x100));
    EXPECT_EQ(e.rec.wakeups, std::vector<uint32_t>{1}) << "only the DBGCMD write finds work pending";
    e.run();
    for (uint32_t i = 0; i < 32; ++i)
        ASSERT_EQ(e.memory.bytes[0x2000 + i], i + 1) << i;
    EXPECT_EQ(e.memory.bytes[0x2020], 0);
    EXPECT_EQ(e.reg(0x400), 0x1020u);
    EXPECT_EQ(e.reg(0x404), 0x2020u);
    EXPECT_EQ(e.reg(0x100), 0u);
    EXPECT_EQ(e.rec.of(inst_dmago), (std::vector<std::vector<uint64_t>>{{0, 0x100, 0}}));
    EXPECT_EQ(e.rec.of(inst_dmald).size(), 2u);
    EXPECT_EQ(e.readers[0].log.size(), 8u);
    EXPECT_EQ(e.readers[0].masterId, 0u);
    EXPECT_EQ(e.secureFetch.masterId, 0xFFFFu);
    EXPECT_EQ(e.secureFetch.attributes, 0x1466u);
    EXPECT_EQ(e.nsFetch.attributes, 0x1C66u);
    EXPECT_TRUE(e.rec.aborts.empty());
}

// Loop programs: the channel's DMANOPs count the body's runs.
TEST(DMAC, LoopsRunTheirBodyCountPlusOneTimes) {
    struct Case {
        const char* name;
        std::vector<Bytes> program;
        size_t nops;
    } cases[] = {
        {"lp 0", {lp(0), kNop, lpend(1), kEnd}, 1},
        {"lp 255", {lp(255), kNop, lpend(1), kEnd}, 256},
        {"nested 2 x 3", {lp(2), lp(3, true), kNop, lpend(1, true), lpend(5), kEnd}, 12},
        {"conditional single loops", {lp(2), kNop, Bytes{0x39, 1}, kEnd}, 3},
        {"conditional burst never loops", {lp(2), kNop, Bytes{0x3B, 1}, kEnd}, 1},
        {"jump onto the DMALP keeps the count", {lp(1), kNop, lpend(3), kEnd}, 2},
    };
    for (const auto& c : cases) {
        Engine e;
        e.load(0x100, c.program);
        e.debug(go(0, 0x100));
        e.run();
        EXPECT_EQ(e.rec.of(inst_dmanop).size(), c.nops) << c.name;
        EXPECT_EQ(e.dmac.channel(0).state, Stopped) << c.name;
    }
}

TEST(DMAC, ForeverLoopKeepsRunning) {
    Engine e;
    e.load(0x100, {kNop, Bytes{0x2C, 1}});
    e.debug(go(0, 0x100));
    EXPECT_EQ(e.run(50), 50);
    EXPECT_EQ(e.rec.of(inst_dmanop).size(), 25u);
}

TEST(DMAC, ManagerGoesFirstAndChannelsTakeTurns) {
    Configuration c;
    c.p_controller_boots = true;
    c.p_reset_pc = 0x0;
    Engine e(c);
    e.load(0x0, {go(0, 0x100), go(1, 0x200), kEnd});
    e.load(0x100, {kNop, kNop, kEnd});
    e.load(0x200, {kNop, kNop, kEnd});
    EXPECT_EQ(e.rec.of(exec_manager_instruction).size(), 0u) << "the reset after init runs nothing";
    e.run();
    std::vector<uint64_t> order;
    for (const auto& ev : e.rec.events)
        if (ev.first == exec_manager_instruction)
            order.push_back(100 + ev.second[0]);
        else if (ev.first == exec_channel_instruction)
            order.push_back(ev.second[0]);
    // Each heartbeat: the manager's instruction, then the channel at the front of the queue.
    EXPECT_EQ(order, (std::vector<uint64_t>{105, 0, 105, 0, 102, 1, 0, 1, 1}));
    EXPECT_EQ(e.rec.of(inst_dmaend).size(), 1u);
    // A later reset of a booting manager runs its first instruction at once.
    EXPECT_EQ(e.dmac.resetAndStart(), c.activate_delay);
    EXPECT_EQ(e.dmac.channel(0).state, Executing);
}

TEST(DMAC, DMAGOOfARunningChannelOnlyTraces) {
    Engine e;
    e.load(0x100, {wfe(3), kEnd});
    e.debug(go(0, 0x100));
    e.run(3);
    e.debug(go(0, 0x300));
    EXPECT_EQ(e.rec.of(inst_dmago_no_go), (std::vector<std::vector<uint64_t>>{{0, 2}}));
    EXPECT_EQ(e.dmac.channel(0).state, WaitingForEvent);
}

// Access patterns of one burst: (SAR, CCR) -> the read accesses and the final SAR.
TEST(DMAC, BurstsSplitIntoByteAndWordAccesses) {
    struct Case {
        uint32_t sar;
        uint32_t ccr;
        std::vector<std::pair<uint32_t, uint32_t>> reads; // address, bytes
        uint32_t finalSar;
        size_t buffered;
    } cases[] = {
        {0x1001, ccr(2, 1), {{0x1001, 1}, {0x1002, 1}, {0x1003, 1}, {0x1004, 1}}, 0x1005, 4},
        {0x2000, ccr(2, 4), {{0x2000, 4}, {0x2004, 4}, {0x2008, 4}, {0x200C, 4}}, 0x2010, 16},
        {0x2000, ccr(0, 3), {{0x2000, 1}, {0x2001, 1}, {0x2002, 1}}, 0x2003, 3},
        {0x3000, ccr(3, 2, false), {{0x3000, 4}, {0x3004, 4}, {0x3000, 4}, {0x3004, 4}}, 0x3000, 16},
        {0x3000, ccr(1, 2, false), {{0x3000, 2}, {0x3000, 2}}, 0x3000, 4},
    };
    for (const auto& c : cases) {
        Engine e;
        e.load(0x100, {movSar(c.sar), movCcr(c.ccr), kLd, kEnd});
        e.debug(go(0, 0x100));
        e.run();
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const auto& a : e.readers[0].log)
            got.emplace_back(a.address, a.size);
        EXPECT_EQ(got, c.reads) << std::hex << c.sar << " " << c.ccr;
        EXPECT_EQ(e.reg(0x400), c.finalSar);
        EXPECT_EQ(e.dmac.channel(0).buffer.size(), c.buffered);
        EXPECT_EQ(e.rec.of(start_channel_read).size(), c.reads.size());
        EXPECT_EQ(e.rec.of(inst_dmald).size(), 1u);
    }
}

TEST(DMAC, FixedUnalignedSourceWarnsAndGoesAhead) {
    Engine e;
    e.load(0x100, {movSar(0x1002), movCcr(ccr(2, 1, false)), kLd, kEnd});
    e.debug(go(0, 0x100));
    e.run();
    EXPECT_TRUE(e.said("DX630: DMAC does not support unaligned transfers from fixed source - please see TRM\n"));
    EXPECT_TRUE(e.said("Instruction DMALD is performing an access to address: 4098 in fixed mode, transfer size: 4 "
                       "bytes.\n"));
    EXPECT_EQ(e.readers[0].log.size(), 1u);
}

TEST(DMAC, StoreZeroAndBytesLeftFromAKilledProgram) {
    Engine e;
    e.memory.bytes[0x1000] = 0xAB;
    e.memory.bytes[0x2000] = 0xFF;
    // Loads one byte and ends; the next program stores it, then stores zeros.
    e.load(0x100, {movSar(0x1000), movCcr(ccr(0, 1)), kLd, kEnd});
    e.load(0x200, {movDar(0x2000), kSt, kStz, kEnd});
    e.debug(go(0, 0x100));
    e.run();
    e.debug(go(0, 0x200));
    e.run();
    EXPECT_EQ(e.memory.bytes[0x2000], 0xAB);
    EXPECT_EQ(e.memory.bytes[0x2001], 0);
    EXPECT_EQ(e.writers[0].log.size(), 2u);
}

TEST(DMAC, InterruptsRiseOnceAndClearWhileEnabled) {
    Engine e;
    e.dmac.writeRegister(0x020, 0x5, false);
    e.load(0x100, {sev(0), sev(0), sev(2), kEnd});
    e.debug(go(0, 0x100));
    e.run();
    EXPECT_EQ(e.rec.irqs, (std::vector<std::pair<uint32_t, bool>>{{0, true}, {2, true}}));
    EXPECT_EQ(e.reg(0x024), 0x5u);
    EXPECT_EQ(e.reg(0x028), 0x5u);
    e.dmac.writeRegister(0x020, 0x1, false); // interrupt 2 no longer enabled: INTCLR cannot lower it
    e.dmac.writeRegister(0x02C, 0x5, false);
    EXPECT_EQ(e.rec.irqs.back(), (std::pair<uint32_t, bool>{0, false}));
    EXPECT_EQ(e.reg(0x024), 0x4u);
    EXPECT_EQ(e.reg(0x028), 0x0u);
    e.dmac.resetAndStart();
    EXPECT_EQ(e.rec.irqs.back(), (std::pair<uint32_t, bool>{2, false}));
}

TEST(DMAC, EventsWakeWaitingChannelsOrStayPending) {
    Engine e;
    // Two channels wait on 5; a third signals it, then signals 3 which nobody waits for.
    e.load(0x100, {wfe(5), kNop, kEnd});
    e.load(0x200, {kNop, kNop, sev(5), sev(3), kEnd});
    e.load(0x300, {wfe(3), kEnd});
    e.debug(go(0, 0x100));
    e.debug(go(1, 0x100));
    e.debug(go(2, 0x200));
    EXPECT_EQ(e.run(8), 8);
    EXPECT_EQ(e.reg(0x100) & 0xF, 4u);
    EXPECT_EQ((e.reg(0x100) >> 4) & 0x1F, 5u);
    e.run();
    EXPECT_EQ(e.rec.of(inst_dmanop).size(), 4u);
    EXPECT_EQ(e.rec.of(inst_dmasev), (std::vector<std::vector<uint64_t>>{{2, 5}, {2, 3}}));
    e.debug(go(3, 0x300));
    e.run();
    EXPECT_EQ(e.rec.of(inst_dmawfe).back(), (std::vector<uint64_t>{3, 1}));
    EXPECT_EQ(e.dmac.channel(3).state, Stopped);
}

// Each fault: the program, the texts after the thread's abort line, the state and fault registers.
TEST(DMAC, FaultsAbortTheThreadWithTheirTexts) {
    struct Case {
        const char* name;
        std::vector<Bytes> program;
        std::function<void(Configuration&, std::set<uint32_t>&)> prepare;
        std::string text;
        uint32_t ftr0;
    } cases[] = {
        {"undefined", {kNop, Bytes{0xFF}}, nullptr,
         "DX630: channel thread 0 undefined instruction. Thread set to faulting state ... needs to be killed.\n", 0},
        {"kind 12", {Bytes{0x10}}, nullptr,
         "DX630: channel thread 0 undefined instruction. Thread set to faulting state ... needs to be killed.\n", 0},
        {"DMAGO on a channel", {go(1, 0)}, nullptr,
         "DX630: channel thread 0 undefined instruction. Thread set to faulting state ... needs to be killed.\n", 0},
        {"fetch", {kNop}, [](Configuration&, std::set<uint32_t>& bad) { bad.insert(0x101); },
         "DX630: Instruction fetch ERROR, thread set to FAULTING state\n", 0},
        {"read", {movSar(0x1000), movCcr(ccr(2, 1)), kLd}, [](Configuration&, std::set<uint32_t>& bad) { bad.insert(0x1000); },
         "Memory read error (DMALD) while trying to read from: 4096\n", 0},
        {"write", {movDar(0x1000), movCcr(ccr(2, 1)), kStz}, [](Configuration&, std::set<uint32_t>& bad) { bad.insert(0x1000); },
         "Memory write error (DMAST/DMASTZ) while trying to write to: 4096\n", 0},
        {"fixed write", {movDar(0x1000), movCcr(ccr(2, 1, false)), kStz}, [](Configuration&, std::set<uint32_t>& bad) { bad.insert(0x1000); },
         "Memory write error while trying to write to: 4096\n", 0},
        {"DMAST before DMALD", {movCcr(ccr(2, 1)), kSt}, nullptr, "Thread 0: DMAST not balanced by DMALD\n", 0},
        {"event out of range", {sev(20)}, [](Configuration& c, std::set<uint32_t>&) { c.p_max_irqs = 16; },
         "DX630: channel thread 0 undefined instruction. Thread set to faulting state ... needs to be killed.\n", 0},
    };
    for (const auto& c : cases) {
        Configuration config;
        std::set<uint32_t> bad;
        if (c.prepare)
            c.prepare(config, bad);
        Engine e(config);
        e.memory.bad = bad;
        e.load(0x100, c.program);
        e.debug(go(0, 0x100));
        e.run(20);
        ASSERT_GE(e.rec.messages.size(), 2u) << c.name;
        const size_t n = e.rec.messages.size();
        EXPECT_EQ(e.rec.messages[n - 2], (std::pair<uint32_t, std::string>{1, "DX630 channel thread abort.\n"}))
            << c.name;
        EXPECT_EQ(e.rec.messages[n - 1], (std::pair<uint32_t, std::string>{1, c.text})) << c.name;
        EXPECT_EQ(e.reg(0x100) & 0xF, 15u) << c.name;
        EXPECT_EQ(e.reg(0x034), 1u) << c.name;
        EXPECT_EQ(e.reg(0x040), c.ftr0) << c.name;
        EXPECT_EQ(e.rec.aborts, std::vector<bool>{true}) << c.name;
        // The program counter stays on the faulting instruction; a debug DMAKILL stops the channel
        // and lowers the line.
        e.debug({0x01}, true, 0);
        EXPECT_EQ(e.reg(0x100) & 0xF, 0u) << c.name;
        EXPECT_EQ(e.rec.aborts, (std::vector<bool>{true, false})) << c.name;
    }
}

TEST(DMAC, AFailedReadIsTracedAsAnError) {
    Engine e;
    e.memory.bad.insert(0x1004);
    e.load(0x100, {movSar(0x1000), movCcr(ccr(2, 2)), kLd});
    e.debug(go(0, 0x100));
    e.run(20);
    const auto reads = e.rec.of(channel_read);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0][6], 0u);
    EXPECT_EQ(reads[1][6], 1u);
    EXPECT_EQ(e.reg(0x400), 0x1000u) << "SAR is not updated";
    EXPECT_EQ(e.reg(0x104), 0x10Cu) << "the program counter stays on the DMALD";
    EXPECT_EQ(e.dmac.channel(0).buffer.size(), 4u);
}

TEST(DMAC, NonSecureManagerCannotStartASecureChannel) {
    Configuration c;
    c.p_controller_nsecure = true;
    c.p_controller_boots = true;
    Engine e(c);
    e.load(0x0, {go(1, 0x100, true), go(2, 0x100, false)});
    e.load(0x100, {kNop, kEnd});
    e.run(10);
    EXPECT_EQ(e.rec.of(inst_dmago), (std::vector<std::vector<uint64_t>>{{1, 0x100, 1}}));
    EXPECT_EQ(e.rec.of(inst_dmago_no_go), (std::vector<std::vector<uint64_t>>{{2, 0}}));
    EXPECT_EQ(e.reg(0x000) & 0xF, 15u);
    EXPECT_EQ(e.reg(0x030), 1u);
    EXPECT_EQ(e.reg(0x038), 0x10u);
    EXPECT_TRUE(e.said("DX630: Manager thread in the Non-secure state attempted to execute DMAGO to create a DMA "
                       "channel operating in the Secure state. Manager thread set to faulting state ... needs to be "
                       "killed.\n"));
    EXPECT_EQ(e.rec.aborts, std::vector<bool>{true});
}

TEST(DMAC, EventSecurityFaultsChannelAndManager) {
    Configuration c;
    c.p_irq_nsecure = 0x2;
    Engine e(c);
    e.load(0x100, {sev(1), sev(0)});
    e.debug(go(4, 0x100, true));
    e.run(10);
    EXPECT_EQ(e.rec.of(ch_evnt_err), (std::vector<std::vector<uint64_t>>{{4, 0, 14}}));
    EXPECT_EQ(e.reg(0x100 + 8 * 4) & 0xF, 15u);
    EXPECT_EQ(e.reg(0x040 + 4 * 4), 0x20u);
    EXPECT_EQ(e.reg(0x034), 0x10u);
    EXPECT_TRUE(e.said("DX630: Channel thread 4 in the Non-secure state attempted to execute either a DMAWFE to wait "
                       "for a secure event or DMASEV to create a secure event or secure interrupt. Thread set to "
                       "faulting state ... needs to be killed.\n"));

    // A debug DMASEV of a secure event on a non-secure channel: the channel stays in Faulting
    // completing and the manager faults.
    Engine d(c);
    d.load(0x100, {wfe(1)});
    d.debug(go(3, 0x100, true));
    d.run(3);
    d.debug(sev(0), true, 3);
    EXPECT_EQ(d.reg(0x100 + 8 * 3) & 0xF, 14u);
    EXPECT_EQ(d.reg(0x000) & 0xF, 15u);
    EXPECT_TRUE(d.said("DX630 manager thread abort.\n"));
}

TEST(DMAC, DebugInstructionsOtherThanKillGoSevDoNotRun) {
    Engine e;
    e.debug(kLd);
    EXPECT_EQ(e.reg(0x000) & 0xF, 15u) << "a channel instruction decoded as the manager aborts it";
    EXPECT_TRUE(e.said(
        "DX630: manager thread undefined instruction. Manager thread set to faulting state ... needs to be killed.\n"));
    e.debug({0x01});
    EXPECT_EQ(e.reg(0x000) & 0xF, 0u);
    EXPECT_EQ(e.rec.aborts, (std::vector<bool>{true, false}));
    e.debug(kNop);
    EXPECT_TRUE(e.rec.of(exec_manager_instruction).size() == 1u) << "only the DMAKILL ran";
}

TEST(DMAC, NonSecureRegisterRules) {
    Engine e;
    e.load(0x100, {movSar(0x1234), wfe(0)});
    e.debug(go(0, 0x100));
    e.run(4);
    EXPECT_EQ(e.dmac.readRegister(0x400, true), 0u) << "secure channel";
    EXPECT_EQ(e.dmac.readRegister(0x400, false), 0x1234u);
    e.dmac.writeRegister(0x020, 0x1, true);
    EXPECT_EQ(e.reg(0x020), 0u) << "non-secure write while the manager is secure";
    EXPECT_EQ(e.dmac.readRegister(0x000, true), 0u);
    EXPECT_EQ(e.dmac.readRegister(0xFE8, true), e.reg(0xFE8));
    EXPECT_EQ(e.dmac.readRegister(0xFF0, true), 0x0Du);

    Configuration c;
    c.p_irq_nsecure = 0x1;
    Engine n(c);
    n.load(0x100, {movSar(0x1234), wfe(0)});
    n.debug(go(0, 0x100, true));
    n.run(4);
    EXPECT_EQ(n.dmac.readRegister(0x400, true), 0x1234u);
    EXPECT_EQ(n.dmac.readRegister(0x104, true), 0x108u) << "past the DMAWFE";
    EXPECT_EQ(n.dmac.readRegister(0x100, true), 4u | 1u << 21);
    // A read while a channel waits asks for a heartbeat.
    n.rec.wakeups.clear();
    n.dmac.readRegister(0x000, false);
    EXPECT_EQ(n.rec.wakeups, std::vector<uint32_t>{1});
}

TEST(DMAC, ChannelControlRegisterRoundTrip) {
    Engine e;
    e.load(0x100, {movCcr(0xFFFFFFFF), kEnd});
    e.debug(go(0, 0x100));
    e.run(3);
    EXPECT_EQ(e.reg(0x408), 0x7FFFFFFFu);

    Engine n;
    n.load(0x100, {movCcr(0x00001000), kEnd});
    n.debug(go(0, 0x100, true));
    n.run(3);
    EXPECT_TRUE(n.said("Non-secure channel attempting to configure CCR for secure accesses"));
    EXPECT_EQ(n.reg(0x408) & (1u << 9 | 1u << 23), 1u << 9 | 1u << 23);
    // Source cache 2 gives memory attributes 0 and the shareable domain; non-secure, channel id.
    EXPECT_EQ(n.readers[0].attributes, (1u << 9) | (2u << 10));
    EXPECT_EQ(n.readers[0].masterId, 0u);
}

TEST(DMAC, ConfigurationRegistersAndIdentification) {
    Configuration c;
    c.p_max_irqs = 16;
    c.p_max_periph = 4;
    c.p_max_channels = 4;
    c.p_controller_boots = true;
    c.p_cache_line_words = 4;
    c.p_cache_lines = 8;
    c.p_axi_bus_width_param = 100;
    c.revision = 0x34;
    Engine e(c);
    EXPECT_EQ(e.reg(0xE00), 15u << 17 | 3u << 12 | 3u << 4 | 2u | 1u);
    EXPECT_EQ(e.reg(0xE04), 4u | 7u << 4);
    EXPECT_EQ(e.reg(0xE14) & 0xF, 2u);
    EXPECT_TRUE(e.said("Invalid parameter value for AXI bus width. \nValid values: 32, 64, 128.\nDefaulting to 32."));
    EXPECT_EQ(e.reg(0xFE8), 0x34u);
    EXPECT_EQ(e.reg(0xFFC), 0xB1u);
    e.dmac.writeRegister(0x020, 0x00100001, false);
    EXPECT_EQ(e.reg(0x020), 1u) << "INTEN bit 20 beyond p_max_irqs";
    EXPECT_EQ(e.reg(0x400 + 0x20 * 5), 0u) << "channel beyond p_max_channels";
}

// Fault: parameters past their fields no longer spill into other fields of CR0, CR1 and CRD.
TEST(DMAC, ConfigurationRegisterTermsAreMaskedToTheirFields) {
    Configuration c;
    c.p_max_periph = 0;
    c.p_cache_lines = 0;
    c.p_buffer_depth = 0;
    Engine e(c);
    EXPECT_EQ(e.reg(0xE00), 31u << 17 | 0x1Fu << 12 | 7u << 4);
    EXPECT_EQ(e.reg(0xE04) >> 9, 0u);
    EXPECT_EQ(e.reg(0xE14) >> 30, 0u);
}

// Fault: more channels than records are clamped with a warning; DMAGO of channel 8 is refused.
TEST(DMAC, MaxChannelsAboveEightIsClamped) {
    for (uint32_t asked : {20u, 0u}) {
        Configuration c;
        c.p_max_channels = asked;
        c.p_controller_boots = true;
        Engine e(c);
        const uint32_t used = asked == 0 ? 1 : 8;
        EXPECT_EQ(e.dmac.configuration().p_max_channels, used);
        EXPECT_EQ(e.rec.messages.at(0).first, 0u);
        EXPECT_NE(e.rec.messages.at(0).second.find("p_max_channels"), std::string::npos);
        EXPECT_EQ((e.reg(0xE00) >> 4) & 7, used - 1);
        e.load(0x0, {go(uint8_t(used), 0x100)});
        e.run(5);
        EXPECT_TRUE(e.said("DX630: instruction out-of-range abort from manager thread\n"));
        EXPECT_EQ(e.reg(0x034), 0u);
    }
}

// Fault: no interrupt line at or above 32, however many events the configuration asks for.
TEST(DMAC, EventsAboveThirtyOneNeverReachALine) {
    Configuration c;
    c.p_max_irqs = 40;
    Engine e(c);
    e.dmac.writeRegister(0x020, 0xFFFFFFFF, false);
    e.load(0x100, {Bytes{0x34, uint8_t(31 << 3)}, kEnd});
    e.debug(go(0, 0x100));
    e.run();
    EXPECT_EQ(e.rec.irqs, (std::vector<std::pair<uint32_t, bool>>{{31, true}}));
    EXPECT_EQ((e.reg(0xE00) >> 17) & 0x1F, 31u);
}

// Fault: loads without stores stop at the buffer's cap instead of exhausting the host.
TEST(DMAC, LoadsPastTheBufferCapAbortTheChannel) {
    Engine e;
    // 16 beats of 128 bytes, fixed source: 2 KiB per DMALD, forever.
    const uint32_t fixed = 7u << 1 | 15u << 4;
    e.load(0x100, {movSar(0x1000), movCcr(fixed), kLd, Bytes{0x2C, 1}});
    e.debug(go(0, 0x100));
    e.run(5000);
    EXPECT_EQ(e.dmac.channel(0).state, Faulting);
    EXPECT_EQ(e.dmac.channel(0).buffer.size(), kMaxBufferBytes);
    EXPECT_EQ(e.rec.aborts, std::vector<bool>{true});
    EXPECT_TRUE(e.said("Thread 0: DMALD overruns the 1048576-byte data buffer, DMALD not balanced by DMAST\n"));
}

// Fault: registers whose writes are ignored are read-only to the debugger.
TEST(DMAC, DebugViewRefusesWritesToRegistersThatIgnoreThem) {
    Engine e;
    uint64_t v = 0;
    EXPECT_EQ(e.dmac.registers().debugWrite(0x000, 5), vuruvi::DOVI_STATUS_PermissionDenied);
    EXPECT_EQ(e.dmac.registers().debugWrite(0x400, 5), vuruvi::DOVI_STATUS_PermissionDenied);
    EXPECT_EQ(e.dmac.registers().debugWrite(0xE00, 5), vuruvi::DOVI_STATUS_PermissionDenied);
    EXPECT_EQ(e.dmac.registers().debugWrite(0x020, 3), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(e.dmac.registers().debugRead(0x020, v), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(v, 3u);
    EXPECT_EQ(e.dmac.registers().debugRead(0xFF4, v), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(v, 0xF0u);
}

TEST(DMAC, RegisterTableNamesNinetyTwoRegistersAndShowsEightyFive) {
    std::vector<std::string> labels;
    for (uint32_t o = 0; o < 0x1000; o += 4)
        if (*DMAC::registerName(o))
            labels.push_back(DMAC::registerName(o));
    EXPECT_EQ(labels.size(), 92u);
    EXPECT_STREQ(DMAC::registerName(0x024), "INT_EVENT_RIS");
    EXPECT_STREQ(DMAC::registerName(0x40C + 0x20 * 7), "LC0_7");
    EXPECT_STREQ(DMAC::registerName(0xFFC), "pcell_id_3");
    EXPECT_STREQ(DMAC::registerName(0x008), "");
    Engine e;
    const auto view = e.dmac.registers().viewNames();
    ASSERT_EQ(view.size(), 85u);
    EXPECT_EQ(view[33], "SAR0");
    EXPECT_EQ(view[41], "DAR0");
    EXPECT_EQ(view[84], "pcell_id_3");
}

TEST(DMAC, NestedHeartBeatIsRefused) {
    Engine e;
    e.dmac.writeRegister(0x020, 0x1, false);
    uint32_t nested = 99;
    e.rec.onIrq = [&] { nested = e.dmac.runHeartBeat(); };
    e.load(0x100, {sev(0), kEnd});
    e.debug(go(0, 0x100));
    e.run();
    EXPECT_EQ(nested, 0u);
    EXPECT_TRUE(e.said("DMAC: heartBeat() error, reentrance in heartBeat()\n"));
    EXPECT_EQ(e.dmac.channel(0).state, Stopped);
}

TEST(DMAC, IdleEngineAsksForNothingAndActivateDelayZeroStillWakes) {
    Engine idle;
    EXPECT_EQ(idle.dmac.runHeartBeat(), 0u);
    EXPECT_TRUE(idle.rec.wakeups.empty());

    Configuration c;
    c.activate_delay = 0;
    Engine e(c);
    e.load(0x100, {kNop, kEnd});
    e.debug(go(0, 0x100));
    e.rec.wakeups.clear();
    EXPECT_EQ(e.dmac.runHeartBeat(), 0u);
    EXPECT_EQ(e.rec.wakeups, std::vector<uint32_t>{1});
}

TEST(DMAC, TraceRowsListTwentyFiveSourcesInOrder) {
    const auto& rows = traceSources();
    ASSERT_EQ(rows.size(), size_t(kSourceCount));
    EXPECT_STREQ(rows[0].name, "start_channel_read");
    EXPECT_STREQ(rows[inst_dmago_no_go].name, "inst_dmago_no_go");
    EXPECT_STREQ(rows[fetch_instruction_byte].name, "fetch_instruction_byte");
    EXPECT_EQ(rows[channel_read].fields.size(), 7u);
    EXPECT_EQ(rows[channel_read].fields[5].bytes, 8);
    EXPECT_EQ(rows[exec_manager_instruction].fields[0].labels[3].value, 5u);
    Engine e;
    e.load(0x100, {go(2, 0x1000)}); // a channel's DMAGO: six fetches, then the abort
    e.debug(go(0, 0x100));
    e.run(3);
    const auto fetches = e.rec.of(fetch_instruction_byte);
    ASSERT_EQ(fetches.size(), 6u);
    for (uint64_t i = 0; i < 6; ++i)
        EXPECT_EQ(fetches[i][1], 0x100 + i);
    for (const auto& ev : e.rec.events)
        EXPECT_EQ(ev.second.size(), rows[ev.first].fields.size()) << rows[ev.first].name;
}

} // namespace

// The SystemC library calls back into the program it is linked with.
extern "C" int sc_main(int, char**) { return 0; }
