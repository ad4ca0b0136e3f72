#include "CounterTestSupport.h"

#include "components/counter/MemoryMappedGenericWatchdog.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace counter_test;
using platform_test::Made;
using platform_test::SignalLog;
using pv::Tx_Result;
using testing::ElementsAre;

constexpr auto kSet = zt::Signal::Set;
constexpr auto kClear = zt::Signal::Clear;
using States = std::vector<zt::Signal::State>;

// A watchdog on the shared counter module, with a master on each frame, logs on both stages and
// its messages.
struct Watchdog {
    Watchdog(SimulationAndClock& s, CounterUnit& counter, const std::string& name, const zt::Params& params)
        : made(s.sim, Tovo4_RD_Halvard_NMS::MemoryMappedGenericWatchdog_ComponentFactoryClass_new, "top:" + name,
               params) {
        counter.module->findPort("cntvalueb").connect(made.port("cntvalueb"));
        control.port.connect(made.port("ctl_devud_s"));
        refresh.port.connect(made.port("ref_devud_s"));
        made.port("WS0").connect(ws0.port);
        made.port("WS1").connect(ws1.port);
        engine = std::make_unique<Engine>(*made.component);
        engine->port.message.bind<&Watchdog::record>(this);
        engine->port.configure(made.params);
        engine->port.init();
        engine->port.reset(0);
    }
    void record(const std::string& text, int32_t level) { messages.push_back(std::to_string(level) + " " + text); }
    uint32_t read(uint64_t offset) { return control.read<uint32_t>(offset); }
    void write(uint64_t offset, uint32_t value) { control.write<uint32_t>(offset, value); }

    Made made;
    std::unique_ptr<Engine> engine;
    pv::testing::TestMaster control;
    pv::testing::TestMaster refresh;
    SignalLog ws0;
    SignalLog ws1;
    std::vector<std::string> messages;
};

struct WatchdogBench : SimulationAndClock {
    WatchdogBench() : counter(*this, {}) {}
    Watchdog& add(const std::string& name, const zt::Params& params = {}) {
        dogs.push_back(std::make_unique<Watchdog>(*this, counter, name, params));
        return *dogs.back();
    }
    void startCountAt(uint64_t count) {
        counter.control.write<uint64_t>(0x008, count);
        counter.writeControl(0x000, 1);
    }
    CounterUnit counter;
    std::vector<std::unique_ptr<Watchdog>> dogs;
};

TEST(MemoryMappedGenericWatchdog, ResetStateAndIdentification) {
    struct Case {
        const char* arch;
        const char* product;
        uint32_t ident;
    } cases[] = {{"0", "0", 0x0000042D}, {"1", "0x12", 0x1201042D}, {"1", "0x1FF", 0xFF01042D}};
    WatchdogBench b;
    for (const Case& c : cases)
        b.add(std::string("wd_") + c.arch + "_" + c.product, {{"arch_version", c.arch}, {"product_id", c.product}});
    b.sim.run([&] {
        for (size_t i = 0; i < b.dogs.size(); ++i) {
            Watchdog& w = *b.dogs[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(w.read(0xFCC), cases[i].ident);
            EXPECT_EQ(w.refresh.read<uint32_t>(0xFCC), cases[i].ident);
            for (uint64_t offset : {0x000, 0x008, 0x010, 0x014})
                EXPECT_EQ(w.read(offset), 0u) << offset;
            EXPECT_EQ(w.read(0xFE0), 0xB1u);
            EXPECT_EQ(w.refresh.read<uint32_t>(0xFE0), 0xB0u);
            EXPECT_EQ(w.refresh.read<uint32_t>(0x000), 0u);
            EXPECT_EQ(w.ws0.values, States{kClear});
            EXPECT_EQ(w.ws1.values, States{kClear});
        }
    });
}

TEST(MemoryMappedGenericWatchdog, BothStagesWithoutRefreshAndARefreshClearingThem) {
    WatchdogBench b;
    Watchdog& w = b.add("wd");
    b.sim.run([&] {
        b.startCountAt(1000);
        w.write(0x008, 100);
        w.write(0x000, 1);
        EXPECT_EQ(w.read(0x010), 1100u);
        waitTicks(99);
        EXPECT_EQ(w.read(0x000), 1u);
        waitTicks(1);
        EXPECT_EQ(w.read(0x000), 3u);
        EXPECT_EQ(w.ws0.values.back(), kSet);
        EXPECT_EQ(w.read(0x010), 1200u);
        waitTicks(100);
        EXPECT_EQ(w.read(0x000), 7u);
        EXPECT_EQ(w.ws1.values.back(), kSet);
        // Refreshed, both stages clear and the next timeout is one offset away.
        w.refresh.write<uint32_t>(0x000, 0xABCD);
        EXPECT_EQ(w.read(0x000), 1u);
        EXPECT_EQ(w.ws0.values.back(), kClear);
        EXPECT_EQ(w.ws1.values.back(), kClear);
        EXPECT_EQ(w.read(0x010), 1300u);
        waitTicks(50);
        w.refresh.write<uint32_t>(0x000, 0);
        EXPECT_EQ(w.read(0x010), 1350u);
        waitTicks(99);
        EXPECT_EQ(w.read(0x000), 1u);
        // A disable clears the stages; the request left at the counter then finds it disabled.
        w.write(0x000, 0);
        waitTicks(300);
        EXPECT_EQ(w.read(0x000), 0u);
        EXPECT_EQ(w.ws0.values.back(), kClear);
    });
}

TEST(MemoryMappedGenericWatchdog, ACompareValueAlreadyPassedRaisesTheFirstStageInTheWrite) {
    WatchdogBench b;
    Watchdog& w = b.add("wd");
    b.sim.run([&] {
        b.startCountAt(500);
        w.write(0x008, 1000);
        w.write(0x000, 1);
        w.write(0x010, 100);
        EXPECT_EQ(w.read(0x000), 3u);
        EXPECT_EQ(w.ws0.values.back(), kSet);
        // With offset 0 a refresh asks for the current count: both stages within the refresh.
        w.write(0x008, 0);
        EXPECT_EQ(w.read(0x000), 7u);
        EXPECT_EQ(w.ws1.values.back(), kSet);
    });
}

TEST(MemoryMappedGenericWatchdog, AccessSizesAndAddresses) {
    WatchdogBench b;
    Watchdog& v0 = b.add("wd");
    Watchdog& v1 = b.add("wd_arch1", {{"arch_version", "1"}});
    b.sim.run([&] {
        EXPECT_EQ(v0.control.write<uint16_t>(0x000, 1), Tx_Result::SLVERR);
        EXPECT_EQ(v0.refresh.write<uint16_t>(0x000, 1), Tx_Result::SLVERR);
        EXPECT_EQ(v0.control.write<uint32_t>(0x002, 1), Tx_Result::SLVERR);
        EXPECT_EQ(v0.refresh.write<uint64_t>(0x000, 1), Tx_Result::SLVERR);
        EXPECT_EQ(v0.read(0x000), 0u);
        EXPECT_EQ(v0.control.write<uint64_t>(0x010, 0x200000005), Tx_Result::OK);
        EXPECT_EQ(v0.read(0x010), 5u);
        EXPECT_EQ(v0.read(0x014), 2u);
        // An 8-byte read of the compare value returns both words.
        EXPECT_EQ(v0.control.read<uint64_t>(0x010), 0x200000005u);
        EXPECT_EQ(v0.control.read<uint64_t>(0x008), 0u);
        EXPECT_EQ(v0.control.read<uint8_t>(0x011), 0u);
        EXPECT_EQ(v0.control.read<uint8_t>(0x010), 5u);
        Tx_Result status = Tx_Result::SLVERR;
        EXPECT_EQ(v0.control.read<uint32_t>(0x004, &status), 0u);
        EXPECT_EQ(status, Tx_Result::OK);
        EXPECT_EQ(v0.control.write<uint32_t>(0x00C, 1), Tx_Result::OK);
        EXPECT_EQ(v0.read(0x00C), 0u);
        EXPECT_EQ(v0.refresh.write<uint32_t>(0x004, 1), Tx_Result::OK);
        EXPECT_EQ(v0.refresh.read<uint32_t>(0x008), 0u);
        v1.write(0x00C, 0x10001);
        EXPECT_EQ(v1.read(0x00C), 1u);
        EXPECT_EQ(v1.read(0x010), 0u);
        EXPECT_EQ(v1.read(0x014), 1u);
    });
    EXPECT_THAT(v0.messages, ElementsAre("0 wd: Control Frame access(read) error: Invalid address 0x4\n",
                                         "0 wd : Address 0xc is reserved in architecture version 0\n",
                                         "0 wd : Address 0xc is reserved in architecture version 0\n",
                                         "0 wd: Refresh Frame access(write) error: invalid address 0x4\n",
                                         "0 wd: Refresh Frame access(read) error: Invalid address 0x8\n"));
    EXPECT_TRUE(v1.messages.empty());
}

TEST(MemoryMappedGenericWatchdog, NonSecureAccessesOnlyReachANonSecureWatchdog) {
    WatchdogBench b;
    Watchdog& secure = b.add("wd");
    Watchdog& open = b.add("wd_ns", {{"NONSECURE", "true"}});
    pv::testing::TestMasterAccess ns;
    ns.attributes.attributes = pv::TransactionAttributes::kNonSecure;
    b.sim.run([&] {
        for (Watchdog* w : {&secure, &open}) {
            w->write(0x008, 0x55);
            EXPECT_EQ(w->control.write<uint32_t>(0x000, 1, ns), Tx_Result::OK);
        }
        EXPECT_EQ(secure.read(0x000), 0u);
        EXPECT_EQ(secure.control.read<uint32_t>(0x008, nullptr, ns), 0u);
        EXPECT_EQ(open.read(0x000), 1u);
        EXPECT_EQ(open.control.read<uint32_t>(0x008, nullptr, ns), 0x55u);
    });
}

TEST(MemoryMappedGenericWatchdog, DiagnosticsReportAccessesAndNotifications) {
    WatchdogBench b;
    Watchdog& w = b.add("wd", {{"diagnostics", "1"}});
    b.sim.run([&] {
        w.write(0x008, 0);
        w.refresh.write<uint16_t>(0x000, 1);
        w.write(0x000, 1);
    });
    EXPECT_THAT(w.messages,
                ElementsAre("1 wd: device is configured Secure",
                            "0 wd: Control Frame write at offset 0x8, width=2, data=0x0\n",
                            // A refresh asks the counter even while disabled; the answer is ignored.
                            "0 wd: CounterInterface::signalUpdate() invoked: watchdog is disabled\n",
                            "0 wd: Refresh Frame write at offset 0x0, width=1, data=0x1\n", "0 ==> generating Abort",
                            "0 wd: Control Frame write at offset 0x0, width=2, data=0x1\n",
                            "0 wd: CounterInterface::signalUpdate() invoked: watchdog is enabled\n",
                            "0 wd: CounterInterface::signalUpdate() invoked: watchdog is enabled\n"));
}

TEST(MemoryMappedGenericWatchdog, ResetInClearsEverything) {
    WatchdogBench b;
    Watchdog& w = b.add("wd");
    b.sim.run([&] {
        b.startCountAt(10);
        w.write(0x008, 0);
        w.write(0x000, 1);
        EXPECT_EQ(w.read(0x000), 7u);
        zt::Signal reset;
        reset.connect(w.made.port("reset_in"));
        reset.setValue(kClear);
        EXPECT_EQ(w.read(0x000), 7u);
        reset.setValue(kSet);
        EXPECT_EQ(w.read(0x000), 0u);
        EXPECT_EQ(w.read(0x010), 0u);
        EXPECT_EQ(w.ws0.values.back(), kClear);
        EXPECT_EQ(w.ws1.values.back(), kClear);
    });
}

} // namespace
