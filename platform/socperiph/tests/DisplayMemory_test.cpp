#include "platform/socperiph/DisplayMemory.h"
#include "SocTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

int sc_main(int, char**) { return 0; }

namespace {

using namespace soc_test;
using namespace Tovo4_RD_Halvard_NMS;

// Records every value driven on the pins.
struct Pins {
    Value_93 port;
    std::vector<uint32_t> values;
    Pins() {
        port[proto::Value::setValue].bind(this, [](void* self, uint32_t v) { static_cast<Pins*>(self)->values.push_back(v); });
    }
};

struct Display : Block {
    explicit Display(const zt::Params& params = {}) : Block(&DisplayMemory_ComponentFactoryClass_new, "disp_mem", params) {
        device.made.port("drive_gpio_pins").connect(pins.port);
    }
    // Runs f and answers what it printed on standard output.
    template <class F>
    std::string printed(F f) {
        testing::internal::CaptureStdout();
        f();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    Pins pins;
};

TEST(DisplayMemory, EveryValidAccessPrintsItsLineAndThePinRegisterDrivesItsByte) {
    Display d;
    d.start();
    EXPECT_EQ(d.pins.values, (std::vector<uint32_t>{0, 0})) << "init and reset drive 0";
    struct Case {
        const char* name;
        bool isRead;
        uint32_t offset;
        uint32_t width;
        uint64_t value; // written, or expected read
        const char* line;
    } cases[] = {
        {"word write", false, 0x08, 4, 0x12345678, "disp_mem : Write of 0x12345678 to 0x8\n"},
        {"word read", true, 0x08, 4, 0x12345678, "disp_mem : Read of 0x12345678 from addr 0x8\n"},
        {"byte read", true, 0x09, 1, 0x56, "disp_mem : Read of 0x12345678 from addr 0x8\n"},
        {"half read", true, 0x0A, 2, 0x1234, "disp_mem : Read of 0x12345678 from addr 0x8\n"},
        // A narrow write stores only its own bytes, zero-extended.
        {"byte write", false, 0x0C, 1, 0xAB, "disp_mem : Write of 0xab to 0xc\n"},
        {"after the byte", true, 0x0C, 4, 0xAB, "disp_mem : Read of 0xab from addr 0xc\n"},
        {"half write", false, 0x3C, 2, 0xBEEF, "disp_mem : Write of 0xbeef to 0x3c\n"},
        {"pins", false, 0x40, 4, 0x1FF, "disp_memToggle gpio pins \ndisp_mem : Write of 0x1ff to 0x40\n"},
        {"pins read", true, 0x40, 4, 0xFF, "disp_mem : Read of 0xff from addr 0x40\n"},
        {"invalid read", true, 0x44, 4, 0, ""},
        {"invalid write", false, 0x44, 4, 7, ""},
        {"narrow write off a word", false, 0x41, 1, 7, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t value = c.value;
        const std::string out = d.printed([&] { EXPECT_EQ(d.access(c.isRead, c.offset, c.width, value), Tx_Result::OK); });
        EXPECT_EQ(out, c.line);
        if (c.isRead) {
            EXPECT_EQ(value, c.value);
        }
    }
    EXPECT_EQ(d.pins.values, (std::vector<uint32_t>{0, 0, 0xFF}));
    EXPECT_EQ(d.texts(zt::kSeverityError),
              (std::vector<std::string>{"disp_mem: Access(Read) Invalid address 0x44\n",
                                        "disp_mem: Access(Write) Invalid address 0x44\n",
                                        "disp_mem: Access(Write) Invalid address 0x41\n"}));
    uint64_t value = 0;
    EXPECT_EQ(d.access(true, 0x00, 8, value), Tx_Result::SLVERR);
    EXPECT_EQ(d.access(true, 0x02, 4, value), Tx_Result::SLVERR);
    EXPECT_EQ(d.access(false, 0x01, 2, value), Tx_Result::SLVERR);
    // The debugger's write has every effect of software's.
    const std::string out = d.printed([&] { d.device.viewWrite("SimulateGPIOIns", 5); });
    EXPECT_EQ(out, "disp_memToggle gpio pins \ndisp_mem : Write of 0x5 to 0x40\n");
    EXPECT_EQ(d.pins.values.back(), 5u);
    EXPECT_EQ(d.device.viewNames().size(), 18u) << "17 registers and ETFR";
    // A reset clears every register and drives 0.
    d.device.engine->port.reset(0);
    EXPECT_EQ(d.pins.values.back(), 0u);
    d.printed([&] { EXPECT_EQ(d.read(0x08), 0u); });
}

TEST(DisplayMemory, DiagnosticsFourTracesEveryAccessAndTheLifeCycle) {
    Display d({{"diagnostics", "4"}});
    const std::string start = d.printed([&] { d.start(); });
    EXPECT_EQ(start, "disp_mem::init() enter\ndisp_mem::init() leave\ndisp_mem::reset() enter\ndisp_mem::reset() leave\n");
    d.printed([&] { d.write(0x04, 3); });
    EXPECT_EQ(d.texts(zt::kSeverityInfo), std::vector<std::string>{"disp_mem: write of 0x3 to 0x4\n"});
}

} // namespace
