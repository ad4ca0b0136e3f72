#include "CounterTestSupport.h"

#include "framework/component/BaseCheckpoint.h"
#include "framework/component/CheckpointInterface.h"
#include "framework/component/EngineCheckpoint.h"
#include "framework/component/tests/CheckpointTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <iterator>

#include <sysc/kernel/sc_simcontext.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace counter_test;
using pv::Tx_Result;

std::string readText(const std::string& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeText(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

// Removes one scalar member from a JSON text, with the comma that separated it.
bool dropMember(std::string& text, const std::string& name) {
    const size_t at = text.find("\"" + name + "\"");
    if (at == std::string::npos)
        return false;
    const size_t end = text.find_first_of(",}", at);
    if (text[end] == ',') {
        text.erase(at, end + 1 - at);
        return true;
    }
    const size_t comma = text.rfind(',', at);
    text.erase(comma, end - comma);
    return true;
}

TEST(MemoryMappedCounterModule, ResetStateAndAStoppedCountThatStays) {
    CounterBench b;
    b.sim.run([&] {
        EXPECT_EQ(b.readControl(0x000), 0u);
        EXPECT_EQ(b.readControl(0x004), 0u);
        EXPECT_EQ(b.readControl(0x020), 100000000u);
        EXPECT_EQ(b.readControl(0x01C), 0u);
        waitTicks(50);
        EXPECT_EQ(b.count(), 0u);
    });
}

TEST(MemoryMappedCounterModule, StartsOutOfResetWhenAsked) {
    CounterBench b({{"non_arch_start_at_default", "true"}});
    b.sim.run([&] {
        EXPECT_EQ(b.readControl(0x000), 0x101u);
        EXPECT_EQ(b.readControl(0x004), 0x100u);
        waitTicks(7);
        EXPECT_EQ(b.count(), 7u);
        EXPECT_EQ(b.read.read<uint64_t>(0x000), 7u);
    });
}

TEST(MemoryMappedCounterModule, AStoredCountWrapsThroughZero) {
    CounterBench b;
    b.sim.run([&] {
        b.writeControl(0x008, 0xFFFFFFF0);
        b.writeControl(0x00C, 0xFFFFFFFF);
        b.writeControl(0x000, 1);
        waitTicks(15);
        EXPECT_EQ(b.count(), 0u);
        waitTicks(5);
        EXPECT_EQ(b.count(), 5u);
    });
}

TEST(MemoryMappedCounterModule, WritesWhileEnabledChangeNothingAndTraceTheirReason) {
    CounterBench b({{"has_counter_scaling", "true"}});
    Reasons reasons(b.module->unknownBehaviourTrace());
    b.sim.run([&] {
        b.writeControl(0x010, 0x00800000);
        b.writeControl(0x000, 1);
        waitTicks(3);
        EXPECT_EQ(b.control.write<uint32_t>(0x008, 0x1234), Tx_Result::OK);
        EXPECT_EQ(b.control.write<uint32_t>(0x00C, 0x1234), Tx_Result::OK);
        EXPECT_EQ(b.control.write<uint32_t>(0x010, 0x02000000), Tx_Result::OK);
        EXPECT_EQ(b.control.write<uint64_t>(0x008, 0x55), Tx_Result::OK);
        EXPECT_EQ(b.count(), 3u);
        EXPECT_EQ(b.readControl(0x010), 0x00800000u);
        b.writeControl(0x000, 5);
    });
    EXPECT_EQ(reasons.seen, (std::vector<std::string>{"a write to CNTCV_LO when counter is enabled",
                                                      "a write to CNTCV_LO when counter is enabled",
                                                      "a write to CNTSCR when counter is enabled",
                                                      "a write to CNTCV when counter is enabled",
                                                      "changing CNTCR.SCEN while CNTCR.EN is set"}));
}

TEST(MemoryMappedCounterModule, ScalingOnlyWhereImplemented) {
    struct Case {
        const char* scaling;
        uint32_t control;
        uint64_t after10;
    } cases[] = {{"true", 0x5, 20}, {"false", 0x1, 10}};
    SimulationAndClock s;
    std::vector<std::unique_ptr<CounterUnit>> units;
    for (const Case& c : cases)
        units.push_back(std::make_unique<CounterUnit>(s, zt::Params{{"has_counter_scaling", c.scaling}},
                                                      std::string("top:counter_") + c.scaling));
    s.sim.run([&] {
        for (auto& u : units) {
            u->writeControl(0x010, 0x02000000);
            u->writeControl(0x000, 5);
        }
        waitTicks(10);
        for (size_t i = 0; i < units.size(); ++i) {
            SCOPED_TRACE(cases[i].scaling);
            EXPECT_EQ(units[i]->readControl(0x000), cases[i].control);
            EXPECT_EQ(units[i]->count(), cases[i].after10);
        }
    });
}

TEST(MemoryMappedCounterModule, CounterInterfaceRules) {
    CounterBench b;
    FakeClient& client = b.client();
    FakeClient& other = b.client();
    b.sim.run([&] {
        b.writeControl(0x000, 1);
        EXPECT_EQ(client.enables, std::vector<bool>{true});
        // A target already reached is answered inside the request, to every client.
        waitTicks(10);
        client.request(4);
        EXPECT_EQ(client.signalled, std::vector<uint64_t>{10});
        EXPECT_EQ(other.signalled, std::vector<uint64_t>{10});
        // Two requests for one target give one notification, when the count gets there.
        client.request(20);
        other.request(20);
        waitTicks(9);
        EXPECT_EQ(client.signalled.size(), 1u);
        waitTicks(1);
        EXPECT_EQ(client.signalled, (std::vector<uint64_t>{10, 20}));
        // Disabled, a pending target sends nothing; enabling again re-arms it from the stored count.
        client.request(30);
        waitTicks(2);
        b.writeControl(0x000, 0);
        waitTicks(20);
        EXPECT_EQ(client.signalled.size(), 2u);
        EXPECT_EQ(b.count(), 22u);
        // A reset keeps the request; it then counts from 0.
        b.engine->port.reset(0);
        b.writeControl(0x000, 1);
        waitTicks(29);
        EXPECT_EQ(client.signalled.size(), 2u);
        waitTicks(1);
        EXPECT_EQ(client.signalled, (std::vector<uint64_t>{10, 20, 30}));
        EXPECT_EQ(client.enables, (std::vector<bool>{true, false, false, true}));
    });
}

TEST(MemoryMappedCounterModule, RequestsMadeDuringANotificationAreServedAfterIt) {
    CounterBench b({{"non_arch_start_at_default", "true"}});
    FakeClient& client = b.client();
    std::vector<uint64_t> nested;
    client.onSignal = [&] {
        // One count for the whole notification, however often it is read.
        nested.push_back(client.count());
        if (client.signalled.size() < 3)
            client.request(client.signalled.back() + 5);
    };
    b.sim.run([&] {
        client.request(5);
        waitTicks(30);
    });
    EXPECT_EQ(client.signalled, (std::vector<uint64_t>{5, 10, 15}));
    EXPECT_EQ(nested, client.signalled);
}

TEST(MemoryMappedCounterModule, EventRequestsHaveTheirOwnQueue) {
    CounterBench b({{"non_arch_start_at_default", "true"}});
    FakeClient& client = b.client();
    b.sim.run([&] {
        client.requestEvent(3);
        client.request(6);
        waitTicks(3);
        EXPECT_EQ(client.events, 1);
        EXPECT_TRUE(client.signalled.empty());
        waitTicks(3);
        EXPECT_EQ(client.signalled, std::vector<uint64_t>{6});
        EXPECT_EQ(client.events, 1);
    });
}

// Below 1.0 the timer comes early; the notification still comes, each target once, and the
// count the client sees has reached it.
TEST(MemoryMappedCounterModule, AScaleBelowOneNeverLosesANotification) {
    CounterBench b({{"has_counter_scaling", "true"}});
    FakeClient& client = b.client();
    b.sim.run([&] {
        b.writeControl(0x010, 0x00800000);
        b.writeControl(0x000, 5);
        client.request(10);
        client.request(11);
        client.request(40);
        waitTicks(100);
    });
    EXPECT_EQ(client.signalled, (std::vector<uint64_t>{10, 11, 40}));
}

TEST(MemoryMappedCounterModule, FrameAccessRules) {
    CounterBench b({{"cntpidr0123_C", "0x11223344"}, {"cntcidr0123_R", "0xA0B0C0D0"}});
    CounterUnit wi(b, {{"readonly_is_WI", "true"}}, "top:counter_wi");
    struct Case {
        const char* what;
        bool readFrame;
        bool write;
        uint64_t offset;
        uint32_t width;
        Tx_Result status;
        uint64_t value;
    } cases[] = {
        {"8-byte count, control", false, false, 0x008, 8, Tx_Result::OK, 0x0000000700000012},
        {"8-byte count, read frame", true, false, 0x000, 8, Tx_Result::OK, 0x0000000700000012},
        {"count bits 31:16", false, false, 0x00A, 2, Tx_Result::OK, 0x0000},
        {"misaligned control read", false, false, 0x002, 4, Tx_Result::SLVERR, 0},
        {"read frame ignores alignment", true, false, 0x002, 4, Tx_Result::OK, 0x00000012},
        {"high half, read frame", true, false, 0x004, 4, Tx_Result::OK, 7},
        {"wider than 8 bytes", false, false, 0x000, 16, Tx_Result::SLVERR, 0},
        {"wider than 8 bytes, read frame", true, false, 0x000, 16, Tx_Result::SLVERR, 0},
        {"PIDR0", false, false, 0xFE0, 4, Tx_Result::OK, 0x11},
        {"PIDR3", false, false, 0xFEC, 4, Tx_Result::OK, 0x44},
        {"read-frame PIDR0 has its own", true, false, 0xFE0, 4, Tx_Result::OK, 0},
        {"read-frame CIDR1", true, false, 0xFF4, 4, Tx_Result::OK, 0xB0},
        {"unknown offset", false, false, 0x100, 4, Tx_Result::OK, 0},
        {"8-byte write at 0x010", false, true, 0x010, 8, Tx_Result::SLVERR, 0},
        {"2-byte write", false, true, 0x000, 2, Tx_Result::SLVERR, 0},
        {"wide write", false, true, 0x000, 16, Tx_Result::SLVERR, 0},
        {"write to unknown offset", false, true, 0x100, 4, Tx_Result::OK, 0},
        {"read-frame write", true, true, 0x000, 4, Tx_Result::SLVERR, 0},
    };
    b.sim.run([&] {
        b.control.write<uint64_t>(0x008, 0x0000000700000012);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            pv::testing::TestMaster& m = c.readFrame ? b.read : b.control;
            uint8_t data[16] = {};
            pv::testing::TestMasterAccess a;
            a.width = c.width;
            const Tx_Result status = c.write ? m.writeRaw(c.offset, data, a) : m.readRaw(c.offset, data, a);
            EXPECT_EQ(status, c.status);
            uint64_t value = 0;
            std::memcpy(&value, data, std::min<uint32_t>(c.width, 8));
            if (!c.write) {
                EXPECT_EQ(value, c.value);
            }
        }
        EXPECT_EQ(b.count(), 0x0000000700000012u);
        EXPECT_EQ(wi.read.write<uint32_t>(0x000, 1), Tx_Result::OK);
    });
}

// The reset of "$control" and a Set at counter_reset are one reset; it keeps CNTSCR.
TEST(MemoryMappedCounterModule, ResetKeepsTheScaleRegister) {
    CounterBench b({{"has_counter_scaling", "true"}});
    zt::Signal counterReset;
    counterReset.connect(b.module->findPort("counter_reset"));
    b.sim.run([&] {
        b.writeControl(0x010, 0x03000000);
        b.writeControl(0x020, 24000000);
        b.writeControl(0x000, 0x105);
        waitTicks(4);
        counterReset.setValue(zt::Signal::Clear);
        EXPECT_EQ(b.count(), 12u);
        counterReset.setValue(zt::Signal::Set);
        EXPECT_EQ(b.readControl(0x000), 0u);
        EXPECT_EQ(b.readControl(0x004), 0u);
        EXPECT_EQ(b.count(), 0u);
        EXPECT_EQ(b.readControl(0x010), 0x03000000u);
        EXPECT_EQ(b.readControl(0x020), 100000000u);
        b.writeControl(0x020, 5);
        b.engine->port.reset(0);
        EXPECT_EQ(b.readControl(0x020), 100000000u);
    });
}

// In host time the count moves while simulated time stands still.
TEST(MemoryMappedCounterModule, RealTimeCountsInHostTime) {
    CounterBench b({{"use_real_time", "true"}, {"base_frequency", "1000"}});
    b.sim.run([&] {
        b.writeControl(0x000, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const uint64_t count = b.count();
        EXPECT_GE(count, 20u);
        EXPECT_LT(count, 5000u);
    });
}

// The debug view reads like the bus and refuses what the bus ignores.
TEST(MemoryMappedCounterModule, DebugRegisters) {
    CounterBench b;
    qz::DoviInterface& dovi = b.module->dovi();
    auto idOf = [&](const std::string& group, const std::string& name) {
        for (const auto& entry : dovi.registerMap())
            if (entry.groupName == group && entry.name == name)
                return entry.id;
        ADD_FAILURE() << group << "." << name;
        return uint32_t(0);
    };
    b.sim.run([&] {
        uint64_t value = 0x40;
        EXPECT_EQ(dovi.RegisterWrite(idOf("CNTControlBase", "CNTCV_LO"), &value, true), vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(dovi.RegisterRead(idOf("CNTReadBase", "CNTCV_LO"), &value, true), vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(value, 0x40u);
        value = 1;
        EXPECT_EQ(dovi.RegisterWrite(idOf("CNTControlBase", "CNTCR"), &value, true), vuruvi::DOVI_STATUS_OK);
        value = 7;
        EXPECT_EQ(dovi.RegisterWrite(idOf("CNTControlBase", "CNTCV_HI"), &value, true),
                  vuruvi::DOVI_STATUS_GeneralError);
        EXPECT_EQ(dovi.RegisterWrite(idOf("CNTReadBase", "CNTCV_HI"), &value, true),
                  vuruvi::DOVI_STATUS_PermissionDenied);
        EXPECT_EQ(dovi.RegisterRead(idOf("CNTControlBase", "CounterID4"), &value, true), vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(dovi.RegisterRead(idOf("CNTControlBase", "CNTCV_HI"), &value, true), vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(value, 0u);
    });
}

// A scaled counter restores scaled, with its requests; a checkpoint without the scale restores 1.0.
TEST(MemoryMappedCounterModule, CheckpointRoundTripKeepsRequestsAndScale) {
    cptest::TempDir dir;
    CounterBench b({{"has_counter_scaling", "true"}});
    FakeClient& client = b.client();
    cp::CheckpointInterface* checkpoint = static_cast<cp::CheckpointInterface*>(
        b.module->dovi().interfaceRegistry().ObtainInterface("CheckpointInterface0", 0, nullptr));
    ASSERT_NE(checkpoint, nullptr);
    const std::string file = dir.path() + "/top.counter-root";
    b.sim.run([&] {
        b.writeControl(0x010, 0x02000000);
        b.writeControl(0x000, 5);
        client.request(30);
        waitTicks(10);
        viz::VIZStreamInterface save(dir.path(), "top.counter");
        ASSERT_TRUE(checkpoint->save(&save));
        b.writeControl(0x000, 0);
        b.writeControl(0x010, 0x01000000);
        b.writeControl(0x008, 0);
        viz::VIZStreamInterface restore(dir.path(), "top.counter");
        ASSERT_TRUE(checkpoint->restore(&restore));
        EXPECT_EQ(b.readControl(0x000), 5u);
        EXPECT_EQ(b.count(), 20u);
        waitTicks(5);
        EXPECT_EQ(b.count(), 30u);
        // The signal timer counts ticks, so at scale 2 the notification comes late.
        waitTicks(15);
        ASSERT_EQ(client.signalled.size(), 1u);
        EXPECT_GE(client.signalled[0], 30u);

        std::string text = readText(file);
        ASSERT_TRUE(dropMember(text, "cntscr"));
        ASSERT_TRUE(dropMember(text, "scale"));
        writeText(file, text);
        viz::VIZStreamInterface older(dir.path(), "top.counter");
        ASSERT_TRUE(checkpoint->restore(&older));
        const uint64_t from = b.count();
        waitTicks(10);
        EXPECT_EQ(b.count() - from, 10u);
    });
}

TEST(MemoryMappedCounterModule, NothingRunsPerCount) {
    CounterBench b({{"non_arch_start_at_default", "true"}});
    b.sim.run([&] {
        waitTicks(1);
        const uint64_t before = sc_core::sc_delta_count();
        waitTicks(5000);
        EXPECT_EQ(b.count(), 5001u);
        EXPECT_LE(sc_core::sc_delta_count() - before, 4u);
    });
}

} // namespace
