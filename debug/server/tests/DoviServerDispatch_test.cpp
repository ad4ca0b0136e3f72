// Every kind of debugger call over a real loopback channel: the request's bytes, the call the
// target sees, and the reply's bytes, per peer version.
#include "debug/server/DVRegistry.h"
#include "debug/server/tests/FakeTargets.h"
#include "debug/server/tests/LoopbackClient.h"
#include "debug/server/tests/RecordingTarget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace testing_dovi;

Bytes u8s(std::initializer_list<uint8_t> v) { return Bytes(v); }
Bytes u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes u64(uint64_t v) { return words({static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}); }
Bytes counted(const std::string& s) { return words({static_cast<uint32_t>(s.size() + 1)}) + text(s); }

// A client bound to one channel name, at one announced version.
class Channel {
public:
    Channel(int port, const std::string& name, const std::string& version) {
        EXPECT_TRUE(client.connect(port));
        EXPECT_EQ(client.read().value_or(Bytes{}).size(), 8u);
        EXPECT_TRUE(client.send(words({7}) + text(name)));
        EXPECT_EQ(client.read(), words({7, 0}));
        if (!version.empty()) {
            const std::string command = "TUVO_VERSION " + version;
            EXPECT_EQ(ask(words({0, 6, static_cast<uint32_t>(command.size())}) + text(command, false) + words({0})),
                      words({0, 6, 0}));
        }
    }
    Bytes ask(const Bytes& request) {
        EXPECT_TRUE(client.send(request));
        return client.read().value_or(Bytes{0xEE});
    }
    LoopbackClient client;
};

class Dispatch : public testing::Test {
protected:
    void SetUp() override {
        unsetenv("SERVER_DOVI_TIMEOUT");
        unsetenv("DVSERVER_DEBUG");
        registry = vuruvi::getDefaultDVRegistry();
        registry->setHostInterface(&host);
        registry->addTarget("memory", &memory, "TestMemory");
        registry->setBroker(&broker);
        port = registry->startServer("127.0.0.1", 0, 0);
        ASSERT_GT(port, 0);
        registry->acceptConnections();
    }
    void TearDown() override {
        registry->shutdown();
        vuruvi::releaseDefaultDVRegistry();
    }

    vuruvi::DVRegistry* registry = nullptr;
    FakeHost host;
    RecordingWrapper memory;
    FakeBroker broker;
    int port = 0;
};

struct CallCase {
    const char* name;
    const char* version; // as announced; empty stays at 2.0
    const char* channel;
    Bytes request;       // after the header words kind 0 and the call type
    uint32_t callType;
    std::vector<std::string> calls;
    Bytes reply;         // after kind 0 and the call type
    bool sequenced = false;
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class Calls : public Dispatch, public testing::WithParamInterface<CallCase> {};

TEST_P(Calls, ReachTheTargetAndAnswerByteForByte) {
    const CallCase& c = GetParam();
    Channel channel(port, c.channel, c.version);
    memory.target.takeCalls();
    const Bytes header = c.sequenced ? words({3, 41, 0, c.callType}) : words({0, c.callType});
    if (c.callType == 161 || c.callType == 165) {
        // Never answered.
        ASSERT_TRUE(channel.client.send(header + c.request));
        EXPECT_EQ(channel.client.read(300), std::nullopt);
    } else
        EXPECT_EQ(channel.ask(header + c.request), header + c.reply);
    EXPECT_EQ(memory.target.takeCalls(), c.calls);
}

const Bytes kAddr100 = words({0, 0}) + u64(0x100);
const Bytes kAddr100At2 = words({0, 0, 0x100});

INSTANTIATE_TEST_SUITE_P(
    Table, Calls,
    testing::Values(
        CallCase{"unnamed type", "", "memory", {}, 50, {}, words({2})},
        CallCase{"connect is only named", "7.0", "memory", {}, 160, {}, words({2})},
        CallCase{"simulation infos are only named", "7.0", "_BROKER_CHANNEL_", {}, 162, {}, words({2})},
        CallCase{"callback type as a request", "7.0", "memory", {}, 166, {}, words({2})},
        CallCase{"sequenced read from 7.1", "7.1", "memory", kAddr100 + words({4, 2}) + u8s({1}), 25,
                 {"DoviMemRead(0,0,256,4,2,1)"}, words({3}) + u8s({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}) + words({0}), true},
        CallCase{"read at 5.0 takes four side-effect bytes", "5.0", "memory", kAddr100 + words({2, 1, 0x100}), 25,
                 {"DoviMemRead(0,0,256,2,1,0)"}, words({1}) + u8s({0xA0}) + words({0})},
        CallCase{"hostile read is cut to one reply", "6.0", "memory", kAddr100 + words({0xFFFFFFFF, 0xFFFFFFFF}) + u8s({0}),
                 25, {"DoviMemRead(0,0,256,0,4294967295,0)"}, words({0, 0})},
        CallCase{"read without its fields", "6.0", "memory", kAddr100 + words({4}), 25, {}, words({3})},
        CallCase{"write at 6.0", "6.0", "memory", kAddr100 + words({2, 2}) + u8s({1, 2, 3, 4, 1}), 24,
                 {"DoviMemWrite(256,2,2,1,4,1)"}, words({2, 0})},
        CallCase{"write whose data is missing", "6.0", "memory", kAddr100 + words({2, 2}) + u8s({1, 2}), 24, {}, words({3})},
        CallCase{"program counter at 2.0", "", "memory", {}, 115, {"DoviGetPC()"}, words({0x22334455})},
        CallCase{"program counter at 7.0", "7.0", "memory", {}, 115, {"DoviGetPC()"}, u64(0x1122334455ull)},
        CallCase{"translation has no status", "7.0", "memory", kAddr100, 117, {"DoviVirtualToPhysical(256)"},
                 words({0, 0}) + u64(0x1100)},
        CallCase{"groups put the status first", "7.0", "memory", words({0, 4}), 27, {"DoviRegGetGroups(0,4)"},
                 words({1, 0, 9}) + text("") + words({0}) + text("Core") + u8s({0})},
        CallCase{"modes cut to what was asked", "7.0", "memory", words({0, 1}), 11, {"DoviExecGetModes(0,1)"},
                 words({1, 1}) + text("Run") + words({0})},
        CallCase{"register read at 2.0, count cut", "", "memory", words({1, 6}) + Bytes(16, 0) + u8s({1}), 31,
                 {"DoviRegRead(1,6,1)"}, words({1, 6}) + u8s({0x42}) + Bytes(15, 0) + words({0})},
        CallCase{"hostile register count", "7.0", "memory", words({0x10000000, 6}) + Bytes(16, 0), 31, {}, words({3})},
        CallCase{"breakpoint at 2.0 keeps the formal condition", "", "memory", kAddr100At2 + words({1}) + text("c") +
                     Bytes(254, 0), 8, {"DoviBptSet(256,1,c,1,0)"}, words({5, 0})},
        CallCase{"single step flags", "7.0", "memory", words({3}) + u8s({1, 0}), 15, {"DoviExecSingleStep(3,1,0)"},
                 words({0})},
        CallCase{"mode", "7.0", "memory", {}, 14, {"DoviExecGetMode()"}, words({2, 0})},
        CallCase{"exec to is not supported", "", "memory", words({1, 2}), 108, {}, words({4})},
        CallCase{"failing error text", "7.0", "memory", words({16}), 3, {"DoviXfaceGetError(16)"}, words({0}) + u8s({0}) +
                     words({1})},
        CallCase{"bypass to the target", "7.0", "memory", words({2}) + text("hi", false) + words({4}), 6,
                 {"DoviXfaceBypass(2,hi,4)"}, text("ok") + u8s({0}) + words({0})},
        CallCase{"bypass over its buffer", "7.0", "memory", words({100001}) + text("x") + words({4}), 6, {}, words({3})},
        CallCase{"add callback at 2.0 takes 14 flags", "", "memory", Bytes(14, 1), 4, {}, words({0})},
        CallCase{"instruction count at 6.0", "6.0", "memory", {}, 125, {}, words({0})},
        CallCase{"instruction count at 7.0", "7.0", "memory", {}, 125, {}, words({0, 4})},
        CallCase{"frequencies at 6.0 read the count only", "6.0", "memory", words({2}), 127, {}, words({0, 4})},
        CallCase{"frequencies at 6.1 read the ids", "6.1", "memory", words({2, 7, 8}), 127, {}, words({0, 4})},
        CallCase{"frequencies at 6.1 without their ids", "6.1", "memory", words({2, 7}), 127, {}, words({3})},
        CallCase{"parameter values at 7.1 read the count only", "7.1", "memory", words({1}), 144,
                 {"DoviGetParameterValues(1,0,0)"}, words({1, 0, 0}) + u64(11) + text("") + words({0})},
        CallCase{"parameter values at 7.2 read ids and types", "7.2", "memory", words({1, 6, 3}), 144,
                 {"DoviGetParameterValues(1,6,3)"}, words({1, 6, 3}) + u64(11) + text("") + words({0})},
        CallCase{"parameters at 5.0 carry no records", "5.0", "memory", words({2}), 103, {"DoviSetParameters(2,0,0)"},
                 u8s({1}) + words({0})},
        CallCase{"target info at 2.0", "", "memory", {}, 145, {"DoviGetTargetInfo()"},
                 words({4}) + text("T") + text("t") + text("1") + text("D") + text("C") + words({0}) + u8s({1}) +
                     words({0}) + text("S") + words({1}) + text("") + words({0})},
        CallCase{"load application", "7.0", "memory", counted("a.elf") + u8s({1, 0}) + counted("-x"), 140,
                 {"DoviExecLoadApplication(a.elf,1,0,-x)"}, words({0})},
        CallCase{"application without its NUL", "7.0", "memory", words({4}) + text("prog", false), 111,
                 {"setApplication(prog)"}, words({0})},
        CallCase{"loaded applications", "7.0", "memory", words({0, 3, 8, 4}), 139,
                 {"DoviExecGetLoadedApplications(0,3,8)"},
                 words({2}) + text("a.elf") + Bytes(2, 0) + text("b.elf") + Bytes(2, 0) + text("-v") + Bytes(5, 0) +
                     words({0})},
        CallCase{"cache read on a space without cache", "7.0", "memory", words({9}) + u64(0) + words({1, 0}), 99,
                 {"DoviGetCacheInfo(9)"}, words({0, 5})},
        CallCase{"cache read", "7.0", "memory", words({1}) + u64(0x40) + words({1, 1}), 99,
                 {"DoviGetCacheInfo(1)", "DoviCacheRead(0,1,64,1,1)"}, words({1}) + u8s({0, 1, 2, 3, 7, 1, 1}) + words({0})},
        CallCase{"cache geometry at 2.0", "", "memory", words({1}), 98, {"DoviGetCacheInfo(1)"}, words({0})},
        CallCase{"disassembler is always there", "", "memory", {}, 129, {}, u8s({1}) + words({0})},
        CallCase{"disassembly of three lines", "7.0", "memory", words({1}) + u64(0x80) + words({0, 3}), 158, {},
                 words({3, 1}) + u64(0x80) + counted("d503201f") + counted("nop 0") + words({1}) + u64(0x84) +
                     counted("d503201f") + counted("nop 1") + words({1}) + u64(0x88) + counted("d503201f") +
                     counted("nop 2") + words({1}) + u64(0x8C) + words({0})},
        CallCase{"instruction type at 6.0", "6.0", "memory", words({1}) + u64(0x80), 159, {}, {}},
        CallCase{"mode names", "7.0", "memory", {}, 154, {}, words({2, 0}) + counted("A64") + words({1}) + counted("T32")},
        CallCase{"selecting on a target channel", "7.0", "memory", words({0}) + u64(1) + u64(2) + u8s({1, 1, 1}), 163, {},
                 u64(0)},
        CallCase{"target infos on a target channel", "7.0", "memory", u64(0) + words({0, 4}), 164, {}, words({4, 0})},
        CallCase{"memory read on the broker channel", "7.0", "_BROKER_CHANNEL_", kAddr100 + words({1, 1}) + u8s({0}), 25,
                 {}, words({4})},
        CallCase{"target infos before any selection", "7.0", "_BROKER_CHANNEL_", u64(0) + words({0, 4}), 164, {},
                 words({1, 0})},
        CallCase{"unknown factory", "7.0", "_BROKER_CHANNEL_", u64(0xDEAD) + words({0, 4}), 170, {}, words({1, 0})},
        CallCase{"console notification on another channel", "7.0", "memory", words({0}), 107, {}, words({4})},
        // The remaining call types, each against a target that supports little: the reply's shape.
        CallCase{"addref", "7.0", "memory", {}, 0, {}, u16(2) + words({0})},
        CallCase{"features at 3.0", "3.0", "memory", {}, 2, {"DoviXfaceGetFeatures()"},
                 text("T") + text("") + words({0}) + u8s({0, 0}) + Bytes(32, 0xFF) + words({0, 0, 0, 0, 0, 0, 0xFFFFFFFF}) +
                     words({0})},
        CallCase{"remove callback", "7.0", "memory", {}, 5, {}, words({0})},
        CallCase{"breakpoint list unsupported", "7.0", "memory", words({0, 4}), 7, {}, words({0, 4})},
        CallCase{"breakpoint clear", "7.0", "memory", words({1}), 9, {}, words({4})},
        CallCase{"breakpoint configure", "7.0", "memory", words({1, 1}), 10, {}, words({4})},
        CallCase{"reset levels", "7.0", "memory", words({0, 4}), 12, {}, words({0, 4})},
        CallCase{"set mode", "7.0", "memory", words({1}), 13, {}, words({4})},
        CallCase{"reset", "7.0", "memory", words({0}), 16, {}, words({4})},
        CallCase{"continue", "7.0", "memory", {}, 17, {}, words({4})},
        CallCase{"stop", "7.0", "memory", {}, 18, {}, words({4})},
        CallCase{"exceptions", "7.0", "memory", words({0, 4}), 19, {}, words({0, 4})},
        CallCase{"assert exception", "7.0", "memory", words({1, 2}), 20, {}, words({4})},
        CallCase{"pipe stages", "7.0", "memory", words({0, 4}), 21, {}, words({0, 4})},
        CallCase{"spaces", "7.0", "memory", words({0, 4}), 22, {}, words({0, 4})},
        CallCase{"blocks", "7.0", "memory", words({1, 0, 4}), 23, {}, words({0, 4})},
        CallCase{"overlays", "7.0", "memory", words({0, 4}), 26, {}, words({0, 4})},
        CallCase{"map with nothing puts the status first", "7.0", "memory", words({0, 0, 4}), 28, {}, words({0, 4})},
        CallCase{"compound", "7.0", "memory", words({1, 0, 4}), 29, {}, words({0, 4})},
        CallCase{"register write takes four side-effect bytes", "2.0", "memory", words({1, 6}) + Bytes(16, 0) + words({1}),
                 30, {}, words({0, 4})},
        CallCase{"profile setup without profiling", "7.0", "memory", words({1, 1, 1, 2, 3}) + u64(4) + u64(5), 32, {},
                 words({4})},
        CallCase{"profile control", "7.0", "memory", words({1}), 33, {}, words({4})},
        CallCase{"trace control", "7.0", "memory", words({1, 2, 3}), 34, {}, words({4})},
        CallCase{"execution profile", "7.0", "memory", words({0, 4}), 35, {}, words({0, 0, 4})},
        CallCase{"memory profile", "7.0", "memory", words({0, 4}), 36, {}, words({0, 0, 4})},
        CallCase{"trace", "7.0", "memory", words({0, 4}), 37, {}, words({0, 4})},
        CallCase{"parameters", "7.0", "memory", words({0, 4}), 102, {}, words({0, 4})},
        CallCase{"input channels", "7.0", "memory", words({0, 4}), 104, {}, words({0, 4})},
        CallCase{"send input", "7.0", "memory", words({0, 2, 1, 2}), 105, {}, words({4})},
        CallCase{"console channels", "7.0", "memory", words({0, 4}), 106, {}, words({0, 4})},
        CallCase{"console notification", "7.0", "memory", words({0xFFFFFFFF}), 107, {}, words({0})},
        CallCase{"exec while at 7.0", "7.0", "memory", u64(1) + u64(2), 109, {}, words({4})},
        CallCase{"pipe stage fields at 5.0", "5.0", "memory", words({0, 4}), 110, {}, words({0, 4})},
        CallCase{"application parameters", "7.0", "memory", words({3}) + text("-v"), 112, {}, words({4})},
        CallCase{"instruction count", "2.0", "memory", {}, 113, {}, words({0, 4})},
        CallCase{"cycle count", "7.0", "memory", u8s({1}), 114, {}, u64(0) + words({4})},
        CallCase{"program counter and its kind", "7.0", "memory", {}, 116, {}, u8s({0}) + u64(0)},
        CallCase{"to virtual", "7.0", "memory", kAddr100, 118, {}, words({0, 0}) + u64(0)},
        CallCase{"get reg accesses at 5.0", "5.0", "memory", words({1, 2}), 119, {}, words({0, 4})},
        CallCase{"set reg accesses", "7.0", "memory", words({1, 1, 2}) + u64(3) + u64(4), 120, {}, words({0, 4})},
        CallCase{"get mem accesses", "7.0", "memory", kAddr100 + words({4}), 121, {}, words({0, 4})},
        CallCase{"set mem accesses", "7.0", "memory", kAddr100 + words({1}) + u64(1) + u64(2) + u64(3), 122, {},
                 words({0, 4})},
        CallCase{"get addr frequency", "2.0", "memory", words({0x100, 4}), 123, {}, words({0, 4})},
        CallCase{"set addr frequency", "2.0", "memory", words({0x100, 1, 9}), 124, {}, words({0, 4})},
        CallCase{"init instruction results", "7.0", "memory", words({4}), 126, {}, words({0, 4})},
        CallCase{"set instruction frequency at 6.1", "6.1", "memory", words({1, 7}) + u64(9), 128, {}, words({0, 4})},
        CallCase{"breakpoint read", "2.0", "memory", words({1}), 138, {}, words({0, 0, 0, 0}) + Bytes(256, 0) + words({4})},
        CallCase{"unload application", "7.0", "memory", counted("a.elf"), 141, {}, words({4})},
        CallCase{"commited pcs", "7.0", "memory", words({0, 4}), 142, {}, words({0, 4})},
        CallCase{"parameter info at 5.0", "5.0", "memory", counted("p"), 143, {}, words({4})},
        CallCase{"register resource at 5.0", "5.0", "memory", counted("bus"), 146, {}, words({4})},
        CallCase{"unregister resource", "7.0", "memory", counted("bus"), 147, {}, words({4})},
        CallCase{"profile callback", "7.0", "memory", {}, 148, {}, words({4})},
        CallCase{"profile callback off", "7.0", "memory", {}, 149, {}, words({4})},
        CallCase{"profiling callback as a request", "7.0", "memory", {}, 150, {}, words({2})},
        CallCase{"disassembler type", "7.0", "memory", {}, 152, {}, words({1})},
        CallCase{"disassembler type at 6.0", "6.0", "memory", {}, 152, {}, {}},
        CallCase{"disassembler modes", "7.0", "memory", {}, 153, {}, words({2})},
        CallCase{"disassembler mode", "7.0", "memory", {}, 155, {}, words({1})},
        CallCase{"source reference", "7.0", "memory", words({1}) + u64(0x80), 156, {},
                 words({1}) + u64(0x80) + counted("main.c") + words({12, 0})},
        CallCase{"address for source", "6.0", "memory", counted("main.c") + words({3}), 157, {}, words({1}) + u64(12)},
        CallCase{"instruction type", "7.0", "memory", words({1}) + u64(0x80), 159, {}, words({1, 0})},
        CallCase{"simulation release on a target channel", "7.0", "memory", u64(0) + u8s({0}), 165, {}, {}},
        CallCase{"factory parameters on a target channel", "7.0", "memory", u64(1) + words({0, 4}), 170, {}, words({4, 0})},
        CallCase{"instantiate on a target channel", "7.0", "memory", u64(1) + words({0xFFFFFFFF, 0}) + u64(0) + text("") +
                     u64(1) + u64(2) + u8s({1, 1, 1}), 171, {}, u64(0)},
        CallCase{"factory parameters", "7.0", "_BROKER_CHANNEL_", u64(0) + words({0, 4}), 170, {}, words({1, 0})}),
    [](const testing::TestParamInfo<CallCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(Dispatch, VersionAnnouncementsReachTheWrapperAndChangeOnlyTheirChannel) {
    Channel old(port, "memory", "");
    Channel recent(port, "memory", "7.1");
    Channel whole(port, "memory", "6");
    Channel wide(port, "memory", "65537.65538");
    EXPECT_THAT(memory.versions, testing::ElementsAre(0x70001u, 0x60000u, 0x10002u));
    // The same call answered per channel: 4-byte program counter for 2.0, 8 bytes from 7.1.
    EXPECT_EQ(old.ask(words({0, 115})), words({0, 115, 0x22334455}));
    EXPECT_EQ(recent.ask(words({3, 9, 0, 115})), words({3, 9, 0, 115}) + u64(0x1122334455ull));
    // From 7.0 a first word 3 is no prefix on a 6.0 channel: the kind word 3 is dropped by the
    // connection callback, so nothing answers.
    ASSERT_TRUE(whole.client.send(words({3, 9, 0, 115})));
    EXPECT_EQ(whole.client.read(300), std::nullopt);
}

TEST_F(Dispatch, ReleaseTellsTheWrapperAfterTheReplyOnlyBelow71) {
    Channel old(port, "memory", "7.0");
    EXPECT_EQ(old.ask(words({0, 0})), words({0, 0}) + u16(2) + words({0}));
    EXPECT_EQ(old.ask(words({0, 1}) + u16(2)), words({0, 1}) + u16(1) + words({0}));
    // Requests are handled one after another: the next reply comes after the wrapper was told.
    old.ask(words({0, 115}));
    EXPECT_THAT(memory.target.takeCalls(), testing::ElementsAre("released()", "DoviGetPC()"));
    Channel recent(port, "memory", "7.1");
    EXPECT_EQ(recent.ask(words({0, 1}) + u16(2)), words({0, 1}) + u16(1) + words({0}));
    recent.ask(words({0, 115}));
    EXPECT_THAT(memory.target.takeCalls(), testing::ElementsAre("DoviGetPC()"));
}

} // namespace

namespace {

TEST_F(Dispatch, ACacheCallWithoutGeometrySaysSoAndAnswersCountZero) {
    Channel channel(port, "memory", "7.0");
    testing::internal::CaptureStderr();
    EXPECT_EQ(channel.ask(words({0, 100, 9}) + u64(0) + words({1})), words({0, 100, 0, vuruvi::DOVI_STATUS_ArgNotSupported}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DoviServer::handleRequest: cannot get cache len size\n");
}

} // namespace
