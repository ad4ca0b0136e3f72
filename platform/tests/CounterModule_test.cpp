#include "platform/CounterModule.h"
#include "PlatformTestSupport.h"

#include "framework/debug/Dovi.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;

void waitTicks(uint64_t ticks) { sc_core::wait(sc_core::sc_time::from_value(ticks)); }

// One counter with its interrupt edges recorded with their times.
struct Counter {
    Counter(Simulation& sim, Clock& clock, const std::string& name)
        : made(sim, &CounterModule_ComponentFactoryClass_new, name, {}),
          module(dynamic_cast<Component__CounterModule&>(*made.component)) {
        clock.out().connect(made.port("clk_in"));
        intr.setValue.bind<&Counter::edge>(this);
        made.port("intr_out").connect(intr);
    }
    void edge(zt::Signal::State state) { edges.push_back({now(), state}); }
    std::vector<uint64_t> raisedAt() const {
        std::vector<uint64_t> times;
        for (const auto& [time, state] : edges)
            if (state == zt::Signal::Set)
                times.push_back(time);
        return times;
    }

    Made made;
    Component__CounterModule& module;
    zt::Signal intr;
    std::vector<std::pair<uint64_t, zt::Signal::State>> edges;
};

// Counters on a 1 kHz clock, one tick per simulator tick; one simulation per process, so a
// table of cases runs side by side.
struct Fixture {
    Counter& add(const std::string& name) {
        counters.push_back(std::make_unique<Counter>(sim, clock, name));
        return *counters.back();
    }
    // The engine's life cycle up to the first reset, for every counter.
    void start() {
        std::vector<std::unique_ptr<Clock>> none;
        clock.announce();
        for (auto& c : counters)
            c->made.start(none);
    }

    Simulation sim;
    Clock clock{sim, 1000};
    std::vector<std::unique_ptr<Counter>> counters;
};

TEST(CounterModule, OnlyALoadWaitsForTheFirstReset) {
    Fixture f;
    Counter& c = f.add("top:counter");
    c.module.setLoad(100);
    c.module.setEnable(1);
    c.module.oneShot = 1;
    f.sim.run([&] {
        waitTicks(200);
        EXPECT_TRUE(c.raisedAt().empty()) << "no clock yet";
        f.start(); // the reset values, then the queued load
        EXPECT_EQ(c.module.load, 100u);
        EXPECT_EQ(c.module.enabled, 0) << "an enable is not queued";
        EXPECT_EQ(c.module.oneShot, 0) << "a mode field is reset, not queued";
        EXPECT_EQ(c.module.currentValue(), 100u);
        waitTicks(150);
        EXPECT_TRUE(c.raisedAt().empty()) << "the enable from before the reset is gone";
        c.module.oneShot = 1;
        c.module.setEnable(1);
        waitTicks(150);
        c.made.engine->port.reset(0); // nothing is replayed a second time
        EXPECT_EQ(c.module.load, 0u);
        waitTicks(300);
    });
    EXPECT_EQ(c.raisedAt(), (std::vector<uint64_t>{450}));
}

// A control write acts at once, before the first reset too; the reset then stops that count.
TEST(CounterModule, ControlWriteActsAtOnceAndResetStopsTheCount) {
    Fixture f;
    Counter& c = f.add("top:counter");
    f.clock.announce();
    f.sim.run([&] {
        c.module.setLoad(5);
        c.module.setControl(0xE0); // enabled, periodic, interrupt enabled
        EXPECT_EQ(c.module.control(), 0xE0u);
        waitTicks(12);
        EXPECT_EQ(c.raisedAt(), (std::vector<uint64_t>{5, 10}));
        std::vector<std::unique_ptr<Clock>> none;
        c.made.start(none);
        EXPECT_EQ(c.module.control(), 0x20u);
        EXPECT_EQ(c.module.currentValue(), 5u) << "the replayed load, disabled";
        waitTicks(100);
    });
    EXPECT_EQ(c.raisedAt(), (std::vector<uint64_t>{5, 10})) << "nothing expires after the reset";
    ASSERT_FALSE(c.edges.empty());
    EXPECT_EQ(c.edges.back().second, zt::Signal::Clear);
}

TEST(CounterModule, ControlWordFieldsAndPrescale) {
    struct Case {
        uint32_t written;
        uint32_t readBack;
        uint32_t shift;
    } cases[] = {
        {0x00, 0x00, 0}, {0x04, 0x04, 4}, {0x08, 0x08, 8}, {0x0C, 0x0C, 8}, // prescale 3 divides like 2
        {0xFF, 0xEF, 8}, {0xFFFFFF17, 0x07, 4},                              // bit 4 and 31:8 read 0
    };
    Fixture f;
    Counter& c = f.add("top:counter");
    f.start();
    for (const Case& k : cases) {
        c.module.setControl(k.written);
        EXPECT_EQ(c.module.control(), k.readBack) << std::hex << k.written;
        EXPECT_EQ(c.module.prescaleShift, k.shift) << std::hex << k.written;
    }
}

TEST(CounterModule, CountsInOneShotPeriodicAndFreeRunningModesWithPrescaling) {
    constexpr uint64_t k16 = 0xFFFF00;                // 0xFFFF units of 256 ticks
    constexpr uint64_t k32 = 256 * 0xFFFFFFFFull;     // 0xFFFFFFFF units of 256 ticks
    struct Case {
        const char* mode;
        int32_t periodic;
        uint8_t oneShot;
        int32_t size32;
        uint32_t shift;
        uint32_t load;
        std::vector<uint64_t> raised;
    } cases[] = {
        {"one-shot /16", 0, 1, 0, 4, 10, {160}},
        {"periodic", 1, 0, 0, 0, 5, {5, 10, 15, 20}},
        {"free-running 16-bit /256", 0, 0, 0, 8, 2, {512, 512 + k16, 512 + 2 * k16}},
        {"free-running 32-bit /256", 0, 0, 1, 8, 1, {256, 256 + k32}},
    };
    const uint64_t span = 256 + k32 + 10;
    Fixture f;
    for (const Case& c : cases)
        f.add(std::string("top:") + c.mode);
    f.start();
    std::vector<uint64_t> valueAtStart;
    f.sim.run([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            Component__CounterModule& m = f.counters[i]->module;
            m.periodic = cases[i].periodic;
            m.oneShot = cases[i].oneShot;
            m.size32 = cases[i].size32;
            m.prescaleShift = cases[i].shift;
            m.setLoad(cases[i].load);
            m.setEnable(1);
            valueAtStart.push_back(m.currentValue());
        }
        waitTicks(21);
        f.counters[1]->module.setEnable(0); // the periodic counter would never stop
        waitTicks(span - 21);
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::vector<uint64_t> raised = f.counters[i]->raisedAt();
        raised.resize(std::min(raised.size(), cases[i].raised.size()));
        EXPECT_EQ(raised, cases[i].raised) << cases[i].mode;
        EXPECT_EQ(valueAtStart[i], cases[i].load) << cases[i].mode;
        EXPECT_EQ(f.counters[i]->module.interruptPending, 1) << cases[i].mode;
    }
    EXPECT_EQ(f.counters[0]->raisedAt().size(), 1u) << "one-shot stops";
}

TEST(CounterModule, CurrentValueCountsDownInPrescaledUnits) {
    Fixture f;
    Counter& c = f.add("top:counter");
    f.start();
    std::vector<uint64_t> values;
    f.sim.run([&] {
        c.module.prescaleShift = 4;
        c.module.oneShot = 1;
        c.module.setLoad(10);
        c.module.setEnable(1);
        values.push_back(c.module.currentValue());
        waitTicks(48);
        values.push_back(c.module.currentValue());
        c.module.setEnable(0); // cancels, and the whole load counts again
        values.push_back(c.module.currentValue());
        waitTicks(500);
    });
    EXPECT_EQ(values, (std::vector<uint64_t>{10, 7, 10}));
    EXPECT_TRUE(c.raisedAt().empty());
}

TEST(CounterModule, InterruptFollowsEnableAndClear) {
    Fixture f;
    Counter& masked = f.add("top:masked");
    Counter& c = f.add("top:counter");
    f.start();
    f.sim.run([&] {
        for (Counter* k : {&masked, &c}) {
            k->module.oneShot = 1;
            k->module.setLoad(3);
        }
        masked.module.interruptEnabled = 0;
        masked.module.setEnable(1);
        c.module.setEnable(1);
        waitTicks(10);
    });
    EXPECT_TRUE(masked.raisedAt().empty());
    EXPECT_EQ(masked.module.interruptPending, 1);
    EXPECT_EQ(c.raisedAt(), (std::vector<uint64_t>{3}));

    const size_t before = c.edges.size();
    c.module.clearInterrupt();
    c.module.clearInterrupt(); // sent even with nothing pending
    EXPECT_EQ(c.module.interruptPending, 0);
    ASSERT_EQ(c.edges.size(), before + 2);
    EXPECT_EQ(c.edges.back().second, zt::Signal::Clear);
}

TEST(CounterModuleFactory, PublishesAHiddenComponentWithoutParameters) {
    zt::ComponentFactory* factory = CounterModule_ComponentFactoryClass_new();
    ASSERT_EQ(factory->getNumberOfTargetInfos(), 1u);
    const auto* own = factory->getTargetInfo(0);
    EXPECT_STREQ(own->targetInfo->targetName, "CounterModule");
    EXPECT_STREQ(own->targetInfo->componentType, "Other");
    EXPECT_STREQ(own->targetInfo->description, "Internal component used by DX860 Timer module");
    EXPECT_EQ(own->parameterCount, 0u);
    factory->release();
}

} // namespace
