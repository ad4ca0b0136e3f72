#include "platform/peripherals/DX860Timer.h"
#include "PeripheralTestSupport.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kLoad = 0x00, kValue = 0x04, kControl = 0x08, kIntClr = 0x0C, kRis = 0x10, kMis = 0x14,
                   kBgLoad = 0x18, kTimer2 = 0x20;

// Timers on a 1 kHz clock, one tick per simulator tick; one simulation per process.
struct Timers {
    Peripheral& add(const std::string& name) {
        all.push_back(std::make_unique<Peripheral>(sim, &DX860_Timer_ComponentFactoryClass_new, "top:" + name, "devud",
                                                   std::vector<const char*>{"irq_out0", "irq_out1"},
                                                   std::vector<std::pair<const char*, uint64_t>>{{"clock", 1000}}));
        return *all.back();
    }
    Simulation sim;
    std::vector<std::unique_ptr<Peripheral>> all;
};

TEST(DX860Timer, ResetValuesIdentificationAndBusWidths) {
    Timers f;
    Peripheral& t = f.add("dx860_timer");
    t.start();
    struct Case {
        uint32_t offset;
        uint32_t width;
        uint32_t expected;
    } cases[] = {
        {kControl, 4, 0x20},         {kTimer2 + kControl, 4, 0x20}, {kValue, 4, 0xFFFFFFFF},
        {kTimer2 + kValue, 4, 0xFFFFFFFF}, {kRis, 4, 0},          {kMis, 4, 0},
        {kIntClr, 4, 0xFF},          {kTimer2 + kIntClr, 4, 0xFF}, {kLoad, 4, 0},
        {kBgLoad, 4, 0},             {0xFE0, 1, 0x60},             {0xFE4, 4, 0x68},
        {0xFE8, 4, 0x15},            {0xFEC, 4, 0x00},             {0xFF0, 4, 0x0D},
        {0xFF4, 4, 0xF0},            {0xFF8, 4, 0x05},             {0xFFC, 4, 0xB1},
        {0x09, 1, 0x00},             {0x08, 1, 0x20},              {0x0A, 2, 0x0000},
        {0x1C, 4, 0},                {0x40, 4, 0},                 {0xF00, 4, 0},
    };
    for (const Case& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(t.read(c.offset, c.width, value), Tx_Result::OK) << std::hex << c.offset;
        EXPECT_EQ(value, c.expected) << std::hex << c.offset << " width " << c.width;
    }
    uint64_t value = 0;
    EXPECT_EQ(t.read(kControl, 8, value), Tx_Result::SLVERR) << "64-bit read";
    EXPECT_EQ(t.read(0x02, 4, value), Tx_Result::SLVERR) << "misaligned read";
    EXPECT_EQ(t.read(0x01, 2, value), Tx_Result::SLVERR) << "misaligned half";
    EXPECT_EQ(t.write(kLoad, 0x1234, 2), Tx_Result::SLVERR) << "16-bit write";
    EXPECT_EQ(t.write(kLoad, 0x12, 1), Tx_Result::SLVERR) << "8-bit write";
    EXPECT_EQ(t.write(0x04 + 2, 0x1234), Tx_Result::SLVERR) << "misaligned write";
    EXPECT_EQ(t.read(kLoad), 0u) << "refused writes change nothing";
    EXPECT_EQ(t.write(0xFE0, 0x99), Tx_Result::OK);
    EXPECT_EQ(t.read(0xFE0), 0x60u) << "identification ignores writes";
    EXPECT_EQ(t.level("irq_out0"), zt::Signal::Clear);
    EXPECT_EQ(t.level("irq_out1"), zt::Signal::Clear);
    EXPECT_EQ(t.raised("irq_out0").size() + t.raised("irq_out1").size(), 0u);
}

// Every mode and prescale through the registers, one timer per case; the periodic ones are
// stopped after a while, the others run until their long periods show.
TEST(DX860Timer, CountsInEveryModeAndPrescale) {
    constexpr uint64_t k16 = 0xFFFF, k32 = 0xFFFFFFFF;
    struct Case {
        const char* name;
        bool second; // the timer 2 registers
        uint32_t control;
        uint32_t load;
        std::vector<uint64_t> raised;
    } cases[] = {
        {"periodic", false, 0xE2, 100, {100, 200, 300}},
        {"periodic 16-bit uses the whole load", true, 0xE0, 0x12345, {0x12345}},
        {"periodic /16", false, 0xE6, 10, {160, 320}},
        {"periodic /256", true, 0xEA, 1, {256, 512}},
        {"periodic prescale 3 as /256", false, 0xEE, 1, {256, 512}},
        {"one-shot", true, 0xA3, 50, {50}},
        {"one-shot /16", false, 0xA5, 3, {48}},
        {"free-running 16-bit", false, 0xA0, 10, {10, 10 + k16, 10 + 2 * k16}},
        {"free-running 16-bit /16", true, 0xA4, 10, {160, 160 + (k16 << 4)}},
        {"free-running 32-bit", true, 0xA2, 10, {10, 10 + k32}},
    };
    Timers f;
    for (const Case& c : cases)
        f.add(c.name).start();
    const uint64_t span = 10 + k32 + 100;
    std::vector<uint32_t> oneShotValue;
    f.sim.run([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const uint32_t base = cases[i].second ? kTimer2 : 0;
            f.all[i]->write(base + kLoad, cases[i].load);
            f.all[i]->write(base + kControl, cases[i].control);
        }
        waitTicks(0x12345 + 10);
        for (size_t i = 0; i < std::size(cases); ++i)
            if (cases[i].control & 0x40)
                f.all[i]->write((cases[i].second ? kTimer2 : 0) + kControl, 0);
        oneShotValue.push_back(f.all[5]->read(kTimer2 + kValue));
        oneShotValue.push_back(f.all[5]->read(kTimer2 + kRis));
        waitTicks(span - 0x12345 - 10);
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string line = cases[i].second ? "irq_out1" : "irq_out0";
        std::vector<uint64_t> raised = f.all[i]->raised(line);
        if (raised.size() > cases[i].raised.size() && (cases[i].control & 0x01) == 0)
            raised.resize(cases[i].raised.size()); // the first periods only
        EXPECT_EQ(raised, cases[i].raised) << cases[i].name;
        EXPECT_TRUE(f.all[i]->raised(cases[i].second ? "irq_out0" : "irq_out1").empty()) << cases[i].name;
    }
    EXPECT_EQ(oneShotValue, (std::vector<uint32_t>{0, 1})) << "a finished one-shot reads 0 with RIS set";
}

// A count above 32 bits runs in chunks of at most 0xFFFFFFFF ticks; the value read stays
// consistent across their boundaries.
TEST(DX860Timer, CountsAbove32BitsAreServedInChunks) {
    Timers f;
    Peripheral& t = f.add("dx860_timer");
    t.start();
    constexpr uint64_t kCount = uint64_t(0x20000000) << 8;
    std::vector<uint32_t> values;
    f.sim.run([&] {
        t.write(kLoad, 0x20000000);
        t.write(kControl, 0xA9); // enabled, interrupt, /256, one-shot
        values.push_back(t.read(kValue));
        waitTicks(0xFFFFFFFF - 256);
        values.push_back(t.read(kValue));
        waitTicks(512);
        values.push_back(t.read(kValue));
        waitTicks(kCount - 0xFFFFFFFF - 256 - 256);
        values.push_back(t.read(kValue));
        waitTicks(300);
        values.push_back(t.read(kValue));
    });
    const uint32_t firstChunkEnd = uint32_t((kCount - 0xFFFFFFFF) >> 8);
    EXPECT_EQ(values, (std::vector<uint32_t>{0x20000000, firstChunkEnd + 1, firstChunkEnd - 1, 1, 0}));
    EXPECT_EQ(t.raised("irq_out0"), (std::vector<uint64_t>{kCount}));
}

TEST(DX860Timer, BackgroundLoadWaitsForTheNextReloadWhileLoadRestarts) {
    Timers f;
    Peripheral& t = f.add("dx860_timer");
    t.start();
    std::vector<uint32_t> seen;
    f.sim.run([&] {
        t.write(kTimer2 + kLoad, 100);
        t.write(kTimer2 + kControl, 0xE2);
        waitTicks(30);
        t.write(kTimer2 + kBgLoad, 50);
        seen.push_back(t.read(kTimer2 + kValue));  // 70: the running count is untouched
        seen.push_back(t.read(kTimer2 + kLoad));   // 50
        seen.push_back(t.read(kTimer2 + kBgLoad)); // 50
        waitTicks(130);                            // t = 160
        t.write(kTimer2 + kLoad, 20);              // restarts at once
        seen.push_back(t.read(kTimer2 + kValue));
        waitTicks(45);
        t.write(kTimer2 + kControl, 0x62); // stopped: the value is the load again
        seen.push_back(t.read(kTimer2 + kValue));
        waitTicks(100);
        seen.push_back(t.read(kTimer2 + kValue));
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{70, 50, 50, 20, 20, 20}));
    EXPECT_EQ(t.raised("irq_out1"), (std::vector<uint64_t>{100, 150, 180, 200}));
}

// Software that programs the timer before the platform's first reset: the control write acts at
// once, the load is applied again after the reset values, and the timer is then disabled.
TEST(DX860Timer, ProgrammingBeforeTheFirstReset) {
    Timers f;
    Peripheral& t = f.add("dx860_timer");
    t.start(false);
    std::vector<uint32_t> seen;
    f.sim.run([&] {
        t.write(kLoad, 7);
        t.write(kTimer2 + kLoad, 5);
        t.write(kTimer2 + kControl, 0xE1); // one-shot, counting at once
        waitTicks(10);
        seen.push_back(t.read(kTimer2 + kRis));
        t.engine->port.reset(0);
        for (uint32_t offset : {kLoad, kControl, kValue, kTimer2 + kLoad, kTimer2 + kControl, kTimer2 + kRis})
            seen.push_back(t.read(offset));
        waitTicks(100);
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 7, 0x20, 7, 5, 0x20, 0}));
    EXPECT_EQ(t.raised("irq_out1"), (std::vector<uint64_t>{5}));
    EXPECT_EQ(t.level("irq_out1"), zt::Signal::Clear) << "the reset clears the line";
    EXPECT_TRUE(t.raised("irq_out0").empty());
}

TEST(DX860Timer, InterruptStatusEnableAndClear) {
    Timers f;
    Peripheral& t = f.add("dx860_timer");
    t.start();
    std::vector<uint32_t> seen;
    size_t edgesBeforeEnable = 0;
    f.sim.run([&] {
        t.write(kLoad, 5);
        t.write(kControl, 0x81); // one-shot without interrupt enable
        waitTicks(10);
        seen.push_back(t.read(kRis));
        seen.push_back(t.read(kMis));
        edgesBeforeEnable = t.edges.size();
        t.write(kControl, 0x21); // interrupt enable with RIS set: MIS follows, the line does not
        seen.push_back(t.read(kMis));
        EXPECT_EQ(t.edges.size(), edgesBeforeEnable);
        t.write(kControl, 0x01);
        t.write(kIntClr, 0x1234); // cleared and driven Clear even with the enable off
        seen.push_back(t.read(kRis));
        seen.push_back(t.read(kIntClr));
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 0, 1, 0, 0xFF}));
    EXPECT_TRUE(t.raised("irq_out0").empty());
    ASSERT_EQ(t.edges.size(), edgesBeforeEnable + 1);
    EXPECT_EQ(t.edges.back(), (Edge{10, "irq_out0", zt::Signal::Clear}));
}

TEST(DX860Timer, DebugViewAndChildrenOrder) {
    Timers f;
    Peripheral& t = f.add("dx860_timer");
    t.start();
    const std::vector<std::string> expected{
        "Timer1Load", "Timer1Value", "Timer1Control", "Timer1IntClr", "Timer1RIS", "Timer1MIS", "Timer1BGLoad",
        "Timer2Load", "Timer2Value", "Timer2Control", "Timer2IntClr", "Timer2RIS", "Timer2MIS", "Timer2BGLoad",
        "ETFR"};
    EXPECT_EQ(t.viewNames(), expected);
    EXPECT_STREQ(t.viewInfos["Timer2BGLoad"].description, "Background Load register");
    f.sim.run([&] {
        t.viewWrite("Timer2Load", 40);
        t.viewWrite("Timer2Control", 0xA1); // a debugger's write starts the count as software's would
        waitTicks(15);
        EXPECT_EQ(t.viewRead("Timer2Value"), 25u);
        EXPECT_EQ(t.viewRead("Timer2IntClr"), 0xFFu);
        waitTicks(30);
    });
    EXPECT_EQ(t.raised("irq_out1"), (std::vector<uint64_t>{40}));

    auto& timer = dynamic_cast<zt::DescriptorComponent&>(*t.made.component);
    for (const char* name : {"clk_div1", "clk_div0", "busslave", "counter0", "counter1"})
        EXPECT_NE(timer.child(name), nullptr) << name;
    EXPECT_EQ(timer.descriptor().children.front().name, std::string("clk_div1"));
    EXPECT_EQ(timer.descriptor().children.back().name, std::string("counter1"));
}

TEST(DX860Timer, TimerEnablePortsSetEachTimersClockRatio) {
    Timers f;
    Peripheral& t = f.add("dx860_timer");
    zt::ClockRateControl rate;
    rate.connect(t.made.element("timer_en", 1));
    t.start();
    f.sim.run([&] {
        rate.set64(1, 4); // timer 2 ticks at 250 Hz
        t.write(kLoad, 10);
        t.write(kControl, 0xA1);
        t.write(kTimer2 + kLoad, 10);
        t.write(kTimer2 + kControl, 0xA1);
        waitTicks(100);
    });
    EXPECT_EQ(t.raised("irq_out0"), (std::vector<uint64_t>{10}));
    EXPECT_EQ(t.raised("irq_out1"), (std::vector<uint64_t>{40}));
}

// The timer has no parameter of its own: its write function only checks and reports.
TEST(DX860Timer, ParameterWritesKnowNoId) {
    Timers f;
    Peripheral& t = f.add("dx860_timer");
    auto* timer = dynamic_cast<zt::DescriptorComponent*>(t.made.component.get());
    uint64_t value = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(timer, 0x1000004C, &value), 1);
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(timer, 0x1000004C, nullptr), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__DX860_Timer::parameter_write_func: undefined parameter id '0x1000004c'\n");
}

TEST(DX860TimerFactory, PublishesTheTimerAndItsChildrenWithoutOwnParameters) {
    zt::ComponentFactory* factory = DX860_Timer_ComponentFactoryClass_new();
    const auto* own = factory->lookupTargetInfo("");
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->targetInfo->targetName, "DX860_Timer");
    EXPECT_STREQ(own->targetInfo->componentType, "SystemIP");
    EXPECT_STREQ(own->targetInfo->description, "Vyx Dual-Timer Module(DX860)");
    EXPECT_EQ(own->parameterCount, 0u);
    EXPECT_NE(factory->lookupTargetInfo("clk_div0"), nullptr);
    EXPECT_NE(factory->lookupTargetInfo("counter1"), nullptr);
    EXPECT_EQ(factory->lookupTargetInfo("busslave"), nullptr);
    factory->release();
}

} // namespace
