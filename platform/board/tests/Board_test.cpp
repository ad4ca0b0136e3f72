#include "platform/board/Board.h"
#include "platform/glue/PortRegistry.h"

#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/GeneratedComponent.h"
#include "platform/tests/PlatformTestSupport.h"
#include "platform/units/UnitTypes.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;
using pv::Tx_Result;

// What the recording stand-ins saw: each one's share of the parameters, and every bus access
// with the device address it arrived at.
struct Seen {
    std::map<std::string, zt::Params> shares;
    struct Access {
        std::string device;
        uint64_t address;
    };
    std::vector<Access> accesses;
};
Seen& seen() {
    static Seen s;
    return s;
}

std::string lastName(const std::string& creationName) { return creationName.substr(creationName.rfind(':') + 1); }

// A stand-in of a type that records its share and answers its bus window, through a bus slave
// in device mode behind the port the board maps.
class Recorder : public zt::DescriptorComponent {
public:
    Recorder(const zt::ComponentDescriptor& d, const std::string& name, zt::SimulationContext* context,
             const zt::Params& params)
        : zt::DescriptorComponent(d, name.c_str(), context, params), name_(lastName(name)) {
        seen().shares[name_] = params;
        if (auto* device = static_cast<pv::Device*>(internalPort("recorder"))) {
            device->read.bind<&Recorder::read>(this);
            device->write.bind<&Recorder::write>(this);
        }
    }
    Tx_Result read(pv::ReadTransaction tx) {
        seen().accesses.push_back({name_, tx.address});
        return tx.setReturnData32(0xC0DE);
    }
    Tx_Result write(pv::WriteTransaction tx) {
        seen().accesses.push_back({name_, tx.address});
        return Tx_Result::OK;
    }

private:
    std::string name_;
};

class RecorderFactory : public zt::DescriptorComponentFactory {
public:
    explicit RecorderFactory(const zt::ComponentDescriptor& d) : zt::DescriptorComponentFactory(d), d_(d) {}
    zt::ComponentBase* instantiate(const std::string& name, zt::SimulationContext* context,
                                   const zt::Params& params) override {
        return new Recorder(d_, name, context, params);
    }

private:
    const zt::ComponentDescriptor& d_;
};

zt::ComponentFactory* busSlaveFactory() { return pv::createBusSlaveFactory(); }

// Replaces a type by a recorder with the placeholder's ports (or the given ones); busPort, when
// named, reaches the recorder's bus slave.
void record(const std::string& type, const char* busPort, std::vector<zt::PortRow> ports = {}) {
    static std::deque<zt::ComponentDescriptor> kept;
    zt::ComponentDescriptor d{};
    if (const zt::ComponentDescriptor* placeholder = units::placeholderDescriptor(type))
        d = *placeholder;
    d.type = keepText(type);
    if (!d.properties)
        d.properties = standardProperties({d.type, ""});
    if (!ports.empty())
        d.ports = ports;
    d.children.clear();
    if (busPort) {
        d.ports.push_back({"recorder", &zt::makePort<pv::Device>, 0, true});
        d.children.push_back({"pvbusslave", &busSlaveFactory, {}});
        d.connections = {{busPort, "pvbusslave.devud_s"}, {"pvbusslave.device", "recorder"}};
    }
    kept.push_back(d);
    const zt::ComponentDescriptor* descriptor = &kept.back();
    zt::registerComponentType(type, [descriptor] { return new RecorderFactory(*descriptor); });
}

// The ports the board connects on its memories, which are models rather than placeholders.
std::vector<zt::PortRow> protocolPorts(std::initializer_list<std::pair<const char*, const char*>> rows) {
    std::vector<zt::PortRow> ports;
    for (const auto& [name, protocol] : rows)
        ports.push_back({name, glue::findProtocol(protocol)->make});
    return ports;
}

// The same with a port array of count elements appended.
std::vector<zt::PortRow> withArray(std::vector<zt::PortRow> ports, const char* name, const char* protocol,
                                   uint32_t count) {
    ports.push_back({name, glue::findProtocol(protocol)->make, count});
    return ports;
}

void recordBusDevices() {
    record("IntelStrataFlashJ3", "devud",
           protocolPorts({{"devud", "DEVud"}, {"mem_port", "PVDevice"}, {"flashloader", "FlashLoaderPort"}}));
    record("RAMDevice", "devud", protocolPorts({{"devud", "DEVud"}}));
    record("DX860_Timer", "devud",
           withArray(protocolPorts({{"irq_out0", "Signal"}, {"irq_out1", "Signal"}, {"clock", "ClockSignal"},
                                    {"devud", "DEVud"}}),
                     "timer_en", "ClockRateControl", 2));
    record("DX880_SysCtrl", "devud",
           withArray(protocolPorts({{"devud", "DEVud"}, {"ref_clk_in", "ClockSignal"}}), "timer_clk_en",
                     "ClockRateControl", 4));
    record("DX140_Uart", "devud",
           protocolPorts({{"devud", "DEVud"}, {"serial_out", "SerialData"}, {"clk_in_ref", "ClockSignal"},
                          {"intr", "Signal"}}));
    record("DX410_GPIO", "devud",
           protocolPorts({{"GPIO_In", "Value"}, {"devud", "DEVud"}, {"GPIO_Out", "Value"}, {"GPIO_Intr", "Signal"},
                          {"GPIO_MIS", "Value"}}));
    record("DX220_RTC", "devud", protocolPorts({{"intr", "Signal"}, {"clock", "ClockSignal"}, {"devud", "DEVud"}}));
    record("DX310_KMI", "devud",
           protocolPorts({{"devud", "DEVud"}, {"intr", "Signal"}, {"clock", "ClockSignal"}, {"ps2device", "PS2Data"}}));
    record("DX520_MCI", "devud",
           withArray(protocolPorts({{"mmc_m", "MMC_Protocol"}, {"devud", "DEVud"}}), "MCIINTR", "Signal", 2));
    for (const char* type : {"SMSC_91C111", "VirtioBlockDevice", "VirtioEntropyMMIO", "VirtioNetMMIO"})
        record(type, "devud");
    record("DX870_Watchdog", "devud_s",
           protocolPorts({{"irq_out", "Signal"}, {"reset_out", "Signal"}, {"clk_in", "ClockSignal"},
                          {"devud_s", "DEVud"}, {"reset_in", "Signal"}}));
}

// One per process: the time resolution can be set only once.
Simulation& simulation() {
    static Simulation sim(1e-12);
    return sim;
}

// The board as the top makes it, taken through the engine's phases, with a bus master on its
// bus port; what it printed while it was built and started is kept.
struct Board {
    explicit Board(const zt::Params& params = {}) : sim(simulation()) {
        registerBoardTypes();
        testing::internal::CaptureStdout();
        made = std::make_unique<Made>(sim, &Tovo3_Board_ComponentFactoryClass_new, "top:board", params);
        master.port.connect(made->port("devud_s"));
        engine = std::make_unique<Engine>(*made->component);
        engine->port.message.bind<&Board::message>(this);
        engine->port.configure(params);
        engine->port.init();
        engine->port.interconnect();
        engine->port.reset(0);
        printed = testing::internal::GetCapturedStdout();
    }
    ~Board() { engine->port.terminate(); }

    void message(const std::string& text, int32_t) { messages += text; }
    zt::DescriptorComponent& board() { return static_cast<zt::DescriptorComponent&>(*made->component); }

    Tx_Result read(uint64_t address, uint32_t& value) {
        pv::testing::TestMaster::Access a;
        a.width = 4;
        value = 0;
        return master.readRaw(address, &value, a);
    }

    Simulation& sim;
    std::unique_ptr<Made> made;
    std::unique_ptr<Engine> engine;
    pv::testing::TestMaster master;
    std::string printed;
    std::string messages;
};

const char* const kChildren[] = {
    "busdecoder",  "flash0",      "flashloader0", "flash1",      "flashloader1",   "flash2",
    "flashloader2", "dram",       "psram",        "clock",       "clockRef",       "clock32k",
    "clock1MHz",   "clock24MHz",  "clock100Hz",   "clock50Hz",   "gpio1",          "gpio0",
    "i2c_gpio",    "dvi_gpio",    "dx310_kmi0",   "dx310_kmi1",  "dx880_sysctrl",  "ps2mouse",
    "ps2keyboard", "dx140_uart0", "dx140_uart1",  "dx220_rtc",   "dx520_mci",      "dx860_timer",
    "dx870_watchdog", "mmc",      "smsc_91c111",  "hostbridge",  "terminal_0",     "terminal_1",
    "kestle_sysregs", "virtioblockdevice", "virtio_net", "virtio_rng", "tbgp",     "reserved_IOFPGA",
};

// The framework's decoder and master clock publish no target of their own, and they and the
// warning memory have no debug adaptor.
std::vector<std::string> childrenExcept(std::initializer_list<std::string> left) {
    std::vector<std::string> children;
    for (const char* child : kChildren)
        if (std::find(left.begin(), left.end(), child) == left.end())
            children.push_back(child);
    return children;
}

std::vector<std::string> parameterNames(const zt::ComponentFactory::TargetEntry& entry) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < entry.parameterCount; ++i)
        names.push_back(entry.parameterInfos[i].name);
    return names;
}

TEST(Board, TargetListHasTheBoardThenEachChildInOrderWithFixedParametersHidden) {
    registerBoardTypes();
    zt::ComponentFactory* factory = Tovo3_Board_ComponentFactoryClass_new();
    const zt::ComponentFactory::TargetEntry* own = factory->getTargetInfo(0);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->instancePath, "");
    EXPECT_STREQ(own->targetInfo->targetName, "Tovo3_Board");
    EXPECT_STREQ(own->targetInfo->description, "Tovo3 testbench board");
    EXPECT_STREQ(own->targetInfo->componentType, "System");
    EXPECT_EQ(parameterNames(*own), (std::vector<std::string>{"platform_name", "ref_clk_frequency"}));
    EXPECT_EQ(own->parameterInfos[1].id, 0x1000000Au);
    EXPECT_EQ(own->parameterInfos[1].minValue, 25000000);
    EXPECT_EQ(own->parameterInfos[1].maxValue, 1000000000);

    // Children in creation order, each one's own subtree right behind it.
    uint32_t count = factory->getNumberOfTargetInfos();
    std::vector<std::string> topLevel;
    for (uint32_t i = 1; i < count; ++i) {
        const std::string& path = factory->getTargetInfo(i)->instancePath;
        if (path.find('.') == std::string::npos)
            topLevel.push_back(path);
        else
            EXPECT_EQ(path.substr(0, path.find('.')), topLevel.back()) << path;
    }
    EXPECT_EQ(topLevel, childrenExcept({"busdecoder", "clock"}));

    struct Case {
        const char* child;
        std::vector<std::string> hidden;
        std::vector<std::string> shown;
    } cases[] = {
        {"flash0", {"size"}, {"diagnostics", "trapwrite"}},
        {"flash2", {"size"}, {"model_blocklock"}},
        {"dram", {"size"}, {"fill1", "fill2", "enable_atomic_ops"}},
        {"psram", {"size"}, {"fill1"}},
        {"clockRef", {"mul", "div"}, {}},
        {"clock32k", {"mul"}, {"div"}},
        {"clock50Hz", {"mul"}, {"div"}},
        {"reserved_IOFPGA",
         {"warning", "abort_on_reads", "abort_on_writes", "warn_on_reads", "warn_on_writes"},
         {"diagnostics", "read_data"}},
        {"kestle_sysregs", {}, {"diagnostics", "rev", "pcie_mac"}},
    };
    for (const Case& c : cases) {
        const zt::ComponentFactory::TargetEntry* entry = factory->lookupTargetInfo(c.child);
        ASSERT_NE(entry, nullptr) << c.child;
        const std::vector<std::string> names = parameterNames(*entry);
        EXPECT_EQ(entry->targetInfo->numberOfParameters, entry->parameterCount) << c.child;
        for (const std::string& name : c.hidden)
            EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << c.child << " " << name;
        for (const std::string& name : c.shown)
            EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << c.child << " " << name;
    }
    factory->release();
}

TEST(Board, FixedAndBoundSettingsOverwriteWhatTheHostGave) {
    registerBoardTypes();
    for (const char* type : {"IntelStrataFlashJ3", "RAMDevice", "WarningMemory_NS::WarningMemory"})
        record(type, nullptr);
    record("zt::ClockDivider", nullptr,
           {{"clk_in", &zt::makePort<ClockSignal_93>}, {"clk_out", &zt::makePort<ClockSignal_93>}});
    struct Case {
        const char* refClk;
        const char* clockRefMul;
    } cases[] = {{nullptr, "50000000"},
                 {"", "50000000"},
                 {"10000000", "25000000"},
                 {"2000000000", "1000000000"},
                 {"75000000", "75000000"}};
    for (const Case& c : cases) {
        seen().shares.clear();
        zt::Params params{{"flash0.size", "1"},         {"dram.size", "5"},          {"dram.fill1", "9"},
                          {"clock32k.mul", "7"},        {"clock32k.div", "2"},       {"clockRef.div", "3"},
                          {"reserved_IOFPGA.warning", "x"}, {"reserved_IOFPGA.abort_on_reads", "0"},
                          {"reserved_IOFPGA.read_data", "4"}};
        if (c.refClk)
            params["ref_clk_frequency"] = c.refClk;
        Board b(params);
        auto share = [&](const char* child, const char* key) { return seen().shares[child].getValue(key); };
        EXPECT_EQ(share("clockRef", "mul"), c.clockRefMul) << (c.refClk ? c.refClk : "absent");
        EXPECT_EQ(share("clockRef", "div"), "1");
        for (const char* flash : {"flash0", "flash1", "flash2"})
            EXPECT_EQ(share(flash, "size"), "67108864") << flash;
        EXPECT_EQ(share("dram", "size"), "8589934592");
        EXPECT_EQ(share("dram", "fill1"), "9") << "what the board does not fix passes through";
        EXPECT_EQ(share("psram", "size"), "67108864");
        EXPECT_EQ(share("clock32k", "mul"), "32768");
        EXPECT_EQ(share("clock32k", "div"), "2");
        EXPECT_EQ(share("clock24MHz", "mul"), "24000000");
        EXPECT_EQ(share("clock100Hz", "mul"), "100");
        EXPECT_EQ(share("reserved_IOFPGA", "warning"), "Access to reserved IOFPGA space");
        for (const char* flag : {"abort_on_reads", "abort_on_writes", "warn_on_reads", "warn_on_writes"})
            EXPECT_EQ(share("reserved_IOFPGA", flag), "1") << flag;
        EXPECT_EQ(share("reserved_IOFPGA", "read_data"), "4");
    }
}

TEST(Board, ReferenceClockFrequencyIsClampedWhereverItIsWritten) {
    struct Case {
        const char* given;
        uint64_t held;
    } cases[] = {{"10000000", 25000000}, {"2000000000", 1000000000}, {"75000000", 75000000},
                 {"0x2FAF080", 50000000}, {"fast", 50000000}, {"-5", 1000000000}};
    // The divider runs at the value the board holds, whatever the text: a text that is no number
    // gives the default, a negative one its 64-bit pattern, as for every unsigned parameter.
    for (const Case& c : cases) {
        Board b({{"ref_clk_frequency", c.given}});
        EXPECT_EQ(b.board().intParameter("ref_clk_frequency"), int64_t(c.held)) << c.given;
        ClockConsumer refclk;
        b.made->port("REFCLK").connect(refclk.port);
        b.engine->port.interconnect();
        EXPECT_EQ(refclk.rate(), double(c.held)) << c.given;
    }
    // A write by id keeps to the declared range too; it does not reach clockRef.
    Board b;
    const uint32_t id = 0x1000000A;
    struct Write {
        uint64_t value;
        uint64_t stored;
    } writes[] = {{75000000, 75000000}, {10000000, 25000000}, {0x100000001, 1000000000}};
    for (const Write& w : writes) {
        uint64_t value = w.value;
        EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&b.board(), id, &value), 0);
        uint64_t read = 0;
        EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(&b.board(), id, &read), 0);
        EXPECT_EQ(read, w.stored) << w.value;
    }
    testing::internal::CaptureStdout();
    uint64_t value = 1;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&b.board(), 0x10000009, &value), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__Tovo3_Board::parameter_write_func: undefined parameter id '0x10000009'\n");
}

TEST(Board, ClockOutputsRunAtTheBoardRates) {
    Board b;
    struct Case {
        const char* port;
        double hz;
    } cases[] = {{"master_clock", 1}, {"REFCLK", 50000000}, {"S32KCLK", 32768}, {"clk50Hz", 50}};
    std::vector<std::unique_ptr<ClockConsumer>> consumers;
    for (const Case& c : cases) {
        consumers.push_back(std::make_unique<ClockConsumer>());
        b.made->port(c.port).connect(consumers.back()->port);
    }
    b.engine->port.interconnect();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(consumers[i]->rate(), cases[i].hz) << cases[i].port;
}

TEST(Board, EveryStatementFindsItsPortsAndEveryChildExists) {
    Board b;
    EXPECT_EQ(boardDescriptor().connections.size(), 93u);
    EXPECT_EQ(b.printed.find("findPort() failed"), std::string::npos) << b.printed;
    EXPECT_EQ(b.messages.find("cannot"), std::string::npos) << b.messages;
    EXPECT_EQ(b.messages.find("could not create"), std::string::npos) << b.messages;
    for (const char* child : kChildren)
        EXPECT_NE(b.board().child(child), nullptr) << child;
    // The board's own names: 15 single ports and the elements of its three arrays.
    EXPECT_NE(b.board().lookupPort("interrupts[223]"), nullptr);
    EXPECT_EQ(b.board().lookupPort("interrupts[224]"), nullptr);
    EXPECT_NE(b.board().lookupPort("daylen_passthrough[1]"), nullptr);
    EXPECT_EQ(b.board().lookupPort("tmp_addressmap_control"), nullptr);

    EXPECT_EQ(b.engine->port.getProperty("description"), "Tovo3 testbench board");
    EXPECT_EQ(b.engine->port.getProperty("component_type"), "System");
    EXPECT_EQ(b.engine->port.getProperty("no such property"), "");

    zt::DoviInterfaceMap map;
    b.engine->port.populateDoviMap(map, "p.");
    EXPECT_EQ(map.count("p.board"), 1u);
    for (const std::string& child : childrenExcept({"busdecoder", "clock", "reserved_IOFPGA"}))
        EXPECT_EQ(map.count("p.board." + child), 1u) << child;
}

TEST(Board, SystemRegisterInterruptsLeaveThroughTheBoardLines) {
    Board b;
    std::map<int, std::vector<zt::Signal::State>> lines;
    std::vector<std::unique_ptr<SignalLog>> logs;
    for (int line : {160, 161, 163, 168, 169, 166, 68}) {
        logs.push_back(std::make_unique<SignalLog>());
        b.made->element("interrupts", line).connect(logs.back()->port);
    }
    pv::testing::TestMaster::Access a;
    const uint32_t bits = 0x1858;
    ASSERT_EQ(b.master.writeRaw(0x1C010038, &bits, a), Tx_Result::OK);
    const int expectedSet[] = {160, 161, 163, 168, 169};
    for (size_t i = 0; i < logs.size(); ++i) {
        const bool driven = i < std::size(expectedSet);
        EXPECT_EQ(logs[i]->values.size(), driven ? 1u : 0u) << i;
    }
}

// The timing devices on the board: the system controller sets the dual timer's clock, the
// timer and the watchdog raise their board lines, and the watchdog's reset request leaves the
// board on watchdog_reset_out.
TEST(Board, TimerAndWatchdogDriveTheBoardLines) {
    Board b;
    std::vector<std::unique_ptr<SignalLog>> logs;
    for (int line : {166, 164}) {
        logs.push_back(std::make_unique<SignalLog>());
        b.made->element("interrupts", line).connect(logs.back()->port);
    }
    logs.push_back(std::make_unique<SignalLog>());
    b.made->port("watchdog_reset_out").connect(logs.back()->port);
    auto write = [&](uint64_t address, uint32_t value) {
        pv::testing::TestMaster::Access a;
        EXPECT_EQ(b.master.writeRaw(address, &value, a), Tx_Result::OK) << std::hex << address;
    };
    uint32_t value = 0;
    std::vector<uint32_t> timer2Raw;
    b.sim.run([&] {
        write(0x1C020000, 0x00010000); // SCCTRL: timer 0 at the undivided 1 MHz
        write(0x1C110000, 5);          // Timer1Load
        write(0x1C110008, 0xA1);       // one-shot, interrupt, enabled
        write(0x1C110020, 10);         // Timer2Load, at the reset ratio 32768:35000000
        write(0x1C110028, 0xA1);
        write(0x1C0F0000, 2);          // watchdog load
        write(0x1C0F0008, 3);          // interrupt and reset enabled
        sc_core::wait(sc_core::sc_time(3.5, sc_core::SC_US));
        EXPECT_EQ(b.read(0x1C110004, value), Tx_Result::OK);
        sc_core::wait(sc_core::sc_time(10, sc_core::SC_MS)); // 10 ticks of 936 Hz take 10.7 ms
        timer2Raw.push_back(0);
        EXPECT_EQ(b.read(0x1C110030, timer2Raw.back()), Tx_Result::OK);
        sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS));
        timer2Raw.push_back(0);
        EXPECT_EQ(b.read(0x1C110030, timer2Raw.back()), Tx_Result::OK);
    });
    EXPECT_EQ(value, 2u) << "Timer1Value counts microseconds";
    EXPECT_EQ(timer2Raw, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(logs[0]->values, (std::vector<zt::Signal::State>{zt::Signal::Set, zt::Signal::Set}));
    ASSERT_FALSE(logs[1]->values.empty());
    EXPECT_EQ(logs[1]->values.back(), zt::Signal::Set);
    ASSERT_FALSE(logs[2]->values.empty());
    EXPECT_EQ(logs[2]->values.back(), zt::Signal::Set) << "the second expiry requests the reset";
}

TEST(Board, AddressesReachTheirDeviceAtTheDeviceOffset) {
    registerBoardTypes();
    recordBusDevices();
    Board b;
    ASSERT_EQ(b.printed.find("findPort() failed"), std::string::npos) << b.printed;
    struct Case {
        uint64_t address;
        const char* device;
        uint64_t deviceAddress;
    } cases[] = {
        {0x08000000, "flash0", 0x0},
        {0x0BFFFFFC, "flash0", 0x3FFFFFC},
        {0x0C000004, "flash1", 0x4},
        {0x10000000, "flash2", 0x0},
        {0x13FFFFFC, "flash2", 0x3FFFFFC},
        {0x14000010, "psram", 0x10},
        {0x18000000, "smsc_91c111", 0x0},
        {0x1C020000, "dx880_sysctrl", 0x0},
        {0x1C050008, "dx520_mci", 0x8},
        {0x1C060000, "dx310_kmi0", 0x0},
        {0x1C070000, "dx310_kmi1", 0x0},
        {0x1C090000, "dx140_uart0", 0x0},
        {0x1C0AFFFC, "dx140_uart1", 0xFFFC},
        {0x1C0F0004, "dx870_watchdog", 0x4},
        {0x1C110000, "dx860_timer", 0x0},
        {0x1C130000, "virtioblockdevice", 0x0},
        {0x1C140000, "virtio_rng", 0x0},
        {0x1C150000, "virtio_net", 0x0},
        {0x1C160000, "dvi_gpio", 0x0},
        {0x1C170000, "dx220_rtc", 0x0},
        {0x1C1D0000, "gpio0", 0x0},
        {0x1C1E0000, "gpio1", 0x0},
        {0x80000000, "dram", 0x0},
        {0xFFFFFFFC, "dram", 0x7FFFFFFC},
        {0x8080000000, "dram", 0x80000000},
        {0x81FFFFFFFC, "dram", 0x1FFFFFFFC},
    };
    for (const Case& c : cases) {
        seen().accesses.clear();
        uint32_t value = 0;
        EXPECT_EQ(b.read(c.address, value), Tx_Result::OK) << std::hex << c.address;
        EXPECT_EQ(value, 0xC0DEu) << std::hex << c.address;
        ASSERT_EQ(seen().accesses.size(), 1u) << std::hex << c.address;
        EXPECT_EQ(seen().accesses[0].device, c.device) << std::hex << c.address;
        EXPECT_EQ(seen().accesses[0].address, c.deviceAddress) << std::hex << c.address;
    }

    // The system registers' window is mapped over the reserved block, which answers around it.
    uint32_t value = 0;
    seen().accesses.clear();
    EXPECT_EQ(b.read(0x1C010000, value), Tx_Result::OK);
    EXPECT_EQ(value, 0x0262F100u) << "SYS_ID, not the reserved block";
    b.messages.clear();
    EXPECT_NE(b.read(0x1C000000, value), Tx_Result::OK) << "the reserved block aborts";
    EXPECT_NE(b.read(0x1C0B0000, value), Tx_Result::OK);
    EXPECT_NE(b.messages.find("Access to reserved IOFPGA space: Read 4 bytes from 0x0, Aborting."), std::string::npos)
        << b.messages;
    EXPECT_NE(b.messages.find("Access to reserved IOFPGA space: Read 4 bytes from 0xb0000, Aborting."),
              std::string::npos)
        << b.messages;
    for (uint64_t unmapped : {uint64_t(0x0), uint64_t(0x1F000000), uint64_t(0x100000000), uint64_t(0x8200000000)})
        EXPECT_NE(b.read(unmapped, value), Tx_Result::OK) << std::hex << unmapped;
    EXPECT_TRUE(seen().accesses.empty()) << "no device sees an address outside its window";
}

TEST(Board, PlaceholderWindowsAnswerBusErrors) {
    Board b;
    for (uint64_t address : {uint64_t(0x18000000), uint64_t(0x1C130000)}) {
        uint32_t value = 0;
        EXPECT_NE(b.read(address, value), Tx_Result::OK) << std::hex << address;
    }
    // The UARTs are models: their flag registers answer.
    for (uint64_t address : {uint64_t(0x1C090018), uint64_t(0x1C0A0018)}) {
        uint32_t value = 0;
        EXPECT_EQ(b.read(address, value), Tx_Result::OK) << std::hex << address;
        EXPECT_EQ(value & 0xF9, 0x91u) << std::hex << address;
    }
    // So are the real-time clock and the GPIO blocks: their identification bytes answer.
    for (auto [address, id] : {std::pair<uint64_t, uint32_t>{0x1C170FE0, 0x20}, {0x1C1D0FE0, 0x10}, {0x1C1E0FE4, 0x64}}) {
        uint32_t value = 0;
        EXPECT_EQ(b.read(address, value), Tx_Result::OK) << std::hex << address;
        EXPECT_EQ(value, id) << std::hex << address;
    }
}

} // namespace
