#include "platform/peripherals/DX410Gpio.h"
#include "PeripheralTestSupport.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kAll = 0x3FC, kDir = 0x400, kIS = 0x404, kIBE = 0x408, kIEV = 0x40C, kIE = 0x410, kRIS = 0x414,
                   kMIS = 0x418, kIC = 0x41C, kAFSEL = 0x420;

// Records every value sent on a Value output.
struct ValueLog {
    ValueLog() { port[proto::Value::setValue].bind<&ValueLog::record>(this); }
    void record(uint32_t value) { values.push_back(value); }
    Value_93 port;
    std::vector<uint32_t> values;
};

struct Gpio {
    explicit Gpio(const zt::Params& params = {}, bool reset = true)
        : p(sim, &DX410_GPIO_ComponentFactoryClass_new, "top:gpio0", "devud", {"GPIO_Intr"}, {}, params) {
        p.made.port("GPIO_Out").connect(out.port);
        p.made.port("GPIO_MIS").connect(mis.port);
        in.connect(p.made.port("GPIO_In"));
        p.start(reset);
    }
    void input(uint32_t value) { in[proto::Value::setValue](value); }
    Simulation sim;
    Peripheral p;
    ValueLog out, mis;
    Value_93 in;
};

TEST(DX410Gpio, RegisterMapWidthsAndIdentification) {
    Gpio g;
    struct Case {
        uint32_t offset;
        uint32_t value;
    };
    const Case resetValues[] = {
        {0x000, 0},   {kAll, 0},     {kDir, 0},     {kIS, 0},      {kIBE, 0},     {kIEV, 0},     {kIE, 0},
        {kRIS, 0},    {kMIS, 0},     {kIC, 0},      {kAFSEL, 0},   {0x424, 0},    {0xFDC, 0},    {0xFE0, 0x10},
        {0xFE4, 0x64}, {0xFE8, 0x05}, {0xFEC, 0x00}, {0xFF0, 0x0D}, {0xFF4, 0xF0}, {0xFF8, 0x05}, {0xFFC, 0xB1},
    };
    std::string printed;
    g.sim.run([&] {
        for (const Case& c : resetValues)
            EXPECT_EQ(g.p.read(c.offset), c.value) << std::hex << c.offset;
        // Only bits 7:0 are kept; narrow writes at a multiple of 4 carry their data.
        EXPECT_EQ(g.p.write(kDir, 0x1FF), Tx_Result::OK);
        EXPECT_EQ(g.p.read(kDir), 0xFFu);
        EXPECT_EQ(g.p.write(kDir, 0x00, 1), Tx_Result::OK);
        EXPECT_EQ(g.p.write(kDir, 0x00FF, 2), Tx_Result::OK);
        EXPECT_EQ(g.p.read(kDir), 0xFFu);
        EXPECT_EQ(g.p.write(kAFSEL, 0x3C), Tx_Result::OK);
        uint64_t value = 0;
        EXPECT_EQ(g.p.read(0xFE4, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, 0x64u);
        EXPECT_EQ(g.p.read(kAFSEL, 2, value), Tx_Result::OK);
        EXPECT_EQ(value, 0x3Cu);

        // Refused accesses reach no register.
        EXPECT_EQ(g.p.write(kDir + 2, 0x0, 4), Tx_Result::SLVERR);
        EXPECT_EQ(g.p.write(kDir + 2, 0x0, 2), Tx_Result::SLVERR);
        EXPECT_EQ(g.p.write(kDir + 1, 0x0, 1), Tx_Result::SLVERR);
        EXPECT_EQ(g.p.write(kDir, 0x0, 8), Tx_Result::SLVERR);
        EXPECT_EQ(g.p.read(kDir, 8, value), Tx_Result::SLVERR);
        EXPECT_EQ(g.p.read(kDir + 1, 2, value), Tx_Result::SLVERR);
        EXPECT_EQ(g.p.read(kDir), 0xFFu);

        // Read-only and undefined offsets: a line on standard output, no change, no bus error.
        testing::internal::CaptureStdout();
        for (uint32_t offset : {0xFE0u, kRIS, kMIS, 0x424u})
            EXPECT_EQ(g.p.write(offset, 0xFF), Tx_Result::OK) << std::hex << offset;
        printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g.p.read(0xFE0), 0x10u);
        EXPECT_EQ(g.p.read(kRIS), 0u);
    });
    EXPECT_EQ(printed, "gpio0 Write to read only register 0xfe0.\n"
                       "gpio0 Write register: Invalid address 0x414\n"
                       "gpio0 Write register: Invalid address 0x418\n"
                       "gpio0 Write register: Invalid address 0x424\n");
    EXPECT_EQ(g.p.viewNames(),
              (std::vector<std::string>{"GPIODATA", "GPIODIR", "GPIOIS", "GPIOIBE", "GPIOIEV", "GPIOIE", "GPIORIS",
                                        "GPIOMIS", "GPIOIC", "GPIOAFSEL", "GPIOPeriphID0", "GPIOPeriphID1",
                                        "GPIOPeriphID2", "GPIOPeriphID3", "GPIOCorletID0", "GPIOCorletID1",
                                        "GPIOCorletID2", "GPIOCorletID3", "ETFR"}));
    EXPECT_EQ(g.p.viewInfos["GPIODATA"].bitsWide, 32u);
    EXPECT_EQ(g.p.viewInfos["GPIOCorletID3"].bitsWide, 8u);
}

// Bits 9:2 of the address select the lines a data access touches; every data write sends the
// outputs (direction AND data), a direction write sends nothing.
TEST(DX410Gpio, AddressMaskedDataAndDirection) {
    Gpio g;
    std::vector<uint32_t> reads;
    g.sim.run([&] {
        g.p.write(kDir, 0x0F);
        g.p.write(kAll, 0xFF);
        g.input(0xA0);
        reads.push_back(g.p.read(kAll));   // 0xAF: outputs from the latch, inputs from the lines
        reads.push_back(g.p.read(0x004));  // line 0 only: an output holding 1
        reads.push_back(g.p.read(0x000));  // no line
        g.p.write(0x004, 0x00);            // clears data bit 0 only
        reads.push_back(g.p.read(kAll));
        g.p.write(0x000, 0x00);            // changes nothing, still sends
        g.p.write(0x020, 0xFF);            // mask 0x08: bit 3 only, already set
        g.p.write(kDir, 0xFF);             // sends nothing
        reads.push_back(g.p.read(kAll));   // the latch is 0xFE
        g.p.viewWrite("GPIODATA", 0x01);   // a debugger's write sends too
        reads.push_back(g.p.viewRead("GPIODATA"));
    });
    EXPECT_EQ(reads, (std::vector<uint32_t>{0xAF, 0x01, 0x00, 0xAE, 0xFE, 0x01}));
    EXPECT_EQ(g.out.values, (std::vector<uint32_t>{0x0F, 0x0E, 0x0E, 0x0E, 0x01}));
}

// Each case programs sense, both-edges, event, edge ignore and mask, then drives inputs; the
// raw and masked status and GPIO_Intr are read after every input.
struct InterruptCase {
    const char* name;
    uint32_t is, ibe, iev, ic, ie;
    std::vector<uint32_t> inputs;
    std::vector<uint32_t> raw; // after each input
    std::vector<uint32_t> masked;
};
const InterruptCase kInterruptCases[] = {
    {"RisingEdgeHeldOnlyUntilTheNextUpdate", 0, 0, 0x01, 0, 0x01, {0x01, 0x01, 0x00}, {1, 0, 0}, {1, 0, 0}},
    {"FallingEdge", 0, 0, 0x00, 0, 0x01, {0x01, 0x00, 0x00}, {0, 1, 0}, {0, 1, 0}},
    {"HighLevelStaysWhileHigh", 0x01, 0, 0x01, 0, 0x01, {0x01, 0x01, 0x00}, {1, 1, 0}, {1, 1, 0}},
    {"LowLevel", 0x01, 0, 0x00, 0, 0x01, {0x01, 0x00, 0x00}, {0, 1, 1}, {0, 1, 1}},
    {"BothEdgesWhateverEventAndIgnoreSay", 0, 0x01, 0x00, 0x01, 0x01, {0x01, 0x00}, {1, 1}, {1, 1}},
    {"EdgeIgnoreSuppressesSingleEdges", 0, 0, 0x01, 0x01, 0x01, {0x01, 0x00, 0x01}, {0, 0, 0}, {0, 0, 0}},
    {"UnmaskedLinesRaiseOnlyTheRawStatus", 0, 0, 0xFF, 0, 0x01, {0x06}, {0x06}, {0x00}},
};

class DX410GpioInterrupts : public testing::TestWithParam<InterruptCase> {};

TEST_P(DX410GpioInterrupts, FollowTheInputs) {
    const InterruptCase& c = GetParam();
    Gpio g;
    std::vector<uint32_t> raw, masked;
    std::vector<zt::Signal::State> intr;
    g.sim.run([&] {
        g.p.write(kIS, c.is);
        g.p.write(kIBE, c.ibe);
        g.p.write(kIEV, c.iev);
        g.p.write(kIC, c.ic);
        g.p.write(kIE, c.ie);
        for (uint32_t value : c.inputs) {
            g.input(value);
            raw.push_back(g.p.read(kRIS));
            masked.push_back(g.p.read(kMIS));
            intr.push_back(g.p.level("GPIO_Intr"));
            EXPECT_EQ(g.mis.values.back(), masked.back()) << "GPIO_MIS carries the masked status";
        }
    });
    EXPECT_EQ(raw, c.raw);
    EXPECT_EQ(masked, c.masked);
    for (size_t i = 0; i < intr.size(); ++i)
        EXPECT_EQ(intr[i], c.masked[i] ? zt::Signal::Set : zt::Signal::Clear) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, DX410GpioInterrupts, testing::ValuesIn(kInterruptCases),
                         [](const testing::TestParamInfo<InterruptCase>& info) { return std::string(info.param.name); });

// The interrupt clear is no latch to write ones to: rewriting the mask re-evaluates and finds
// the edge gone; GPIOIC reads 0 and a write with bit 0 clear lets edges through again.
TEST(DX410Gpio, ClearingAndResettingTheInterrupt) {
    Gpio g;
    std::vector<uint32_t> seen;
    zt::Signal::State afterReset = zt::Signal::Clear;
    g.sim.run([&] {
        g.p.write(kIEV, 0x01);
        g.p.write(kIE, 0x01);
        g.input(0x01);
        seen.push_back(g.p.read(kMIS));
        g.p.write(kIE, 0x01);
        seen.push_back(g.p.read(kMIS));
        seen.push_back(static_cast<uint32_t>(g.p.level("GPIO_Intr")));
        g.p.write(kIC, 0x01);
        seen.push_back(g.p.read(kIC));
        g.input(0x00);
        g.input(0x01);
        seen.push_back(g.p.read(kRIS)); // ignored
        g.p.write(kIC, 0x00);
        g.input(0x00);
        g.input(0x01);
        seen.push_back(g.p.read(kRIS)); // seen again
        // A reset clears the registers but sends nothing: GPIO_Intr stays Set.
        g.p.write(kAFSEL, 0x5A);
        g.p.engine->port.reset(0);
        seen.push_back(g.p.read(kMIS));
        seen.push_back(g.p.read(kAFSEL));
        seen.push_back(g.p.read(kAll)); // the inputs survive the reset
        afterReset = g.p.level("GPIO_Intr");
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 0, zt::Signal::Clear, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(afterReset, zt::Signal::Set);
}

TEST(DX410Gpio, InitialInputsAreLevelsButNotYetSeenByTheInterruptLogic) {
    Gpio g({{"init_inputs", "0x10F"}});
    std::vector<uint32_t> seen;
    g.sim.run([&] {
        seen.push_back(g.p.read(kAll));
        g.p.write(kIEV, 0xFF);
        g.p.write(kIE, 0xFF);
        seen.push_back(g.p.read(kRIS));
        g.input(0x0F);
        seen.push_back(g.p.read(kRIS)); // rising edges on lines 0 to 3
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x0F, 0x00, 0x0F}));
}

} // namespace
