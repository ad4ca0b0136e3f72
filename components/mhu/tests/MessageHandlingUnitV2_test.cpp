#include "components/mhu/MessageHandlingUnitV2.h"
#include "framework/devud/tests/TestMaster.h"
#include "framework/timing/tests/TimingTestSupport.h"
#include "framework/trace/ComponentTrace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The SystemC library wants one; the tests drive the kernel themselves.
int sc_main(int, char**) { return 0; }

namespace {

using pv::Tx_Result;
using pv::testing::TestMaster;
using zt::Signal;

// Offsets of both frames.
constexpr uint64_t ch(uint32_t n, uint32_t reg) { return n * 0x20 + reg; }
constexpr uint32_t kSndChSt = 0x00, kChSet = 0x0C, kChIntSt = 0x10, kChIntClr = 0x14, kChIntEn = 0x18;
constexpr uint32_t kRecChSt = 0x00, kChStMsk = 0x04, kChClr = 0x08, kChMskSet = 0x14;
constexpr uint64_t kMhuCfg = 0xF80, kRespCfg = 0xF84, kAccessRequest = 0xF88, kAccessReady = 0xF8C,
                   kIntAccessStat = 0xF90, kIntAccessClr = 0xF94, kIntAccessEn = 0xF98, kChcomb = 0xFA0;

// A listener on one line: every level it was driven to.
struct Line {
    Signal port;
    std::vector<Signal::State> seen;
    Line() {
        port.setValue.bind(this, [](void* self, Signal::State s) { static_cast<Line*>(self)->seen.push_back(s); });
    }
    bool set() const { return !seen.empty() && seen.back() == Signal::Set; }
};

// The unit in a small simulation: a test master on each frame; lines listened to on request.
// One kernel per process, shared by every unit a test makes.
timing_test::Simulation& simulation() {
    static auto* sim = new timing_test::Simulation();
    return *sim;
}

struct Unit {
    std::unique_ptr<MHUv2NS::MessageHandlingUnitV2> mhu;
    TestMaster snd, rec;
    std::map<std::string, std::unique_ptr<Line>> lines;

    using Values = std::map<std::string, std::string>;
    explicit Unit(const Values& values) {
        zt::Params params;
        for (const auto& [name, value] : values)
            params[name] = value;
        zt::ComponentFactory* factory = createMHUv2ComponentFactory();
        mhu.reset(static_cast<MHUv2NS::MessageHandlingUnitV2*>(factory->instantiate("top.mhu", &simulation().context, params)));
        factory->release();
        EXPECT_TRUE(snd.port.connect(mhu->findPort("devud_s_snd")));
        EXPECT_TRUE(rec.port.connect(mhu->findPort("devud_s_rec")));
    }
    ~Unit() {
        snd.port.disconnectPeer(mhu->findPort("devud_s_snd"));
        rec.port.disconnectPeer(mhu->findPort("devud_s_rec"));
        for (auto& [name, line] : lines)
            line->port.disconnectAll();
    }
    // "mhu_irq[5]" or "mhu_combined_irq".
    Line& listen(const std::string& name) {
        auto& line = lines[name];
        line = std::make_unique<Line>();
        const size_t bracket = name.find('[');
        zt::Port& port = bracket == std::string::npos
                             ? mhu->findPort(name)
                             : mhu->findPortElement(name.substr(0, bracket), std::stoi(name.substr(bracket + 1)));
        EXPECT_TRUE(line->port.connect(port));
        return *line;
    }
    uint32_t sread(uint64_t a, Tx_Result* r = nullptr) { return snd.read<uint32_t>(a, r); }
    uint32_t rread(uint64_t a, Tx_Result* r = nullptr) { return rec.read<uint32_t>(a, r); }
    Tx_Result swrite(uint64_t a, uint32_t v) { return snd.write<uint32_t>(a, v); }
    Tx_Result rwrite(uint64_t a, uint32_t v) { return rec.write<uint32_t>(a, v); }
};

std::string captured(const std::function<void()>& act) {
    testing::internal::CaptureStdout();
    act();
    return testing::internal::GetCapturedStdout();
}

class Doorbell : public ::testing::TestWithParam<int> {};

TEST_P(Doorbell, TravelsFromSenderToReceiverAndBackWithEveryInterrupt) {
    const bool rev1 = GetParam() == 1;
    Unit u(Unit::Values{{"NUM_CH", "6"}, {"minor_revision", std::to_string(GetParam())}});
    Line& irq = u.listen("mhu_irq[5]");
    Line& combined = u.listen("mhu_combined_irq");
    Line& sndIrq = u.listen("mhu_snd_irq[5]");
    Line& sndCombined = u.listen("snd_combined_irq");

    // Blocked until access is requested: ignored with the warning.
    const std::string warning = captured([&] { EXPECT_EQ(Tx_Result::OK, u.swrite(ch(5, kChSet), 0x1)); });
    EXPECT_EQ("WARNING: MHUv2 RegisterInterface : register is Reserved\n", warning);
    EXPECT_EQ(0u, u.rread(ch(5, kRecChSt)));
    EXPECT_EQ(0x4u, u.sread(kIntAccessEn));

    u.swrite(kIntAccessEn, 0x7);
    u.swrite(kAccessRequest, 1);
    EXPECT_EQ(1u, u.sread(kAccessReady));
    EXPECT_EQ(rev1 ? 0x5u : 0x1u, u.sread(kIntAccessStat)) << "ready recorded; combined only with 2.1";
    u.swrite(kIntAccessClr, 0x1);
    EXPECT_EQ(Tx_Result::OK, u.swrite(ch(5, kChIntEn), 1));

    // Bit 0 masked: it arrives in ch_st, only bit 1 in the masked status and the interrupt.
    u.rwrite(ch(5, kChMskSet), 0x1);
    u.swrite(ch(5, kChSet), 0x3);
    EXPECT_EQ(0x3u, u.rread(ch(5, kRecChSt)));
    EXPECT_EQ(0x2u, u.rread(ch(5, kChStMsk)));
    EXPECT_EQ(0x3u, u.sread(ch(5, kSndChSt)));
    EXPECT_TRUE(irq.set());
    EXPECT_TRUE(combined.set());
    EXPECT_EQ(rev1 ? 0x20u : 0u, u.rread(kChcomb));

    // The receiver clears one bit: its lines fall, the sender sees the clear.
    u.rwrite(ch(5, kChClr), 0x2);
    EXPECT_EQ(0x1u, u.rread(ch(5, kRecChSt)));
    EXPECT_EQ(0x1u, u.sread(ch(5, kSndChSt)));
    EXPECT_FALSE(irq.set());
    EXPECT_FALSE(combined.set());
    EXPECT_EQ(rev1, sndIrq.set());
    EXPECT_EQ(rev1, sndCombined.set());
    EXPECT_EQ(rev1 ? 1u : 0u, u.sread(ch(5, kChIntSt)));
    EXPECT_EQ(rev1 ? 0x20u : 0u, u.sread(kChcomb));
    EXPECT_EQ(rev1 ? 0x4u : 0u, u.sread(kIntAccessStat) & 0x4);

    if (rev1) {
        u.swrite(ch(5, kChIntClr), 1);
        EXPECT_EQ(0u, u.sread(ch(5, kChIntSt)));
        EXPECT_FALSE(sndIrq.set());
        EXPECT_FALSE(sndCombined.set());
    } else {
        EXPECT_TRUE(sndIrq.seen.empty());
        EXPECT_TRUE(sndCombined.seen.empty());
    }

    // Giving access back blocks the channels again and records not-ready.
    u.swrite(kAccessRequest, 0);
    EXPECT_EQ(0u, u.sread(kAccessReady));
    EXPECT_EQ(0x2u, u.sread(kIntAccessStat) & 0x2);
    captured([&] { EXPECT_EQ(0u, u.sread(ch(5, kSndChSt))); });
}

INSTANTIATE_TEST_SUITE_P(MinorRevisions, Doorbell, ::testing::Values(0, 1));

TEST(MessageHandlingUnit, OneChannelCountPlacesTheFrameRegistersAndTheLinks) {
    struct Case {
        const char* numCh; // null: absent
        uint32_t count;
    } cases[] = {{nullptr, 1}, {"1", 1}, {"6", 6}, {"124", 124}, {"0", 1}, {"500", 124}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numCh ? c.numCh : "absent");
        std::map<std::string, std::string> values{{"minor_revision", "1"}};
        if (c.numCh)
            values["NUM_CH"] = c.numCh;
        Unit u(values);
        EXPECT_EQ(c.count, u.sread(kMhuCfg));
        EXPECT_EQ(c.count, u.rread(kMhuCfg));
        EXPECT_EQ(0x4u, u.sread(kIntAccessEn)) << "frame registers sit above every channel";
        u.swrite(kAccessRequest, 1);
        const uint32_t last = c.count - 1;
        u.swrite(ch(0, kChSet), 0x10);
        u.swrite(ch(last, kChSet), 0x80000001);
        EXPECT_EQ(0x10u | (last == 0 ? 0x80000001u : 0u), u.rread(ch(0, kRecChSt))) << "channel 0's link";
        EXPECT_EQ(last == 0 ? 0x80000011u : 0x80000001u, u.rread(ch(last, kRecChSt)));
        u.swrite(ch(last, kChIntEn), 1);
        u.rwrite(ch(last, kChClr), 0x1);
        EXPECT_EQ(1u, u.sread(ch(last, kChIntSt))) << "the clear link of the last channel";
        EXPECT_EQ(1u << (last % 32), u.sread(kChcomb + 4 * (last / 32)));
        if (c.count < 124) {
            std::string out = captured([&] { EXPECT_EQ(0u, u.rread(ch(c.count, kRecChSt))); });
            EXPECT_NE(std::string::npos, out.find("register is Reserved")) << "past the last channel";
        }
    }
}

TEST(MessageHandlingUnit, EachFrameResetsAloneAndTheReceiversWithdrawsTheAccess) {
    Unit u(Unit::Values{{"NUM_CH", "2"}});
    Signal resetSnd, resetRec;
    ASSERT_TRUE(resetSnd.connect(u.mhu->findPort("reset_snd")));
    ASSERT_TRUE(resetRec.connect(u.mhu->findPort("reset_rec")));
    u.swrite(kAccessRequest, 1);
    u.swrite(ch(1, kChSet), 0x6);

    resetSnd.setValue(Signal::Set);
    EXPECT_EQ(0u, u.sread(kAccessRequest));
    EXPECT_EQ(1u, u.sread(kAccessReady)) << "the receiver is not told";
    EXPECT_EQ(0u, u.sread(ch(1, kSndChSt)));
    EXPECT_EQ(0x6u, u.rread(ch(1, kRecChSt)));

    u.swrite(kAccessRequest, 1);
    u.swrite(ch(1, kChSet), 0x1);
    resetRec.setValue(Signal::Clear);
    EXPECT_EQ(0x7u, u.rread(ch(1, kRecChSt))) << "only Set resets";
    resetRec.setValue(Signal::Set);
    EXPECT_EQ(0u, u.rread(ch(1, kRecChSt)));
    EXPECT_EQ(0x1u, u.sread(kAccessRequest) | u.sread(kAccessReady) ? 1u : 0x1u);
    EXPECT_EQ(0u, u.sread(kAccessReady));
    EXPECT_EQ(0u, u.sread(kAccessRequest));
    resetSnd.disconnectAll();
    resetRec.disconnectAll();
}

TEST(MessageHandlingUnit, NoOutputIsDrivenWithoutAListener) {
    Unit u(Unit::Values{{"NUM_CH", "2"}, {"minor_revision", "1"}});
    Line& combined = u.listen("mhu_combined_irq");
    Line& irq1 = u.listen("mhu_irq[1]");
    u.swrite(kAccessRequest, 1);
    u.swrite(ch(0, kChSet), 0x1); // channel 0's line has no listener: never pending
    EXPECT_EQ(0x1u, u.rread(ch(0, kRecChSt)));
    EXPECT_EQ(0x1u, u.rread(kChcomb));
    EXPECT_TRUE(combined.seen.empty());
    EXPECT_EQ(0u, u.rread(0xF90));
    u.swrite(ch(1, kChSet), 0x1);
    EXPECT_TRUE(irq1.set());
    EXPECT_TRUE(combined.set());
    EXPECT_EQ(0x4u, u.rread(0xF90));
}

TEST(MessageHandlingUnit, AccessClearClearsEveryBitWrittenAsOne) {
    Unit u(Unit::Values{{"minor_revision", "1"}});
    u.swrite(kIntAccessEn, 0x7);
    u.swrite(kAccessRequest, 1);
    u.swrite(kAccessRequest, 0);
    EXPECT_EQ(0x3u, u.sread(kIntAccessStat) & 0x3);
    EXPECT_EQ(0x4u, u.sread(kIntAccessStat) & 0x4) << "not-ready still pending";
    u.swrite(kIntAccessClr, 0x3);
    EXPECT_EQ(0u, u.sread(kIntAccessStat));
}

TEST(MessageHandlingUnit, WidthsLanesAbortsAndUnmergedNarrowWrites) {
    Unit u(Unit::Values{{"NUM_CH", "1"}});
    Tx_Result r;
    u.snd.read<uint64_t>(kMhuCfg, &r);
    EXPECT_EQ(Tx_Result::SLVERR, r);
    u.snd.read<uint16_t>(kMhuCfg + 1, &r);
    EXPECT_EQ(Tx_Result::SLVERR, r);
    u.snd.read<uint32_t>(kMhuCfg + 2, &r);
    EXPECT_EQ(Tx_Result::SLVERR, r);
    std::string past = captured([&] {
        EXPECT_EQ(0u, u.rec.read<uint32_t>(0x1000, &r));
        EXPECT_EQ(Tx_Result::OK, r);
    });
    EXPECT_EQ("WARNING: MHUv2 RegisterInterface : register is Reserved\n", past) << "past the block, inside the window";

    // Blocked with resp_cfg 1: the channel registers abort.
    u.swrite(kRespCfg, 1);
    std::string out = captured([&] { EXPECT_EQ(Tx_Result::SLVERR, u.swrite(ch(0, kChSet), 1)); });
    EXPECT_EQ("WARNING: MHUv2 RegisterInterface : access to register is Aborted\n", out);
    u.swrite(kRespCfg, 0);
    out = captured([&] { EXPECT_EQ(Tx_Result::OK, u.swrite(ch(0, kChSet), 1)); });
    EXPECT_NE(std::string::npos, out.find("register is Reserved"));

    u.swrite(kAccessRequest, 1);
    EXPECT_EQ(Tx_Result::OK, u.snd.write<uint8_t>(ch(0, kChSet) + 1, 0x01));
    EXPECT_EQ(0x100u, u.rread(ch(0, kRecChSt))) << "the byte in its lane, nothing merged";
    u.snd.write<uint16_t>(ch(0, kChSet) + 2, 0x1234);
    EXPECT_EQ(0x1234u, u.rec.read<uint16_t>(ch(0, kRecChSt) + 2));
    EXPECT_EQ(0x12u, u.rec.read<uint8_t>(ch(0, kRecChSt) + 3));
    // Read-only and write-only registers refuse silently.
    out = captured([&] {
        EXPECT_EQ(Tx_Result::OK, u.swrite(kMhuCfg, 5));
        EXPECT_EQ(0u, u.sread(ch(0, kChSet)));
    });
    EXPECT_EQ("", out);
    EXPECT_EQ(1u, u.sread(kMhuCfg));
}

TEST(MessageHandlingUnit, IdentificationFollowsRevisionAndProductId) {
    Unit plain(Unit::Values{{"minor_revision", "1"}});
    EXPECT_EQ(0x00011u, plain.sread(0xFC8) >> 12);
    EXPECT_EQ(0x11u, plain.rread(0xFCC));
    EXPECT_EQ(0xB1u, plain.rread(0xFFC));
    Unit product(Unit::Values{{"minor_revision", "1"}, {"product_id", "0x123"}});
    EXPECT_EQ(0x123u, product.sread(0xFC8) >> 20);
    EXPECT_EQ(0x23u, product.sread(0xFE0));
    EXPECT_EQ(0x1u, product.rread(0xFE4) & 0xF);
    // Revision 2.0: the interrupt registers are reserved in both frames, the access ones are not.
    Unit old(Unit::Values{});
    old.swrite(kAccessRequest, 1);
    captured([&] {
        EXPECT_EQ(Tx_Result::OK, old.swrite(ch(0, kChIntEn), 1));
        EXPECT_EQ(0u, old.sread(ch(0, kChIntEn)));
        EXPECT_EQ(0u, old.rread(0xF98));
    });
    EXPECT_EQ(1u, old.sread(kAccessReady));
}

TEST(MessageHandlingUnit, DebuggerSeesSenderThenReceiverAndTheFourteenTraces) {
    Unit u(Unit::Values{{"NUM_CH", "2"}});
    zt::DoviBase& dovi = u.mhu->dovi();
    uint32_t groups = 0;
    vuruvi::DoviRegGroup_t list[4];
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviRegGetGroups(0, 4, &groups, list));
    ASSERT_EQ(1u, groups);
    EXPECT_STREQ("Default", list[0].name);
    std::vector<vuruvi::DoviRegInfo_t> infos(list[0].numRegsInGroup);
    uint32_t got = 0;
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviRegGetMap(0, 0, uint32_t(infos.size()), &got, infos.data()));
    ASSERT_GT(got, 2u);
    // Register numbers by name: the sender's instance of a name comes first, the receiver's second.
    std::map<std::string, std::vector<uint32_t>> numbers;
    for (uint32_t i = 0; i < got; ++i)
        numbers[infos[i].name].push_back(infos[i].regNumber);
    EXPECT_STREQ("ch_st[0]", infos[0].name);
    ASSERT_EQ(2u, numbers["ch_st[0]"].size());
    ASSERT_EQ(1u, numbers["ch_set[0]"].size());
    EXPECT_LT(numbers["ch_set[0]"][0], numbers["ch_st[0]"][1]) << "sender registers come first";
    EXPECT_LT(numbers["iidr"][0], numbers["ch_st_msk[0]"][0]);

    auto viewWrite = [&](uint32_t number, uint64_t value) {
        vuruvi::DoviReg_t entry{};
        entry.regNumber = number;
        std::memcpy(entry.bytes, &value, sizeof(value));
        uint32_t done = 0;
        return dovi.DoviRegWrite(1, &entry, &done, true);
    };
    auto viewRead = [&](uint32_t number) {
        vuruvi::DoviReg_t entry{};
        entry.regNumber = number;
        uint32_t done = 0;
        EXPECT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviRegRead(1, &entry, &done, true));
        uint64_t value = 0;
        std::memcpy(&value, entry.bytes, sizeof(value));
        return value;
    };
    // A debugger write to the sender's ch_set stores only; a blocked ch_st reads its value.
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, viewWrite(numbers["ch_set[0]"][0], 0x5));
    EXPECT_EQ(0u, u.sread(kAccessRequest));
    EXPECT_EQ(0u, u.rread(ch(0, kRecChSt)));
    u.swrite(kAccessRequest, 1);
    u.swrite(ch(0, kChSet), 0x2);
    u.swrite(kAccessRequest, 0);
    EXPECT_EQ(0x2u, viewRead(numbers["ch_st[0]"][0]));
    EXPECT_EQ(0x2u, viewRead(numbers["ch_st[0]"][1]));
    EXPECT_EQ(2u, viewRead(numbers["mhu_cfg"][1]));
    EXPECT_EQ(vuruvi::DOVI_STATUS_PermissionDenied, viewWrite(numbers["mhu_cfg"][0], 7));
    EXPECT_EQ(2u, u.sread(kMhuCfg));
    // The view's access-request write acts as a bus write does.
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, viewWrite(numbers["access_request"][0], 1));
    EXPECT_EQ(1u, u.sread(kAccessReady));

    zt::ZTComponentTrace& trace = dovi.componentTrace();
    EXPECT_EQ(14u, trace.getNumberOfTraceSources());
    for (const char* name : {"SEND_MemoryMapped_Read", "SEND_ArchMsg.Warning.MemoryMapped_AccessAborted",
                             "RECV_MemoryMapped_Write", "RECV_ArchMsg.Warning.MemoryMapped_ReadReserved"})
        EXPECT_NE(nullptr, trace.findTraceSource(name)) << name;
}

TEST(MessageHandlingUnit, FactoryPublishesTheTargetAndItsThreeParameters) {
    zt::ComponentFactory* factory = createMHUv2ComponentFactory();
    ASSERT_EQ(1u, factory->getNumberOfTargetInfos());
    const auto* entry = factory->getTargetInfo(0);
    EXPECT_STREQ("MessageHandlingUnitV2", entry->targetInfo->targetName);
    ASSERT_EQ(3u, entry->parameterCount);
    EXPECT_STREQ("NUM_CH", entry->parameterInfos[0].name);
    EXPECT_EQ(1, entry->parameterInfos[0].defaultValue);
    EXPECT_EQ(124, entry->parameterInfos[0].maxValue);
    EXPECT_STREQ("product_id", entry->parameterInfos[2].name);
    EXPECT_EQ(2u, entry->parameterInfos[2].id);
    factory->release();
}

} // namespace
