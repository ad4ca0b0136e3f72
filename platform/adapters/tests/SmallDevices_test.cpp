#include "AdapterTestSupport.h"

#include "platform/adapters/SmallDevices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace adapter_test;
using namespace Tovo4_RD_Halvard_NMS;
using States = std::vector<zt::Signal::State>;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

void waitTicks(uint64_t ticks) { sc_core::wait(sc_core::sc_time::from_value(ticks)); }

// The timer on a 1 kHz clock, one tick per simulator tick.
struct Timer {
    explicit Timer(const zt::Params& params) : made(simulation(), &Tovo2_Timer_ComponentFactoryClass_new, "top.timer", params) {
        clock.out().connect(made.port("clock"));
        made.port("irq_out").connect(irq.port);
        value.connect(made.port("timer_value"));
        enable.connect(made.port("enable"));
        engine = std::make_unique<Engine>(*made.component);
        engine->port.configure(params);
        engine->port.init();
        clock.announce();
        engine->port.interconnect();
    }
    uint32_t get() { return value[proto::ValueState::getValue](); }

    Clock clock{simulation(), 1000};
    Made made;
    std::unique_ptr<Engine> engine;
    SignalLog irq;
    ValueState_93 value;
    Signal_93 enable;
};

TEST(Tovo2Timer, RequestsBeforeTheFirstResetAreReplayedAfterItsClearing) {
    Timer t({{"diagnostics", "4"}, {"timer_interval", "100"}});
    EXPECT_EQ(t.get(), 100u) << "the interval shows between init and the first reset";
    CaptureStdout();
    t.value[proto::ValueState::setValue](5);
    t.enable[proto::Signal::setValue](kSet);
    EXPECT_EQ(t.get(), 5u);
    EXPECT_EQ(GetCapturedStdout(), "");
    CaptureStdout();
    t.engine->port.reset(0);
    EXPECT_EQ(GetCapturedStdout(),
              "timer: Timer value set to 0x5\ntimer: Timer is disabled\ntimer: Setting timer to enable\n");
    std::vector<uint32_t> counts;
    simulation().run([&] {
        waitTicks(2);
        counts.push_back(t.get());
        waitTicks(4);
    });
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts[0], 3u);
    ASSERT_FALSE(t.irq.values.empty()) << "the replayed load was counted down";
    EXPECT_EQ(t.irq.values.back(), kSet);
}

TEST(Tovo2Timer, AfterTheFirstResetValuesGoStraightToTheCounter) {
    Timer t({{"timer_interval", "100"}});
    t.engine->port.reset(0);
    EXPECT_EQ(t.get(), 0u);
    CaptureStdout();
    t.value[proto::ValueState::setValue](0x1F4);
    EXPECT_EQ(GetCapturedStdout(), "") << "diagnostics 0";
}

// The temperature source with its output recorded.
struct Thermometer : Device {
    explicit Thermometer(const zt::Params& params, bool start = true)
        : Device(&Temperature_ComponentFactoryClass_new, params) {
        output[proto::ValueState::setValue].bind(this, [](void* self, uint32_t v) {
            static_cast<Thermometer*>(self)->sent.push_back(v);
        });
        port("temperature").connect(output);
        cluster.connect(port("cluster_powerdown"));
        frequency.connect(port("freq_changed"));
        for (int32_t i = 0; i < 8; ++i) {
            cores.push_back(std::make_unique<Signal_93>());
            cores.back()->connect(element("core_powerdown", i));
        }
        if (start)
            this->start();
    }
    void core(uint32_t i, zt::Signal::State s) { (*cores[i])[proto::Signal::setValue](s); }
    void clusterOn() { cluster[proto::Signal::setValue](kClear); }
    void hz(uint32_t value) { frequency[proto::ValueState::setValue](value); }

    ValueState_93 output, frequency;
    Signal_93 cluster;
    std::vector<std::unique_ptr<Signal_93>> cores;
    std::vector<uint32_t> sent;
};

TEST(Temperature, ValueFollowsFrequencyCoefficientAndCoresOn) {
    struct Case {
        const char* name;
        const char* coefficient;
        uint32_t hz;
        uint32_t coresOn;
        bool clusterOn;
        uint32_t expected;
    } cases[] = {
        {"all four cores at 2.6 GHz", "70", 2600000000u, 4, true, 61},
        {"two of four", "70", 2600000000u, 2, true, 43},
        {"none on", "70", 2600000000u, 0, true, 25},
        {"cluster off", "70", 2600000000u, 4, false, 25},
        {"default coefficient", "0", 2600000000u, 4, true, 25},
        {"below 1 MHz", "150", 999999, 4, true, 25},
        // 4000 * 1100000 wraps modulo 2^32 before the division by 100.
        {"the product wraps", "1100000", 4000000000u, 4, true,
         uint32_t(uint32_t(4000u * 1100000u) / 100u / 50u + 25u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Thermometer t({{"core_coefficient", c.coefficient}});
        if (c.clusterOn)
            t.clusterOn();
        for (uint32_t i = 0; i < c.coresOn; ++i)
            t.core(i, kClear);
        t.hz(c.hz);
        EXPECT_EQ(t.sent.back(), c.expected);
    }
}

TEST(Temperature, CoresBeyondTheCountAndPrintouts) {
    Thermometer t({{"num_cores", "2"}, {"diagnostics", "2"}, {"core_coefficient", "100"}});
    CaptureStdout();
    t.core(5, kClear);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(t.sent.empty());
    CaptureStdout();
    t.clusterOn();
    t.core(1, kClear);
    EXPECT_EQ(GetCapturedStdout(),
              "dut: Cluster ON\ndut: temperature = 25\ndut: core number 1 ON\ndut: temperature = 25\n");
    t.hz(1000000000);
    EXPECT_EQ(t.sent.back(), 25u + 1000u * 100u / 100u * 1u / 2u / 50u);
    // Reset: power-on state again, nothing sent until the next input.
    const size_t before = t.sent.size();
    t.engine.port.reset(0);
    EXPECT_EQ(t.sent.size(), before);
    t.clusterOn();
    EXPECT_EQ(t.sent.back(), 25u);
}

// A count of 0 from the debugger would divide by zero: it is held to the declared 1 to 8.
TEST(Temperature, CoreCountWritesAreHeldToTheRangeAndEarlyInputsAreSafe) {
    Thermometer early({{"core_coefficient", "70"}}, false);
    early.core(3, kClear);
    early.clusterOn();
    EXPECT_EQ(early.sent.back(), 25u) << "before init the cores start powered down";
    Thermometer t({{"core_coefficient", "70"}});
    for (uint64_t written : {uint64_t(0), uint64_t(1000)}) {
        uint64_t value = written;
        ASSERT_EQ(zt::DescriptorComponent::parameterWriteFunc(&t.component(), 0x1000005A, &value), 0);
        t.clusterOn();
        for (uint32_t i = 0; i < 8; ++i)
            t.core(i, kClear);
        t.hz(2600000000u);
        EXPECT_EQ(t.sent.back(), 61u) << "count written as " << written;
    }
}

// The synchronisation block on a test master.
struct SyncBlock : Device {
    explicit SyncBlock(const zt::Params& params = {})
        : Device(&Tovo4_System_Time_Synchronization_Control_ComponentFactoryClass_new, params) {
        master.port.connect(port("devud_s"));
        start();
        messages.clear();
    }
    ~SyncBlock() { master.port.disconnectPeer(port("devud_s")); }
    pv::testing::TestMaster master;
};

TEST(SyncControl, RegistersByWidthAndOffset) {
    struct Case {
        const char* name;
        bool write;
        uint32_t width;
        uint64_t offset;
        uint32_t value;  // written, or expected read
        bool ok;
        std::vector<std::string> messages;
    } cases[] = {
        {"store all 32 bits", true, 4, 0x00C, 0xDEADBEEF, true, {}},
        {"read back", false, 4, 0x00C, 0xDEADBEEF, true, {}},
        {"top byte", false, 1, 0x00F, 0xDE, true, {}},
        {"upper half", false, 2, 0x00E, 0xDEAD, true, {}},
        {"misaligned half", false, 2, 0x00D, 0, false, {}},
        {"64-bit read", false, 8, 0x008, 0, false, {}},
        {"narrow write refused", true, 2, 0x00C, 0x1234, false, {}},
        {"unchanged", false, 4, 0x00C, 0xDEADBEEF, true, {}},
        {"PID0", false, 4, 0xFE0, 0x98, true, {}},
        {"PID3 reads 0 silently", false, 4, 0xFEC, 0, true, {}},
        {"between PID4 and PID0", false, 4, 0xFD4, 0, true, {"0 dut: Read access error: Invalid address 0xfd4\n"}},
        {"identification is not written", true, 4, 0xFF0, 0x77, true,
         {"0 dut: Write access error: Invalid address 0xff0\n"}},
        {"COMPID0 kept", false, 4, 0xFF0, 0x0D, true, {}},
    };
    SyncBlock s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.messages.clear();
        pv::testing::TestMaster::Access access;
        access.width = c.width;
        uint64_t data = c.value;
        pv::Tx_Result result;
        if (c.write) {
            result = s.master.writeRaw(c.offset, &data, access);
        } else {
            data = 0;
            result = s.master.readRaw(c.offset, &data, access);
            if (c.ok) {
                EXPECT_EQ(data, c.value);
            }
        }
        EXPECT_EQ(result == pv::Tx_Result::OK, c.ok);
        EXPECT_EQ(s.messages, c.messages);
    }
    s.engine.port.reset(0);
    EXPECT_EQ(s.master.read<uint32_t>(0x00C), 0u) << "reset clears the storage";
}

TEST(SyncControl, DiagnosticsFourReportsEveryAccessAndTheResetSteps) {
    SyncBlock s({{"diagnostics", "4"}});
    s.master.write<uint32_t>(0x004, 0xAB);
    s.master.read<uint32_t>(0x004);
    s.engine.port.reset(0);
    const std::vector<std::string> expected{
        "1 dut: write of ab to 4\n",
        "1 dut: read from 4\n",
        "1 dut::reset() enter\n",
        "1 dut::reset() about to trigger composition.reset()\n",
        "1 dut::common_reset() enter\n",
        "1 dut::common_reset() leave\n",
        "1 dut::reset() leave\n",
    };
    EXPECT_EQ(s.messages, expected);
}

} // namespace
