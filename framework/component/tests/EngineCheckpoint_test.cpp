#include "framework/component/EngineCheckpoint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/component/tests/CheckpointTestSupport.h"
#include "framework/component/tests/FakeScheduler.h"
#include "framework/component/tests/JSONTestSupport.h"

namespace {

using cp::StreamInterface;
using viz::VIZStreamInterface;
namespace sched = zt::v1_scheduler;

TEST(VIZStreamInterfaceTest, AStreamIsTheFileNamedAfterThePrefixAndTheName) {
    cptest::TempDir dir;
    VIZStreamInterface streams(dir.path(), "top.uart0");
    const int32_t h = streams.open("state", StreamInterface::kWrite);
    ASSERT_GE(h, 0);
    EXPECT_EQ(streams.write(h, "abc", 3), 3);
    streams.close(h);
    EXPECT_EQ(dir.read("top.uart0-state"), "abc");

    // Write mode starts from empty; append mode adds at the end whatever the position says.
    const int32_t again = streams.open("state", StreamInterface::kWrite);
    EXPECT_EQ(streams.write(again, "xy", 2), 2);
    streams.close(again);
    const int32_t tail = streams.open("state", StreamInterface::kAppend);
    EXPECT_EQ(streams.write(tail, "z", 1), 1);
    streams.close(tail);
    EXPECT_EQ(dir.read("top.uart0-state"), "xyz");
}

TEST(VIZStreamInterfaceTest, NamesThatAreNotPlainAreRefusedBeforeAnyFileIsTouched) {
    cptest::TempDir dir;
    VIZStreamInterface streams(dir.path(), "top");
    const char* refused[] = {"State", "a/b", "../escape", "..", "a..b", "", "with blank", "tab\t", "x-y", nullptr};
    for (const char* name : refused) {
        SCOPED_TRACE(name ? name : "(null)");
        EXPECT_EQ(streams.open(name, StreamInterface::kWrite), -1);
    }
    EXPECT_TRUE(dir.names().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/../escape"));
    for (const char* name : {"state", "mem.0", "regs_1", "."}) {
        SCOPED_TRACE(name);
        EXPECT_GE(streams.open(name, StreamInterface::kWrite), 0);
    }
    EXPECT_EQ(streams.open("state", 3), -1);
}

TEST(VIZStreamInterfaceTest, HandlesAreDistinctAndNeverReused) {
    cptest::TempDir dir;
    dir.write("top-data", "0123");
    VIZStreamInterface streams(dir.path(), "top");
    const int32_t a = streams.open("data", StreamInterface::kRead);
    const int32_t b = streams.open("data", StreamInterface::kRead);
    EXPECT_NE(a, b);
    streams.close(a);
    streams.close(a);
    EXPECT_EQ(streams.read(a, nullptr, 1), -1);
    EXPECT_GT(streams.open("data", StreamInterface::kRead), b);

    char buffer[8];
    EXPECT_EQ(streams.read(b, buffer, sizeof buffer), 4);
    EXPECT_EQ(streams.read(b, buffer, sizeof buffer), 0);
    EXPECT_EQ(streams.read(b, buffer, StreamInterface::kTransferLimit), -1);
    EXPECT_EQ(streams.write(b, buffer, StreamInterface::kTransferLimit), -1);
    EXPECT_EQ(streams.read(99, buffer, 1), -1);
}

TEST(VIZStreamInterfaceTest, AMissingFileShowsAtTheFirstTransfer) {
    cptest::TempDir dir;
    VIZStreamInterface streams(dir.path(), "top");
    const int32_t h = streams.open("absent", StreamInterface::kRead);
    ASSERT_GE(h, 0);
    char c;
    EXPECT_EQ(streams.read(h, &c, 1), -1);
    std::stringstream content;
    EXPECT_FALSE(streams.readStream("absent", content));

    VIZStreamInterface nowhere(dir.path() + "/no/such/dir", "top");
    const int32_t w = nowhere.open("state", StreamInterface::kWrite);
    ASSERT_GE(w, 0);
    EXPECT_EQ(nowhere.write(w, "x", 1), -1);
}

TEST(VIZStreamInterfaceTest, AnswersItsInterfacesThroughItsRegistry) {
    VIZStreamInterface streams("/tmp", "top");
    EXPECT_EQ(streams.ObtainInterface("StreamInterface0", 0, nullptr), &streams);
    auto* registry = static_cast<vuruvi::CAInterfaceRegistryIF*>(streams.ObtainInterface("vuruvi.CAInterfaceRegistry", 0, nullptr));
    ASSERT_NE(registry, nullptr);
    EXPECT_STREQ(registry->GetName(), "VIZStreamInterface");
    EXPECT_EQ(streams.ObtainInterface("vuruvi.CAInterface", 0, nullptr), registry);
    EXPECT_EQ(streams.ObtainInterface("StreamInterface0", 1, nullptr), nullptr);
}

struct FakeEngine : viz::EngineSchedulerAccess {
    cptest::FakeScheduler scheduler;
    bool hasScheduler = true;
    sched::SchedulerInterfaceForComponents* getSchedulerInterface() override { return hasScheduler ? &scheduler : nullptr; }
};

class EngineCheckpointTest : public ::testing::Test {
protected:
    cptest::TempDir dir;
    FakeEngine engine;
    viz::VIZSimulationEngineCP checkpoint{nullptr, &engine};
    cptest::EventLog log;
    VIZStreamInterface streams{dir.path(), "SIMULATIONENGINE"};

    void SetUp() override { log.attachAll(checkpoint); }
};

TEST_F(EngineCheckpointTest, SavesTheSchedulerSettingsAndRestoresAllButTime) {
    engine.scheduler.quantum = 10000;
    engine.scheduler.latency = 1000000;
    engine.scheduler.now = 123;
    ASSERT_TRUE(checkpoint.save(&streams));

    const std::string text = dir.read("SIMULATIONENGINE-root");
    auto parsed = jsontest::parseString(text);
    ASSERT_TRUE(parsed.ok) << parsed.errors;
    EXPECT_EQ(parsed.value.at("component").getString(), "viz::SimulationEngine");
    EXPECT_EQ(parsed.value.at("preconditions").memberCount(), 0u);
    const zt::JSONValue& schedulers = parsed.value.at("viz::Scheduler");
    ASSERT_EQ(schedulers.size(), 1u);
    EXPECT_EQ(schedulers.at(0).at("current_simulated_time").getUInt64(), 123u);
    EXPECT_EQ(schedulers.at(0).at("global_quantum").getUInt64(), 10000u);
    EXPECT_EQ(schedulers.at(0).at("min_sync_latency").getUInt64(), 1000000u);
    EXPECT_LT(text.find("current_simulated_time"), text.find("global_quantum"));
    EXPECT_LT(text.find("global_quantum"), text.find("min_sync_latency"));

    engine.scheduler.quantum = 1;
    engine.scheduler.latency = 2;
    engine.scheduler.now = 999;
    ASSERT_TRUE(checkpoint.restore(&streams));
    EXPECT_EQ(engine.scheduler.quantum, 10000u);
    EXPECT_EQ(engine.scheduler.latency, 1000000u);
    EXPECT_EQ(engine.scheduler.now, 999u);
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(EngineCheckpointTest, ASecondSchedulerEntryFailsAfterTheFirstWasApplied) {
    engine.scheduler.quantum = 10000;
    engine.scheduler.latency = 1000000;
    ASSERT_TRUE(checkpoint.save(&streams));
    dir.editJSON("SIMULATIONENGINE-root", [](zt::JSONValue& doc) {
        zt::JSONValue& array = doc["viz::Scheduler"];
        array.append(zt::JSONValue(array.at(0)));
    });

    engine.scheduler.quantum = 1;
    engine.scheduler.latency = 2;
    EXPECT_FALSE(checkpoint.restore(&streams));
    EXPECT_EQ(log.messages, std::vector<std::string>{"Error: end_array(\"viz::Scheduler\") called before all elements were "
                                                     "consumed. 1items consumed but array has 2 elements"});
    EXPECT_EQ(engine.scheduler.quantum, 10000u);
    EXPECT_EQ(engine.scheduler.latency, 1000000u);
}

TEST_F(EngineCheckpointTest, FailsCleanlyWithoutAStreamOrAScheduler) {
    EXPECT_FALSE(checkpoint.restore(&streams));
    EXPECT_EQ(log.messages, std::vector<std::string>{"Error: Failed to read stream"});

    engine.hasScheduler = false;
    log.messages.clear();
    EXPECT_FALSE(checkpoint.save(&streams));
    EXPECT_EQ(log.messages, std::vector<std::string>{"Error: The simulation engine has no scheduler"});
}

}  // namespace
