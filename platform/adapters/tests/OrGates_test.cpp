#include "AdapterTestSupport.h"

#include "platform/adapters/OrGates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace adapter_test;
using namespace Tovo4_RD_Halvard_NMS;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A gate with every input driven from the test and every output recorded.
struct Gate : Device {
    Gate(zt::ComponentFactory* (*factory)(), uint32_t inputs, std::vector<const char*> outputs,
         const zt::Params& params = {}, bool connect = true)
        : Device(factory, params) {
        for (uint32_t i = 0; i < inputs; ++i) {
            drivers.push_back(std::make_unique<Signal_93>());
            drivers.back()->connect(element("input", static_cast<int32_t>(i)));
        }
        for (const char* output : outputs) {
            logs.push_back(std::make_unique<SignalLog>());
            if (connect)
                port(output).connect(logs.back()->port);
        }
        start();
    }
    void set(uint32_t input, zt::Signal::State state) { (*drivers[input])[proto::Signal::setValue](state); }
    std::vector<zt::Signal::State>& sent(size_t output = 0) { return logs[output]->values; }

    std::vector<std::unique_ptr<Signal_93>> drivers;
    std::vector<std::unique_ptr<SignalLog>> logs;
};

struct Step {
    uint32_t input;
    zt::Signal::State value;
    std::vector<zt::Signal::State> sentSoFar;
};

TEST(OrGate, OutputFollowsAnySetInputAndIsSentOnlyOnChange) {
    const Step steps[] = {
        {3, kSet, {kSet}},
        {3, kSet, {kSet}},
        {5, kSet, {kSet}},
        {3, kClear, {kSet}},
        {5, kClear, {kSet, kClear}},
        {15, zt::Signal::State(7), {kSet, kClear}},  // any non-zero value is Clear
        {0, kSet, {kSet, kClear, kSet}},
    };
    Gate g(&OrGate_ComponentFactoryClass_new, 16, {"output"});
    for (const Step& s : steps) {
        g.set(s.input, s.value);
        EXPECT_EQ(g.sent(), s.sentSoFar) << "input " << s.input;
    }
    // Reset keeps the stored values and resends nothing.
    g.engine.port.reset(0);
    g.set(0, kSet);
    EXPECT_EQ(g.sent().size(), 3u);
}

TEST(OrGate, AnUnconnectedOutputStillKeepsItsValue) {
    Gate g(&OrGate_ComponentFactoryClass_new, 16, {"output"}, {}, false);
    g.set(1, kSet);
    g.port("output").connect(g.logs[0]->port);
    g.set(2, kSet);
    EXPECT_TRUE(g.sent().empty()) << "the output was already Set";
    g.set(1, kClear);
    g.set(2, kClear);
    EXPECT_EQ(g.sent(), (std::vector<zt::Signal::State>{kClear}));
}

TEST(WideOrGate, DiagnosticsFourPrintsTheExamination) {
    struct Case {
        const char* diagnostics;
        const char* printed;
    } cases[] = {
        {"3", ""},
        {"4",
         "dut::setvalue(2,Set)\n"
         "dut using input 0 which is clear\n"
         "dut using input 1 which is clear\n"
         "dut using input 2 which is set\n"
         "dut calculation returned Set\n"
         "dut returning Set\n"},
    };
    for (const Case& c : cases) {
        Gate g(&WideOrGate_ComponentFactoryClass_new, 8, {"output"}, {{"diagnostics", c.diagnostics}});
        CaptureStdout();
        g.set(2, kSet);
        EXPECT_EQ(GetCapturedStdout(), c.printed);
        EXPECT_EQ(g.sent(), (std::vector<zt::Signal::State>{kSet}));
        CaptureStdout();
        g.set(2, kSet);
        EXPECT_EQ(GetCapturedStdout(), std::string(c.diagnostics) == "4" ? "dut::setvalue(2,Set)\n" : "");
    }
}

// Inputs are core slots of clusters: max_cores_per_cluster slots per cluster, num_cores used.
TEST(WideOrGate12x4, InputsReachTheOutputOfTheirCoreNumber) {
    struct Case {
        const char* name;
        const char* slots;
        const char* cores;
        uint32_t input;
        int32_t output;  // -1: none
    } cases[] = {
        {"cluster 0 core 3", "8", "4", 3, 0},
        {"unused slot", "8", "4", 4, -1},
        {"cluster 1 core 0", "8", "4", 8, 0},
        {"unused slot of cluster 1", "8", "4", 15, -1},
        {"core 40 of clusters of four", "4", "4", 40, 1},
        {"core 64", "4", "4", 64, 2},
        {"cluster 8 of 8 slots, 4 cores: core 32", "8", "4", 64, 1},
        {"cluster 11 of 8 slots, 8 cores: core 88", "8", "8", 88, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate g(&WideOrGate_12x4_ComponentFactoryClass_new, 96, {"output1", "output2", "output3"},
               {{"max_cores_per_cluster", c.slots}, {"num_cores", c.cores}});
        g.set(c.input, kSet);
        for (int32_t o = 0; o < 3; ++o)
            EXPECT_EQ(g.sent(o).size(), o == c.output ? 1u : 0u) << "output " << o + 1;
    }
}

// Each output keeps its own value: a change of output2 is judged against output2 alone.
TEST(WideOrGate12x4, EachOutputKeepsItsOwnValue) {
    Gate g(&WideOrGate_12x4_ComponentFactoryClass_new, 96, {"output1", "output2", "output3"},
           {{"max_cores_per_cluster", "4"}, {"num_cores", "4"}, {"diagnostics", "4"}});
    g.set(0, kSet);
    CaptureStdout();
    g.set(40, kSet);
    const std::string printed = GetCapturedStdout();
    EXPECT_NE(printed.find("WideOrGate returning (33-64) Set\n"), std::string::npos) << printed;
    EXPECT_EQ(g.sent(0), (std::vector<zt::Signal::State>{kSet}));
    EXPECT_EQ(g.sent(1), (std::vector<zt::Signal::State>{kSet}));
    g.set(0, kClear);
    EXPECT_EQ(g.sent(0), (std::vector<zt::Signal::State>{kSet, kClear}));
    EXPECT_EQ(g.sent(1).size(), 1u);
}

} // namespace

namespace {

// The grouping follows a debugger's change of the core count from the next input on.
TEST(WideOrGate12x4, ADebuggerChangeOfTheCoreCountRegroupsTheInputs) {
    Gate g(&WideOrGate_12x4_ComponentFactoryClass_new, 96, {"output1", "output2", "output3"},
           {{"max_cores_per_cluster", "8"}, {"num_cores", "4"}});
    g.set(5, kSet);
    EXPECT_TRUE(g.sent(0).empty()) << "slot 5 is unused with four cores";
    uint64_t cores = 8;
    ASSERT_EQ(zt::DescriptorComponent::parameterWriteFunc(&g.component(), 0x1000005A, &cores), 0);
    g.set(5, kClear);
    g.set(5, kSet);
    EXPECT_EQ(g.sent(0), (std::vector<zt::Signal::State>{kSet}));
}

} // namespace
