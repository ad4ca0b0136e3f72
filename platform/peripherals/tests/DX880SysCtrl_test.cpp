#include "platform/peripherals/DX880SysCtrl.h"
#include "PeripheralTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kControl = 0x000, kImStatus = 0x00C, kXtal = 0x010, kPerEn = 0x024, kPerDis = 0x028,
                   kPerClkEn = 0x02C, kPerStat = 0x030, kSysId = 0xEE0;

using Ratio = std::tuple<uint32_t, uint32_t, uint32_t>; // element, mul, div
constexpr Ratio slow(uint32_t k) { return {k, 32768, 35000000}; }

// The controller with a recording peer on every timer_clk_en element and on remap_clear.
struct SysCtrl {
    explicit SysCtrl(const zt::Params& params = {}, bool reset = true)
        : p(simulation(), &DX880_SysCtrl_ComponentFactoryClass_new, "top:dx880_sysctrl", "devud", {}, {}, params) {
        for (uint32_t k = 0; k < 4; ++k) {
            peers.push_back(std::make_unique<RatePeer>(this, k));
            p.made.element("timer_clk_en", int32_t(k)).connect(peers.back()->port);
        }
        remapClear[proto::StateSignal::setValue].bind<&SysCtrl::remapCleared>(this);
        p.made.port("remap_clear").connect(remapClear);
        remapStat.connect(p.made.port("remap_stat"));
        p.start(reset);
    }
    static Simulation& simulation() {
        static Simulation sim;
        return sim;
    }
    struct RatePeer {
        RatePeer(SysCtrl* owner, uint32_t k) : owner(owner), k(k) { port.set.bind<&RatePeer::set>(this); }
        void set(uint32_t mul, uint32_t div) { owner->ratios.emplace_back(k, mul, div); }
        SysCtrl* owner;
        uint32_t k;
        zt::ClockRateControl port;
    };
    void remapCleared(zt::Signal::State state) { remapClears.push_back(state); }

    Peripheral p;
    std::vector<std::unique_ptr<RatePeer>> peers;
    std::vector<Ratio> ratios;
    StateSignal_93 remapClear;
    StateSignal_93 remapStat;
    std::vector<zt::Signal::State> remapClears;
};

TEST(DX880SysCtrl, ResetValuesIdentificationAndReadBackRules) {
    SysCtrl s({{"sysid", "0x12345678"}});
    EXPECT_EQ(s.ratios, (std::vector<Ratio>{slow(3), slow(2), slow(1), slow(0)})) << "reset applies SCCTRL";
    EXPECT_TRUE(s.remapClears.empty());
    struct Case {
        uint32_t offset;
        uint32_t width;
        uint32_t expected;
    } cases[] = {
        {kControl, 4, 0x229}, {kPerClkEn, 4, 0xFFFFFFFF}, {kPerStat, 4, 0},      {kPerEn, 4, 0},
        {kSysId, 4, 0x78},    {kSysId + 4, 4, 0x56},       {kSysId + 8, 4, 0x34}, {kSysId + 12, 1, 0x12},
        {0xFE0, 4, 0x80},     {0xFE4, 4, 0x68},            {0xFE8, 4, 0x05},      {0xFEC, 4, 0x00},
        {0xFF0, 4, 0x0D},     {0xFF4, 4, 0xF0},            {0xFF8, 4, 0x05},      {0xFFC, 4, 0xB1},
        {0xFE2, 2, 0},        {0x001, 1, 0x02},            {0x100, 4, 0},
    };
    for (const Case& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(s.p.read(c.offset, c.width, value), Tx_Result::OK) << std::hex << c.offset;
        EXPECT_EQ(value, c.expected) << std::hex << c.offset;
    }

    // Stored registers, constants, and what only gains bits.
    struct Write {
        uint32_t offset;
        uint32_t value;
        uint32_t readOffset;
        uint32_t expected;
    } writes[] = {
        {kImStatus, 0x80, kImStatus, 1},
        {kImStatus, 0, kImStatus, 0},
        {0x004, 0xCAFE, 0x004, 0xCAFE},
        {0x008, 0x1234, 0x008, 0x1234},
        {kPerEn, 0xFF, kPerClkEn, 0xFFFFFFFF},
        {kPerDis, 0xFFFFFFFF, kPerClkEn, 0xFFFFFFFF},
        {kPerClkEn, 0, kPerClkEn, 0xFFFFFFFF},
        {kPerStat, 5, kPerStat, 0},
        {0xF00, 1, 0xF00, 0},
        {0xF14, 7, 0xF14, 0},
        {0xFE0, 0, 0xFE0, 0x80},
        {kSysId + 4, 0x0A, kSysId + 4, 0x5E},
        {kSysId + 4, 0x00, kSysId + 4, 0x5E},
        {kSysId, 0x1FF, kSysId, 0xFF},
    };
    for (const Write& w : writes) {
        EXPECT_EQ(s.p.write(w.offset, w.value), Tx_Result::OK);
        EXPECT_EQ(s.p.read(w.readOffset), w.expected) << std::hex << w.offset << " <- " << w.value;
    }
    EXPECT_EQ(s.p.write(kControl, 0x8, 1), Tx_Result::SLVERR) << "byte write";
    EXPECT_EQ(s.p.write(kControl, 0x8, 2), Tx_Result::SLVERR) << "half write";
    uint64_t value = 0;
    EXPECT_EQ(s.p.read(kControl, 8, value), Tx_Result::SLVERR) << "64-bit read";
    EXPECT_EQ(s.p.read(kControl + 2, 4, value), Tx_Result::SLVERR) << "misaligned read";
    EXPECT_EQ(s.p.read(kControl), 0x229u) << "refused writes change nothing";
}

TEST(DX880SysCtrl, EachTimerClockSelectionArrivesInElementOrder) {
    SysCtrl s;
    struct Case {
        uint32_t written;
        std::vector<Ratio> sent;
        uint32_t readBack;
    } cases[] = {
        {0x00008000, {slow(3), slow(2), slow(1), {0, 1, 35}}, 0x00008200},
        {0x00010000, {slow(3), slow(2), slow(1), {0, 1, 1}}, 0x00010200},
        {0x00018000, {slow(3), slow(2), slow(1), {0, 1, 1}}, 0x00018200}, // override wins
        {0x00020000, {slow(3), slow(2), {1, 1, 35}, slow(0)}, 0x00020200},
        {0x00040000, {slow(3), slow(2), {1, 1, 1}, slow(0)}, 0x00040200},
        {0x00080000, {slow(3), {2, 1, 35}, slow(1), slow(0)}, 0x00080200},
        {0x00100000, {slow(3), {2, 1, 1}, slow(1), slow(0)}, 0x00100200},
        {0x00200000, {{3, 1, 35}, slow(2), slow(1), slow(0)}, 0x00200200},
        {0x00400000, {{3, 1, 1}, slow(2), slow(1), slow(0)}, 0x00400200},
        {0x00000000, {slow(3), slow(2), slow(1), slow(0)}, 0x200},
        {0x00000008, {slow(3), slow(2), slow(1), slow(0)}, 0x228},
        {0x00000100, {slow(3), slow(2), slow(1), slow(0)}, 0x100},
        {0x00000340, {slow(3), slow(2), slow(1), slow(0)}, 0x160},
    };
    for (const Case& c : cases) {
        s.ratios.clear();
        s.remapClears.clear();
        EXPECT_EQ(s.p.write(kControl, c.written), Tx_Result::OK);
        EXPECT_EQ(s.ratios, c.sent) << std::hex << c.written;
        EXPECT_EQ(s.p.read(kControl), c.readBack) << std::hex << c.written;
        const bool clears = (c.written & 0x100) != 0;
        EXPECT_EQ(s.remapClears, clears ? std::vector<zt::Signal::State>{zt::Signal::Set}
                                        : std::vector<zt::Signal::State>{})
            << std::hex << c.written;
    }
}

TEST(DX880SysCtrl, ResetKeepsStoredControlRegistersAndInitClearsThem) {
    SysCtrl s({{"sysid", "0x2100"}, {"use_s8", "true"}});
    EXPECT_EQ(s.remapClears, (std::vector<zt::Signal::State>{zt::Signal::Clear})) << "use_s8 at reset";
    s.p.write(kXtal, 0xABCD);
    s.p.write(0x004, 0x77);
    s.p.write(kSysId + 4, 0x5A);
    EXPECT_EQ(s.p.read(kSysId + 4), 0x7Bu);
    s.p.write(kControl, 0x00010000);
    s.p.engine->port.reset(0);
    EXPECT_EQ(s.p.read(kXtal), 0xABCDu);
    EXPECT_EQ(s.p.read(0x004), 0x77u);
    EXPECT_EQ(s.p.read(kSysId + 4), 0x21u) << "the identification comes back from sysid";
    EXPECT_EQ(s.p.read(kControl), 0x229u);
    s.p.engine->port.init();
    EXPECT_EQ(s.p.read(kXtal), 0u);
    EXPECT_EQ(s.p.read(0x004), 0x77u) << "init leaves the system status";
}

TEST(DX880SysCtrl, RemapStatusInput) {
    SysCtrl s;
    EXPECT_EQ(s.remapStat[proto::StateSignal::getValue](), zt::Signal::Set) << "held status 1 from init";
    s.remapStat[proto::StateSignal::setValue](zt::Signal::Clear);
    EXPECT_EQ(s.remapStat[proto::StateSignal::getValue](), zt::Signal::Set);
    s.remapStat[proto::StateSignal::setValue](zt::Signal::Set);
    EXPECT_EQ(s.remapStat[proto::StateSignal::getValue](), zt::Signal::Clear);
    EXPECT_EQ(s.p.read(kControl) & 0x200, 0x200u) << "bit 9 follows bit 8 only";
}

TEST(DX880SysCtrl, DebugViewAndParameters) {
    SysCtrl s;
    std::vector<std::string> names = s.p.viewNames();
    ASSERT_EQ(names.size(), 33u);
    EXPECT_EQ(names.front(), "SCCTRL");
    EXPECT_EQ(names[13], "SCSysID0");
    EXPECT_EQ(names[23], "SCCNTSTEP");
    EXPECT_EQ(names[31], "SCCorletID3");
    EXPECT_EQ(names.back(), "ETFR");
    EXPECT_EQ(s.p.viewInfos["SCIMCTRL"].bitsWide, 8u);
    EXPECT_EQ(s.p.viewInfos["SCITIR0"].bitsWide, 16u);
    EXPECT_STREQ(s.p.viewInfos["SCPeriphID2"].description, "Peripheral Identification 2(RO)");
    s.ratios.clear();
    s.p.viewWrite("SCCTRL", 0x00200000); // a debugger's write sends the ratios as software's would
    EXPECT_EQ(s.ratios, (std::vector<Ratio>{{3, 1, 35}, slow(2), slow(1), slow(0)}));
    EXPECT_EQ(s.p.viewRead("SCCTRL"), 0x00200200u);

    auto& component = dynamic_cast<zt::DescriptorComponent&>(*s.p.made.component);
    uint64_t value = 0xA5A5A5A5;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&component, 0x1000004D, &value), 0);
    EXPECT_EQ(s.p.read(kSysId), 0u) << "the identification takes sysid at the next reset";
    s.p.engine->port.reset(0);
    EXPECT_EQ(s.p.read(kSysId), 0xA5u);
    value = 5;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&component, 0x1000004E, &value), 0);
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(&component, 0x1000004E, &value), 0);
    EXPECT_EQ(value, 1u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(&component, 0x10000001, &value), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__DX880_SysCtrl::parameter_read_func: undefined parameter id '0x10000001'\n");
}

} // namespace
