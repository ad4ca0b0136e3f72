// Call and callback names, and the text writers.
#include "debug/server/DoviWireCodec.h"
#include "debug/server/tests/LoopbackClient.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace {

using namespace testing_dovi;

struct NameCase {
    Bytes message;
    const char* name;
};

class CallNames : public testing::TestWithParam<NameCase> {};

TEST_P(CallNames, FollowTheKindsTable) {
    EXPECT_STREQ(DoviWireCodec::callName(GetParam().message.data(), GetParam().message.size()), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CallNames,
    testing::Values(NameCase{words({0, 0}), "TUVO_XFACE_ADDREF"}, NameCase{words({0, 37}), "TUVO_PROFILE_GETTRACE"},
                    NameCase{words({0, 38}), "Unknown Call"}, NameCase{words({0, 101}), "Unknown Call"},
                    NameCase{words({0, 145}), "DOVI_GET_TARGET_INFO"},
                    NameCase{words({0, 166}), "DoviErrorCallback_Error"},
                    NameCase{words({0, 171}), "DoviSimulationFactory_Instantiate"},
                    NameCase{words({0, 172}), "Unknown Call"}, NameCase{words({1, 166}), "Unknown Call"},
                    NameCase{words({1, 4}), "DOVI_CB_String"}, NameCase{words({2, 15}), "DOVI_CB_ProfileRegisterHazard"},
                    NameCase{words({2, 16}), "Unknown Call"}, NameCase{words({5, 0}), "Unknown Call Type"},
                    NameCase{words({3, 9, 1, 13}), "DOVI_CB_Refresh"}, NameCase{words({3, 9, 0, 161}), "DOVI_SHUTDOWN"},
                    NameCase{words({0}), "Unknown Call Type"}, NameCase{words({3, 1, 0}), "Unknown Call Type"}));

TEST(WireCodec, TypeNamesAndTheVersionsNameLimit) {
    EXPECT_STREQ(DoviWireCodec::typeName(0, 160), "DV_XFACE_CONNECT");
    EXPECT_STREQ(DoviWireCodec::typeName(2, 0), "DOVI_CB_AppliOpen");
    EXPECT_STREQ(DoviWireCodec::typeName(3, 0), "Unknown Call Type");
    DoviWireCodec codec;
    EXPECT_EQ(codec.peerVersion(), 0x20000u);
    EXPECT_EQ(codec.nameLimit(), 64);
    codec.setPeerVersion(0x70000);
    EXPECT_EQ(codec.nameLimit(), 1024);
    codec.setPeerVersion(0x6FFFF);
    EXPECT_EQ(codec.nameLimit(), 64);
}

TEST(WireCodec, TextWriters) {
    WireWriter out;
    DoviWireCodec::writeCString(out, "ab");
    DoviWireCodec::writeCString(out, nullptr);
    DoviWireCodec::writeText(out, "abcdef", 4);
    DoviWireCodec::writeCountedString(out, "xy");
    DoviWireCodec::writeCountedString(out, "");
    EXPECT_EQ(out.bytes(), text("ab") + Bytes{0} + text("abc") + words({3}) + text("xy") + words({1}) + Bytes{0});
}

// ---- Records ----

Bytes u8s(std::initializer_list<uint8_t> values) { return Bytes(values); }
Bytes u16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes u64(uint64_t v) { return words({static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}); }
Bytes fill(size_t count, uint8_t value) { return Bytes(count, value); }

template <class Record> Bytes encode(uint32_t version, const Record& record) {
    DoviWireCodec codec(version);
    WireWriter out;
    codec.write(out, record);
    return out.bytes();
}

struct RecordCase {
    const char* name;
    std::function<Bytes(uint32_t)> encode;
    uint32_t version;
    Bytes expected;
};

vuruvi::DoviTargetFeatures_t features() {
    return vuruvi::DoviTargetFeatures_t(std::string(100, 'n').c_str(), "v1", 4, true, false, 1, 2, 3, 4, 5, 6, 7, 0x3F, 8,
                                        9, "regs", "mem", true);
}
vuruvi::DoviRegGroup_t group64() {
    vuruvi::DoviRegGroup_t group;
    group.groupID = 5;
    vuruvi::setDoviText(group.name, std::string(64, 'g').c_str());
    vuruvi::setDoviText(group.description, "d");
    group.numRegsInGroup = 2;
    group.groupFlag = true;
    return group;
}
const char* kSymbols[] = {"OFF", "ON"};
vuruvi::DoviRegInfo_t symbolic(uint32_t type) {
    vuruvi::DoviRegInfo_t info;
    vuruvi::setDoviText(info.name, "R");
    info.regNumber = 1;
    info.bitsWide = 32;
    info.details.type = type;
    info.details.count = 3;
    info.display = vuruvi::DOVI_REGTYPE_SYMBOL;
    info.numSymbols = 2;
    info.symbols = kSymbols;
    info.dwarfIndex = 9;
    info.canonicalRegisterNumber = 77;
    return info;
}
vuruvi::DoviMemSpaceInfo_t space() {
    return vuruvi::DoviMemSpaceInfo_t("M", "d", 1, 8, 0x1FFFFFFFFull, 2, 1, 0x10, 0, 1, 1, 0, 5, 6);
}
vuruvi::DoviBptRequest_t breakpoint() {
    vuruvi::DoviBptRequest_t request;
    request.address.overlay = 1;
    request.address.location.spaceId = 2;
    request.address.location.addr = 0x123456789ull;
    request.sizeOfAddressRange = 4;
    request.enabled = 1;
    vuruvi::setDoviText(request.conditions, "x");
    request.useFormalCondition = true;
    request.formalCondition.conditionOperator = vuruvi::DOVI_BPT_COND_EQUALS;
    request.formalCondition.comparisonValue = 7;
    request.formalCondition.bitwidth = 32;
    request.type = vuruvi::DOVI_BPT_MEMORY;
    request.triggerType = vuruvi::DOVI_BPT_TRIGGER_ON_WRITE;
    return request;
}
Bytes conditions(size_t size) { return text("x") + fill(size - 2, 0); }

template <class Record> std::function<Bytes(uint32_t)> of(Record record) {
    return [record](uint32_t version) { return encode(version, record); };
}

class Records : public testing::TestWithParam<RecordCase> {};

TEST_P(Records, HaveTheirExactWireBytes) {
    EXPECT_EQ(GetParam().encode(GetParam().version), GetParam().expected) << GetParam().name;
}

const Bytes kFeatureCounts = words({1, 2, 3, 4, 5, 6, 7});

INSTANTIATE_TEST_SUITE_P(
    ByPeerVersion, Records,
    testing::Values(
        RecordCase{"addr 2.0", of(vuruvi::DoviAddr_t{3, 0x1122334455ull}), 0x20000, words({3, 0x22334455})},
        RecordCase{"addr 3.0", of(vuruvi::DoviAddr_t{3, 0x1122334455ull}), 0x30000, words({3}) + u64(0x1122334455ull)},
        RecordCase{"features 3.0 filler", of(features()), 0x30000,
                   text(std::string(100, 'n')) + text("v1") + words({4}) + u8s({1, 0}) + fill(32, 0xFF) + kFeatureCounts},
        RecordCase{"features 5.0", of(features()), 0x50000,
                   text(std::string(100, 'n')) + text("v1") + words({4}) + u8s({1, 0}) + kFeatureCounts},
        RecordCase{"features 6.0", of(features()), 0x60000,
                   text(std::string(63, 'n')) + text("v1") + words({4}) + u8s({1, 0}) + kFeatureCounts + u16(0x3F) +
                       words({8})},
        RecordCase{"features 7.0", of(features()), 0x70000,
                   text(std::string(100, 'n')) + text("v1") + words({4}) + u8s({1, 0}) + kFeatureCounts + u16(0x3F) +
                       words({8}) + u8s({1}) + words({9}) + text("regs") + text("mem") + u8s({1})},
        RecordCase{"group name of 64 at 6.0", of(group64()), 0x60000,
                   words({5}) + text("d") + words({2}) + text(std::string(64, 'g'), false) + u8s({1})},
        RecordCase{"group 2.0", of(group64()), 0x20000, words({5}) + text("d") + words({2})},
        RecordCase{"group 7.0", of(group64()), 0x70000,
                   words({5}) + text("d") + words({2}) + text(std::string(64, 'g')) + u8s({1})},
        RecordCase{"parameter info 5.0", of(vuruvi::DoviParameterInfo_t(1, "p", 3, "d", 0, -1, 9, 2, "s")), 0x50000, {}},
        RecordCase{"parameter info 6.0", of(vuruvi::DoviParameterInfo_t(1, "p", 3, "d", 0, -1, 9, 2, "s")), 0x60000,
                   words({1}) + text("p") + words({3}) + text("d") + words({0}) + u64(~0ull) + u64(9) + u64(2) + text("s")},
        RecordCase{"parameter value 2.0", of(vuruvi::DoviParameterValue_t(1, 3, 5, "")), 0x20000, {}},
        RecordCase{"symbolic register 6.0", of(symbolic(vuruvi::DOVI_REGTYPE_Compound)), 0x60000,
                   text("R") + text("") + words({1, 32, 0, 1, 3, 5, 2}) + text("OFF") + text("ON") + words({0, 9}) +
                       u8s({0, 0}) + words({0, 0})},
        RecordCase{"simple register 2.0", of(symbolic(vuruvi::DOVI_REGTYPE_Simple)), 0x20000,
                   text("R") + text("") + words({1, 32, 0, 0})},
        RecordCase{"register 7.0", of(symbolic(vuruvi::DOVI_REGTYPE_Simple)), 0x70000,
                   text("R") + text("") + words({1, 32, 0, 0, 5, 2}) + text("OFF") + text("ON") + words({0, 9}) +
                       u8s({0, 0}) + words({0, 0, 77})},
        RecordCase{"cache 2.0", of(vuruvi::DoviCacheInfo_t{64, 20, 4, true}), 0x20000, {}},
        RecordCase{"cache 3.0", of(vuruvi::DoviCacheInfo_t{64, 20, 4, true}), 0x30000,
                   u16(64) + u16(20) + u16(4) + u8s({1})},
        RecordCase{"space 2.0", of(space()), 0x20000, text("M") + text("d") + words({1, 8, 0xFFFFFFFF, 2, 1})},
        RecordCase{"space 3.0", of(space()), 0x30000,
                   text("M") + text("d") + words({1, 8}) + u64(0x1FFFFFFFFull) + words({2, 1}) + u64(0x10) + words({0}) +
                       u8s({1})},
        RecordCase{"space 5.0", of(space()), 0x50000,
                   text("M") + text("d") + words({1, 8}) + u64(0x1FFFFFFFFull) + words({2, 1}) + u64(0x10) + words({0, 1})},
        RecordCase{"space 7.1", of(space()), 0x70001,
                   text("M") + text("d") + words({1, 8}) + u64(0x1FFFFFFFFull) + words({2, 1}) + u64(0x10) +
                       words({0, 1}) + u8s({1, 0}) + words({5, 6})},
        RecordCase{"breakpoint 2.0", of(breakpoint()), 0x20000, words({1, 2, 0x23456789, 1}) + conditions(256)},
        RecordCase{"breakpoint 5.0", of(breakpoint()), 0x50000,
                   words({1, 2}) + u64(0x123456789ull) + words({1}) + conditions(256) + words({1, 0, 0})},
        RecordCase{"breakpoint 6.0", of(breakpoint()), 0x60000,
                   words({1, 2}) + u64(0x123456789ull) + u64(4) + words({1}) + conditions(1024) + u8s({1}) + words({1}) +
                       u64(7) + words({0, 0}) + words({1, 0, 0}) + u8s({2}) + words({0})},
        RecordCase{"breakpoint 7.0", of(breakpoint()), 0x70000,
                   words({1, 2}) + u64(0x123456789ull) + u64(4) + words({1}) + conditions(1024) + u8s({1}) + words({1}) +
                       u64(7) + words({0, 0, 32}) + words({1, 0, 0}) + u8s({2}) + words({0})},
        RecordCase{"pipe stage 5.0", of(vuruvi::DoviPipeStage_t{4, "EX", 9}), 0x50000, text("EX") + words({0})},
        RecordCase{"pipe stage 6.0", of(vuruvi::DoviPipeStage_t{4, "EX", 9}), 0x60000, words({4}) + text("EX") + words({0, 9})},
        RecordCase{"trace kind 0 2.0", of(vuruvi::DoviProfileTraceEntry_t{0, {2, 0x10}, 5}), 0x20000, words({0, 2, 0x10})},
        RecordCase{"trace kind 1", of(vuruvi::DoviProfileTraceEntry_t{1, {2, 0x10}, 5}), 0x70000, words({1, 5})},
        RecordCase{"trace kind 2", of(vuruvi::DoviProfileTraceEntry_t{2, {2, 0x10}, 5}), 0x70000, words({2})},
        RecordCase{"exec mode", of(vuruvi::DoviExecMode_t{1, "Run"}), 0x20000, words({1}) + text("Run")},
        RecordCase{"exception 2.0", of(vuruvi::DoviException_t{3, "IRQ", {0, 0x18}}), 0x20000,
                   words({3}) + text("IRQ") + words({0, 0x18})},
        RecordCase{"target info 7.0", of(vuruvi::DoviTargetInfo_t(7, "T", "t", "1", "D", "C", 2, true, 1, "S", 3, "SD", true)),
                   0x70000, words({7}) + text("T") + text("t") + text("1") + text("D") + text("C") + words({2}) + u8s({1}) +
                                words({1}) + text("S") + words({3}) + text("SD") + u8s({1})}),
    [](const testing::TestParamInfo<RecordCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// What the server reads comes back as it was sent, and a record cut anywhere fails to read.
template <class Record> void roundTrips(const Record& record) {
    for (uint32_t version : {0x20000u, 0x30000u, 0x50000u, 0x60000u, 0x70000u, 0x70001u}) {
        const Bytes wire = encode(version, record);
        DoviWireCodec codec(version);
        Record back{};
        WireReader in(wire.data(), wire.size());
        codec.read(in, back);
        EXPECT_TRUE(in.ok()) << version;
        EXPECT_EQ(in.remaining(), 0u) << version;
        EXPECT_EQ(encode(version, back), wire) << version;
        for (size_t cut = 0; cut < wire.size(); ++cut) {
            Record partial{};
            WireReader shortIn(wire.data(), cut);
            codec.read(shortIn, partial);
            EXPECT_FALSE(shortIn.ok()) << version << " cut at " << cut;
        }
    }
}

TEST(WireCodec, RecordsTheServerReadsRoundTripAndFailWhenCut) {
    roundTrips(vuruvi::DoviAddr_t{3, 0x12345678});
    roundTrips(vuruvi::DoviAddrComplete_t{1, {2, 0x77}});
    vuruvi::DoviReg_t reg;
    reg.regNumber = 4;
    reg.bytes[0] = 0xAA;
    reg.bytes[15] = 0x55;
    reg.offset128 = 3;
    reg.isUndefined = true;
    reg.attribute = 2;
    roundTrips(reg);
    roundTrips(breakpoint());
    roundTrips(vuruvi::DoviParameterValue_t(5, vuruvi::DOVI_PARAM_STRING, 9, "value"));
    roundTrips(vuruvi::DoviProfileSetup_t{1, 2, 3, 4, 5});
    roundTrips(vuruvi::DoviProfileRegAccess_t{1, 2, 3});
    roundTrips(vuruvi::DoviProfileMemAccess_t{1, 2, 3});
}

TEST(WireReader, TextsAreBoundedAndTerminated) {
    const Bytes wire = text("abcdef", false) + text("xy");
    WireReader in(wire.data(), wire.size());
    char small[4];
    EXPECT_TRUE(in.text(small, sizeof small, 6));
    EXPECT_STREQ(small, "abc");
    char rest[8];
    EXPECT_TRUE(in.text(rest, sizeof rest, 8));
    EXPECT_STREQ(rest, "xy");
    EXPECT_FALSE(in.text(rest, sizeof rest, 8)) << "nothing left";
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.u32(), 0u);

    std::string counted;
    const Bytes countedWire = words({5}) + text("ab") + Bytes{'z', 'z'};
    WireReader countedIn(countedWire.data(), countedWire.size());
    EXPECT_TRUE(DoviWireCodec::readCountedString(countedIn, counted));
    EXPECT_EQ(counted, "ab");
    const Bytes hostile = words({0xFFFFFFFF}) + text("ab");
    WireReader hostileIn(hostile.data(), hostile.size());
    EXPECT_FALSE(DoviWireCodec::readCountedString(hostileIn, counted));
}

} // namespace
