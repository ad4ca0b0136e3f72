// Every handled call's valid request cut at every length, and requests with hostile counts: each
// gets one reply or is dropped cleanly, and a cut request never reaches the target. Run under
// the sanitizers, this is where an unbounded read or allocation shows. With DOVI_REQUESTS_CORPUS
// set to a folder, the whole requests are written there as the fuzz target's seeds.
#include "debug/server/DoviServer.h"
#include "debug/server/tests/FakeTargets.h"
#include "debug/server/tests/LoopbackClient.h"
#include "debug/server/tests/MemoryChannel.h"
#include "debug/server/tests/RecordingTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace testing_dovi;

Bytes u8s(std::initializer_list<uint8_t> v) { return Bytes(v); }
Bytes u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes u64(uint64_t v) { return words({static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}); }
Bytes counted(const std::string& s) { return words({static_cast<uint32_t>(s.size() + 1)}) + text(s); }

// Version index as the fuzz target reads it: 0 is 2.0, 5 is 7.0, 6 is 7.1.
enum Version : uint8_t { V2 = 0, V3 = 1, V5 = 2, V6 = 3, V61 = 4, V7 = 5, V71 = 6, V72 = 7 };
const uint32_t kVersions[] = {0, 0x30000, 0x50000, 0x60000, 0x60001, 0x70000, 0x70001, 0x70002};

struct Request {
    const char* name;
    Version version;
    bool broker;
    Bytes body; // header included
};

const Bytes kAddrC = words({0, 1}) + u64(0x100);
const Bytes kAddr = words({1}) + u64(0x40);
const Bytes kValue6 = words({5, 3}) + u64(1) + text("v");
const Bytes kEnd6 = words({0xFFFFFFFF, 0}) + u64(0) + text("");
const Bytes kReg6 = words({6}) + Bytes(16, 1) + u16(0) + u8s({0}) + words({0});
const Bytes kBpt7 = kAddrC + u64(4) + words({1}) + Bytes(1024, 0) + u8s({1}) + words({1}) + u64(7) + words({0, 0, 32}) +
                    words({1, 0, 0}) + u8s({2}) + words({0});

const Request kRequests[] = {
    {"addref", V7, false, words({0, 0})},
    {"release", V7, false, words({0, 1}) + u16(2)},
    {"features", V2, false, words({0, 2})},
    {"error", V7, false, words({0, 3, 64})},
    {"add callback 2.0", V2, false, words({0, 4}) + Bytes(14, 1)},
    {"add callback", V7, false, words({0, 4}) + Bytes(16, 1)},
    {"remove callback", V7, false, words({0, 5})},
    {"version", V2, false, words({0, 6, 16}) + text("TUVO_VERSION 7.1", false) + words({0})},
    {"accepts input", V7, false, words({0, 6, 17}) + text("AcceptsAppliInput", false) + words({4})},
    {"bypass", V7, false, words({0, 6, 3}) + text("abc", false) + words({8})},
    {"breakpoint list", V7, false, words({0, 7, 0, 4})},
    {"breakpoint 2.0", V2, false, words({0, 8, 0, 1, 0x100, 1}) + Bytes(256, 0)},
    {"breakpoint 7.0", V7, false, words({0, 8}) + kBpt7},
    {"breakpoint clear", V7, false, words({0, 9, 1})},
    {"breakpoint configure", V7, false, words({0, 10, 1, 1})},
    {"modes", V7, false, words({0, 11, 0, 4})},
    {"reset levels", V7, false, words({0, 12, 0, 4})},
    {"set mode", V7, false, words({0, 13, 1})},
    {"get mode", V7, false, words({0, 14})},
    {"step", V7, false, words({0, 15, 1}) + u8s({0, 1})},
    {"reset", V7, false, words({0, 16, 0})},
    {"continue", V7, false, words({0, 17})},
    {"stop", V7, false, words({0, 18})},
    {"exceptions", V7, false, words({0, 19, 0, 4})},
    {"assert exception", V7, false, words({0, 20, 1, 2})},
    {"pipe stages", V7, false, words({0, 21, 0, 4})},
    {"spaces", V7, false, words({0, 22, 0, 4})},
    {"blocks", V7, false, words({0, 23, 0, 0, 4})},
    {"mem write 5.0", V5, false, words({0, 24}) + kAddrC + words({2, 2}) + u8s({1, 2, 3, 4}) + words({1})},
    {"mem write", V7, false, words({0, 24}) + kAddrC + words({2, 2}) + u8s({1, 2, 3, 4}) + u8s({1})},
    {"mem read", V71, false, words({3, 5, 0, 25}) + kAddrC + words({4, 2}) + u8s({0})},
    {"overlays", V7, false, words({0, 26, 0, 4})},
    {"groups", V7, false, words({0, 27, 0, 4})},
    {"map", V7, false, words({0, 28, 0, 0, 4})},
    {"compound", V7, false, words({0, 29, 0, 0, 4})},
    {"reg write", V7, false, words({0, 30, 1}) + kReg6 + words({1})},
    {"reg read", V7, false, words({0, 31, 1}) + kReg6 + u8s({1})},
    {"profile setup", V7, false, words({0, 32, 1, 1, 1, 2, 3}) + u64(4) + u64(5)},
    {"profile control", V7, false, words({0, 33, 1})},
    {"trace control", V7, false, words({0, 34, 1, 2, 3})},
    {"execution", V7, false, words({0, 35, 0, 4})},
    {"memory profile", V7, false, words({0, 36, 0, 4})},
    {"trace", V7, false, words({0, 37, 0, 4})},
    {"cache info", V7, false, words({0, 98, 1})},
    {"cache read", V7, false, words({0, 99}) + kAddr + words({2, 0})},
    {"cache write", V7, false, words({0, 100}) + kAddr + words({1}) + u8s({1, 2, 3, 4, 9, 1, 1}) + words({0})},
    {"parameters", V7, false, words({0, 102, 0, 4})},
    {"set parameters", V7, false, words({0, 103, 1}) + kValue6},
    {"input channels", V7, false, words({0, 104, 0, 4})},
    {"send input", V7, false, words({0, 105, 0, 2, 1, 2})},
    {"console channels", V7, false, words({0, 106, 0, 4})},
    {"notify input", V7, false, words({0, 107, 0xFFFFFFFF})},
    {"exec to", V2, false, words({0, 108, 1, 2})},
    {"exec while", V7, false, words({0, 109}) + u64(1) + u64(2)},
    {"pipe stage fields", V7, false, words({0, 110, 0, 4})},
    {"set application", V7, false, words({0, 111, 5}) + text("prog")},
    {"application parameters", V7, false, words({0, 112, 3}) + text("-v")},
    {"instruction count", V7, false, words({0, 113})},
    {"cycle count", V7, false, words({0, 114}) + u8s({1})},
    {"pc", V2, false, words({0, 115})},
    {"pc2", V7, false, words({0, 116})},
    {"to physical", V7, false, words({0, 117}) + kAddrC},
    {"to virtual", V7, false, words({0, 118}) + kAddrC},
    {"get reg accesses", V7, false, words({0, 119, 1, 1, 2}) + u64(3) + u64(4)},
    {"set reg accesses", V7, false, words({0, 120, 1, 1, 2}) + u64(3) + u64(4)},
    {"get mem accesses", V7, false, words({0, 121}) + kAddrC + words({4})},
    {"set mem accesses", V7, false, words({0, 122}) + kAddrC + words({1}) + u64(1) + u64(2) + u64(3)},
    {"get addr frequency", V7, false, words({0, 123}) + u64(0x100) + words({4})},
    {"set addr frequency", V7, false, words({0, 124}) + u64(0x100) + words({1}) + u64(9)},
    {"instructions", V7, false, words({0, 125})},
    {"init results", V7, false, words({0, 126, 4})},
    {"get instruction frequency", V61, false, words({0, 127, 2, 1, 2})},
    {"set instruction frequency", V61, false, words({0, 128, 1, 1}) + u64(9)},
    {"disassembler", V7, false, words({0, 129})},
    {"breakpoint read", V7, false, words({0, 138, 1})},
    {"loaded applications", V7, false, words({0, 139, 0, 2, 8, 4})},
    {"load application", V7, false, words({0, 140}) + counted("a.elf") + u8s({1, 0}) + counted("")},
    {"unload application", V7, false, words({0, 141}) + counted("a.elf")},
    {"commited pcs", V7, false, words({0, 142, 0, 4})},
    {"parameter info", V7, false, words({0, 143}) + counted("p")},
    {"parameter values 7.2", V72, false, words({0, 144, 1, 6, 3})},
    {"target info", V7, false, words({0, 145})},
    {"register resource", V7, false, words({0, 146}) + counted("bus") + words({1})},
    {"unregister resource", V7, false, words({0, 147}) + counted("bus")},
    {"profile callback", V7, false, words({0, 148})},
    {"disasm type", V7, false, words({0, 152})},
    {"disasm modes", V7, false, words({0, 154})},
    {"disasm source", V7, false, words({0, 156}) + kAddr},
    {"disasm address", V7, false, words({0, 157}) + counted("main.c") + words({3})},
    {"disassembly", V7, false, words({0, 158}) + kAddr + words({0, 3})},
    {"disasm instruction", V7, false, words({0, 159}) + kAddr},
    {"unnamed", V7, false, words({0, 60})},
    {"shutdown", V7, false, words({0, 161, 0})},
    {"select", V7, true, words({0, 163, 0}) + u64(1) + u64(2) + u8s({1, 1, 1})},
    {"target infos", V7, true, words({0, 164}) + u64(0) + words({0, 4})},
    {"simulation release", V7, true, words({0, 165}) + u64(0) + u8s({0})},
    {"factory parameters", V7, true, words({0, 170}) + u64(1) + words({0, 4})},
    {"instantiate", V7, true, words({0, 171}) + u64(1) + kValue6 + kEnd6 + u64(1) + u64(2) + u8s({1, 1, 1})},
    // Counts from a hostile debugger.
    {"hostile read", V7, false, words({0, 25}) + kAddrC + words({0xFFFFFFFF, 0xFFFFFFFF}) + u8s({0})},
    {"hostile map", V7, false, words({0, 28, 0, 0, 0xFFFFFFFF})},
    {"hostile error", V7, false, words({0, 3, 0xFFFFFFFF})},
    {"hostile bypass", V7, false, words({0, 6, 0xFFFFFFFF}) + text("x") + words({0xFFFFFFFF})},
    {"hostile response", V7, false, words({0, 6, 1}) + text("x", false) + words({0xFFFFFFFF})},
    {"hostile parameters 5.0", V5, false, words({0, 103, 0xFFFFFFFF})},
    {"hostile values 7.1", V71, false, words({0, 144, 0xFFFFFFFF})},
    {"hostile applications", V7, false, words({0, 139, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF})},
    {"hostile cache read", V7, false, words({0, 99}) + kAddr + words({0xFFFFFFFF, 0})},
    {"hostile cache write", V7, false, words({0, 100}) + kAddr + words({0xFFFFFFFF}) + u8s({1})},
    {"hostile registers", V7, false, words({0, 30, 0xFFFFFFFF}) + kReg6},
    {"hostile trace", V7, false, words({0, 37, 0, 0xFFFFFFFF})},
    {"hostile setup", V7, false, words({0, 32, 1, 0xFFFFFFFF})},
    {"hostile frequencies 6.0", V6, false, words({0, 127, 0xFFFFFFFF})},
    {"hostile target infos", V7, true, words({0, 164}) + u64(0) + words({0, 0xFFFFFFFF})},
    {"hostile input", V7, false, words({0, 105, 0, 0xFFFFFFFF})},
};

struct Outcome {
    size_t replies;
    Bytes reply;
    std::vector<std::string> calls;
};

Outcome handle(const Request& request, size_t length) {
    MemoryChannel channel(kVersions[request.version]);
    RecordingWrapper wrapper;
    FakeBroker broker;
    vuruvi::DoviServer server(nullptr, nullptr);
    if (request.broker)
        server.setBroker(&broker);
    else
        server.setTarget(&wrapper.target, &wrapper);
    Bytes message(request.body.begin(), request.body.begin() + static_cast<std::ptrdiff_t>(length));
    server.handleRequest({{static_cast<int32_t>(message.size()), message.data()}, &channel});
    return {channel.replies.size(), channel.replies.empty() ? Bytes{} : channel.replies[0], wrapper.target.takeCalls()};
}

TEST(Truncation, EveryCutRequestIsRefusedOrDroppedWithoutReachingTheTarget) {
    setenv("SERVER_DOVI_TIMEOUT", "0", 1);
    for (const Request& request : kRequests) {
        const Outcome whole = handle(request, request.body.size());
        EXPECT_LE(whole.replies, 1u) << request.name;
        const bool silent = request.name == std::string("shutdown") || request.name == std::string("simulation release");
        EXPECT_EQ(whole.replies, silent ? 0u : 1u) << request.name;
        const size_t header = request.body.size() >= 16 && wordAt(request.body, 0) == 3 ? 16 : 8;
        for (size_t cut = 0; cut < request.body.size(); ++cut) {
            const Outcome part = handle(request, cut);
            EXPECT_LE(part.replies, 1u) << request.name << " cut at " << cut;
            // A cache write needs the line size before it can read its data: that query is all it asks.
            std::vector<std::string> calls;
            for (const std::string& call : part.calls)
                if (call.rfind("DoviGetCacheInfo(", 0) != 0)
                    calls.push_back(call);
            EXPECT_TRUE(calls.empty()) << request.name << " cut at " << cut << ": " << calls.front();
            if (cut < header || silent)
                continue;
            ASSERT_EQ(part.replies, 1u) << request.name << " cut at " << cut;
            // Refused as an illegal argument; a factory list cut short still answers its handle.
            if (request.name != std::string("instantiate")) {
                EXPECT_EQ(wordAt(part.reply, part.reply.size() / 4 - 1), vuruvi::DOVI_STATUS_IllegalArgument)
                    << request.name << " cut at " << cut;
            }
        }
    }
    unsetenv("SERVER_DOVI_TIMEOUT");
}

TEST(Truncation, HostileCountsAreAnsweredWithinOneReply) {
    for (const Request& request : kRequests) {
        if (std::string(request.name).rfind("hostile", 0) != 0)
            continue;
        const Outcome outcome = handle(request, request.body.size());
        ASSERT_EQ(outcome.replies, 1u) << request.name;
        EXPECT_LE(outcome.reply.size(), (16u << 20) + 4096) << request.name;
    }
}

TEST(Truncation, WritesTheFuzzCorpusWhenAsked) {
    const char* folder = std::getenv("DOVI_REQUESTS_CORPUS");
    if (!folder)
        GTEST_SKIP() << "DOVI_REQUESTS_CORPUS not set";
    for (const Request& request : kRequests) {
        std::string name = request.name;
        for (char& c : name)
            if (c == ' ' || c == '.')
                c = '_';
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(request.version));
        out.put(request.broker ? 1 : 0);
        out.write(reinterpret_cast<const char*>(request.body.data()), static_cast<std::streamsize>(request.body.size()));
    }
}

} // namespace
