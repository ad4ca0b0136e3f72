#include "platform/peripherals/DX220Rtc.h"
#include "PeripheralTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kDR = 0x000, kMR = 0x004, kLR = 0x008, kCR = 0x00C, kIMSC = 0x010, kRIS = 0x014, kMIS = 0x018,
                   kICR = 0x01C;
constexpr uint64_t kSecond = 1000; // ticks of the test's time resolution

const zt::Params kFixedStart{{"RTCDR_use_current_time", "0"}, {"RTCDR_reset_value", "0x100000001"}};

// The clock on a 1 Hz `clock`, as on the board.
struct Rtc {
    explicit Rtc(const zt::Params& params = kFixedStart)
        : p(sim, &DX220_RTC_ComponentFactoryClass_new, "top:dx220_rtc", "devud", {"intr"}, {{"clock", 1}}, params) {
        p.start();
    }
    Simulation sim;
    Peripheral p;
};

TEST(DX220Rtc, RegisterMapAfterResetWithAFixedStartValue) {
    Rtc r;
    struct Case {
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {kDR, 1}, // the low 32 bits of 2^32 + 1
        {kMR, 0},     {kLR, 0},     {kCR, 0},     {kIMSC, 0},   {kRIS, 0},    {kMIS, 0},
        {kICR, 0},    {0x020, 0},   {0x800, 0},   {0xFDC, 0},   {0xFE0, 0x20}, {0xFE4, 0x62},
        {0xFE8, 0x05}, {0xFEC, 0x00}, {0xFF0, 0x0D}, {0xFF4, 0xF0}, {0xFF8, 0x05}, {0xFFC, 0xB1},
    };
    r.sim.run([&] {
        for (const Case& c : cases)
            EXPECT_EQ(r.p.read(c.offset), c.value) << std::hex << c.offset;
        r.p.write(kLR, 0xA1B2C3D4);
        uint64_t value = 0;
        EXPECT_EQ(r.p.read(kDR + 2, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, 0xB2u) << "byte lanes of the counter";
        EXPECT_EQ(r.p.read(kDR + 2, 2, value), Tx_Result::OK);
        EXPECT_EQ(value, 0xA1B2u);
        EXPECT_EQ(r.p.read(0xFE0, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, 0x20u);

        // Refused accesses reach no register.
        EXPECT_EQ(r.p.write(kMR, 0x1234, 2), Tx_Result::SLVERR);
        EXPECT_EQ(r.p.write(kMR, 0x12, 1), Tx_Result::SLVERR);
        EXPECT_EQ(r.p.write(kMR + 2, 0x1234), Tx_Result::SLVERR);
        EXPECT_EQ(r.p.read(kMR, 8, value), Tx_Result::SLVERR);
        EXPECT_EQ(r.p.read(kMR + 1, 2, value), Tx_Result::SLVERR);
        EXPECT_EQ(r.p.write(kMR, 0x55, 8), Tx_Result::SLVERR);
        EXPECT_EQ(r.p.read(kMR), 0u);

        // Read-only and undecoded offsets ignore writes without a bus error.
        for (uint32_t offset : {kDR, kRIS, kMIS, 0xFE0u, 0x020u})
            EXPECT_EQ(r.p.write(offset, 0x77), Tx_Result::OK) << std::hex << offset;
        EXPECT_EQ(r.p.read(kDR), 0xA1B2C3D4u);
        EXPECT_EQ(r.p.read(0xFE0), 0x20u);
    });
    EXPECT_EQ(r.p.viewNames(), (std::vector<std::string>{"RTCDR", "RTCMR", "RTCLR", "RTCCR", "RTCIMSC", "RTCRIS",
                                                         "RTCMIS", "ETFR"}));
}

// The counter stays put until started; once started it counts simulated seconds, and neither a
// second start nor a write of 0 changes that; a reset stops it and loads it again.
TEST(DX220Rtc, CountsSimulatedSecondsOnlyOnceStarted) {
    Rtc r;
    std::vector<uint32_t> seen;
    r.sim.run([&] {
        waitTicks(5 * kSecond + 500);
        seen.push_back(r.p.read(kDR)); // not started: still 1
        r.p.write(kCR, 1);
        seen.push_back(r.p.read(kCR));
        // The first tick comes a whole period after the start; reads stay clear of the ticks.
        waitTicks(3 * kSecond + 500);
        seen.push_back(r.p.read(kDR)); // 3 ticks
        r.p.write(kCR, 1);             // no second timer
        r.p.write(kCR, 0);             // cannot stop it
        waitTicks(2 * kSecond);
        seen.push_back(r.p.read(kDR));
        r.p.viewWrite("RTCLR", 0xFFFFFFFF);
        waitTicks(kSecond);
        seen.push_back(r.p.read(kDR)); // wrapped
        r.p.engine->port.reset(0);
        seen.push_back(r.p.read(kCR));
        seen.push_back(r.p.read(kDR));
        waitTicks(4 * kSecond);
        seen.push_back(r.p.read(kDR)); // stopped by the reset
        r.p.viewWrite("RTCCR", 1);     // a debugger's write starts it as software's does
        waitTicks(2 * kSecond + 500);
        seen.push_back(r.p.read(kDR));
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 1, 4, 6, 0, 0, 1, 1, 3}));
}

TEST(DX220Rtc, MatchRaisesTheInterruptAfterTheExpectedTime) {
    Rtc r;
    std::vector<uint32_t> status;
    uint64_t started = 0;
    r.sim.run([&] {
        r.p.edges.clear();
        r.p.write(kLR, 100);
        r.p.write(kMR, 100); // equal now: nothing until it comes round again
        r.p.write(kIMSC, 1);
        r.p.write(kMR, 102);
        started = now();
        r.p.write(kCR, 1);
        waitTicks(2 * kSecond + 100);
        status = {r.p.read(kDR), r.p.read(kRIS), r.p.read(kMIS)};
        r.p.write(kICR, 0); // bit 0 clear: nothing
        status.push_back(r.p.read(kRIS));
        r.p.write(kICR, 1);
        status.push_back(r.p.read(kRIS));
        status.push_back(r.p.read(kMIS));
        // A match while masked raises only the raw status; unmasking drives intr at once.
        r.p.write(kIMSC, 0);
        r.p.write(kMR, 104);
        waitTicks(2 * kSecond);
        status.push_back(r.p.read(kRIS));
        status.push_back(r.p.read(kMIS));
        r.p.write(kIMSC, 1);
        status.push_back(r.p.read(kMIS));
    });
    EXPECT_EQ(status, (std::vector<uint32_t>{102, 1, 1, 1, 0, 0, 1, 0, 1}));
    ASSERT_GE(r.p.edges.size(), 3u);
    EXPECT_EQ(r.p.edges[0], (Edge{started, "intr", zt::Signal::Clear})) << "the mask write drives intr";
    EXPECT_EQ(r.p.raised("intr").front(), started + 2 * kSecond);
    EXPECT_EQ(r.p.level("intr"), zt::Signal::Set);
}

TEST(DX220Rtc, StartsFromTheHostClockByDefault) {
    const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    Rtc r(zt::Params{});
    uint32_t counter = 0;
    r.sim.run([&] { counter = r.p.read(kDR); });
    const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    EXPECT_GE(counter, static_cast<uint32_t>(before));
    EXPECT_LE(counter, static_cast<uint32_t>(after));
}

// The reset value keeps its low 32 bits and reads back zero-extended; the flag takes any
// non-zero value as true; other ids are refused with the component's message.
TEST(DX220Rtc, ParametersById) {
    Rtc r(zt::Params{{"RTCDR_use_current_time", "0"}, {"RTCDR_reset_value", "-1"}});
    auto* self = static_cast<zt::DescriptorComponent*>(r.p.made.component.get());
    uint64_t value = 0;
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(self, 0x10000049, &value), 0);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    value = 5;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(self, 0x1000004a, &value), 0);
    EXPECT_TRUE(self->boolParameter("RTCDR_use_current_time"));
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(self, 0x10000049, nullptr), 3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(self, 0x10000001, &value), 1);
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(self, 0x10000001, &value), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__DX220_RTC::parameter_read_func: undefined parameter id '0x10000001'\n"
              "error: Component__DX220_RTC::parameter_write_func: undefined parameter id '0x10000001'\n");
}

} // namespace
