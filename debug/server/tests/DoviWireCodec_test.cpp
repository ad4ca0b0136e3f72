// Call and callback names, and the text writers.
#include "debug/server/DoviWireCodec.h"
#include "debug/server/tests/LoopbackClient.h"

#include <gtest/gtest.h>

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

} // namespace
