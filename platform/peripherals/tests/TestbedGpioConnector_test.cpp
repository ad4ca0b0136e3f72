#include "platform/peripherals/TestbedGpioConnector.h"
#include "platform/peripherals/DX410Gpio.h"
#include "PeripheralTestSupport.h"

#include "framework/debug/DoviPorts.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

// The connector on its own, its inputs driven directly, its messages and shutdown requests
// recorded.
struct Testbed {
    explicit Testbed(const zt::Params& params = {})
        : made(sim, &TestbedGPIOConnector_ComponentFactoryClass_new, "top:tbgp", params), engine(*made.component) {
        engine.port.message.bind<&Testbed::message>(this);
        gpio0.connect(made.port("from_gpio0"));
        gpio1.connect(made.port("from_gpio1"));
        engine.port.configure(params);
        engine.port.init();
        engine.port.reset(0);
        zt::DoviInterfaceMap map;
        engine.port.populateDoviMap(map, "");
        auto* dovi = dynamic_cast<zt::DoviBase*>(map["tbgp"]);
        simulation.simShutdown.bind(&shutdowns, [](void* n) { ++*static_cast<int*>(n); });
        dovi->simPort().connect(simulation);
    }
    ~Testbed() { engine.port.terminate(); }
    void message(const std::string& text, int32_t level) { messages.push_back(std::to_string(level) + " " + text); }
    void send(int port, uint32_t value) { (port ? gpio1 : gpio0)[proto::Value::setValue](value); }

    Simulation sim;
    Made made;
    Engine engine;
    Value_93 gpio0, gpio1;
    zt::SimExecutionControlProtocolCorvan simulation;
    std::vector<std::string> messages;
    int shutdowns = 0;
};

struct CodeCase {
    const char* name;
    std::vector<std::pair<int, uint32_t>> values; // (port, value)
    std::vector<std::string> messages;
    int shutdowns;
};
const std::string kCode = "1 tbgp received testbench code: ";
const CodeCase kCodeCases[] = {
    {"Passed", {{0, 0x0D}, {1, 0x90}}, {kCode + "900d\n", "1 Test succeeded!\n"}, 1},
    {"PassedHighByteFirst", {{1, 0x90}, {0, 0x0D}}, {kCode + "900d\n", "1 Test succeeded!\n"}, 1},
    {"Failed", {{0, 0xAD}, {1, 0xDE}}, {kCode + "dead\n", "1 Test failed!\n"}, 1},
    // The run goes on, and the next two values make a new code.
    {"OtherCodesAreOnlyReported", {{0, 0x34}, {1, 0x12}, {0, 0x0D}}, {kCode + "1234\n"}, 0},
    {"TwoValuesOnOnePort", {{0, 0x0D}, {0, 0x0D}}, {kCode + "000d\n"}, 0},
};

class TestbedCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(TestbedCodes, AreReportedAndEndTheRunOnAVerdict) {
    const CodeCase& c = GetParam();
    Testbed t;
    testing::internal::CaptureStdout();
    for (auto [port, value] : c.values)
        t.send(port, value);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "diagnostics 0 prints nothing";
    EXPECT_EQ(t.messages, c.messages);
    EXPECT_EQ(t.shutdowns, c.shutdowns);
}

INSTANTIATE_TEST_SUITE_P(Cases, TestbedCodes, testing::ValuesIn(kCodeCases),
                         [](const testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(TestbedGpioConnector, InactiveReportsNothing) {
    Testbed inactive({{"active", "false"}});
    for (int i = 0; i < 6; ++i)
        inactive.send(i & 1, i & 1 ? 0x90 : 0x0D);
    EXPECT_TRUE(inactive.messages.empty());
    EXPECT_EQ(inactive.shutdowns, 0);
}

TEST(TestbedGpioConnector, DiagnosticsEchoEveryValueAndAResetKeepsAHalfCode) {
    Testbed chatty({{"diagnostics", "2"}});
    testing::internal::CaptureStdout();
    chatty.send(0, 0xAD);
    chatty.engine.port.reset(0);
    chatty.send(1, 0xDE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tbgp received 173 on gpio0\ntbgp received 222 on gpio1\n");
    EXPECT_EQ(chatty.shutdowns, 1);
}

// Software's view: both blocks' lines set to outputs, the low byte written to gpio0, the high
// byte to gpio1, as on the board.
TEST(TestbedGpioConnector, VerdictWrittenThroughTwoGpioBlocks) {
    Testbed t;
    Peripheral gpio0(t.sim, &DX410_GPIO_ComponentFactoryClass_new, "top:gpio0", "devud", {}, {});
    Peripheral gpio1(t.sim, &DX410_GPIO_ComponentFactoryClass_new, "top:gpio1", "devud", {}, {});
    gpio0.made.port("GPIO_Out").connect(t.made.port("from_gpio0"));
    gpio1.made.port("GPIO_Out").connect(t.made.port("from_gpio1"));
    gpio0.start();
    gpio1.start();
    t.sim.run([&] {
        gpio0.write(0x400, 0xFF);
        gpio1.write(0x400, 0xFF);
        gpio0.write(0x3FC, 0xAD);
        EXPECT_EQ(t.shutdowns, 0);
        gpio1.write(0x3FC, 0xDE);
    });
    EXPECT_EQ(t.messages, (std::vector<std::string>{"1 tbgp received testbench code: dead\n", "1 Test failed!\n"}));
    EXPECT_EQ(t.shutdowns, 1);
}

} // namespace
