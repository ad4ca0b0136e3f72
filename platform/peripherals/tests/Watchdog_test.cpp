#include "platform/peripherals/Watchdog.h"
#include "PeripheralTestSupport.h"

#include "framework/component/Banner.h"
#include "framework/debug/DoviPorts.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kLoad = 0x000, kValue = 0x004, kControl = 0x008, kIntClr = 0x00C, kRaw = 0x010, kMasked = 0x014,
                   kLock = 0xC00, kTestControl = 0xF00, kTestOutput = 0xF04;
constexpr uint32_t kKey = 0x7E3B9D24;

// What differs between the two types, as their tests see it.
struct Type {
    const char* name;
    zt::ComponentFactory* (*factory)();
    const char* prefix;
    uint32_t periphId[5]; // 0xFE0 to 0xFEC, then 0xFD0
    bool testRegisters;
    bool runsFromReset;
};
const Type kTypes[] = {
    {"DX870_Watchdog", &DX870_Watchdog_ComponentFactoryClass_new, "DX870_WDOG_", {0x70, 0x68, 0x15, 0x00, 0x00},
     false, false},
    {"Hulmo_Watchdog", &Hulmo_Watchdog_ComponentFactoryClass_new, "Hulmo_WDOG_", {0x24, 0xD8, 0x1A, 0x00, 0x04},
     true, true},
};

// Both types side by side in one simulation on a 1 kHz clock, with the debugger's stop and
// shutdown requests counted and a driver on reset_in.
struct Watchdogs {
    explicit Watchdogs(const zt::Params& params = {}, bool startNow = true) {
        for (const Type& type : kTypes) {
            all.push_back(std::make_unique<Peripheral>(sim, type.factory, std::string("top:") + type.name, "devud_s",
                                                       std::vector<const char*>{"irq_out", "reset_out"},
                                                       std::vector<std::pair<const char*, uint64_t>>{{"clk_in", 1000}},
                                                       params));
            resetIn.push_back(std::make_unique<zt::Signal>());
            resetIn.back()->connect(all.back()->made.port("reset_in"));
        }
        if (startNow)
            start();
    }
    void start() {
        for (size_t i = 0; i < all.size(); ++i) {
            all[i]->start();
            engineSide.push_back(std::make_unique<EngineSide>());
            all[i]->dovi->simPort().connect(engineSide.back()->port);
        }
    }
    struct EngineSide {
        EngineSide() {
            port.stop.bind(&stops, [](void* n) { ++*static_cast<int*>(n); });
            port.simShutdown.bind(&shutdowns, [](void* n) { ++*static_cast<int*>(n); });
        }
        zt::SimExecutionControlProtocolCorvan port;
        int stops = 0;
        int shutdowns = 0;
    };
    Simulation sim;
    std::vector<std::unique_ptr<Peripheral>> all;
    std::vector<std::unique_ptr<zt::Signal>> resetIn;
    std::vector<std::unique_ptr<EngineSide>> engineSide;
};

TEST(Watchdog, ResetStateIdentificationAndBusWidths) {
    Watchdogs w;
    std::vector<uint32_t> values;
    w.sim.run([&] { waitTicks(10); });
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        const Type& type = kTypes[i];
        Peripheral& p = *w.all[i];
        SCOPED_TRACE(type.name);
        EXPECT_EQ(p.read(kLoad), 0xFFFFFFFFu);
        for (uint32_t offset : {kControl, kRaw, kMasked, kLock, kIntClr, kTestOutput, 0xFD4u, 0x018u, 0xBFCu})
            EXPECT_EQ(p.read(offset), 0u) << std::hex << offset;
        EXPECT_EQ(p.read(kValue), type.runsFromReset ? 0xFFFFFFFFu - 10 : 0u) << "counting from reset";
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(p.read(0xFE0 + 4 * k), type.periphId[k]) << k;
            EXPECT_EQ(p.read(0xFF0 + 4 * k), (0xB105F00Du >> (8 * k)) & 0xFF) << k;
        }
        EXPECT_EQ(p.read(0xFD0), type.periphId[4]);
        uint64_t value = 0;
        EXPECT_EQ(p.read(0xFE4, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, type.periphId[1]);
        EXPECT_EQ(p.read(0xFE5, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, 0u);
        EXPECT_EQ(p.read(kLoad, 8, value), Tx_Result::SLVERR);
        EXPECT_EQ(p.read(kLoad + 1, 2, value), Tx_Result::SLVERR);
        EXPECT_EQ(p.write(kLoad, 5, 2), Tx_Result::SLVERR);
        EXPECT_EQ(p.read(kLoad), 0xFFFFFFFFu) << "a refused write changes nothing";
        EXPECT_EQ(p.level("irq_out"), zt::Signal::Clear);
        EXPECT_EQ(p.level("reset_out"), zt::Signal::Clear);
        EXPECT_FALSE(p.edges.empty()) << "reset drives both outputs";
    }
}

// Interrupt after one period, reset request after the second, repeated while pending; an
// interrupt clear in between starts a whole new period.
TEST(Watchdog, TwoStagesAndTheInterruptClear) {
    Watchdogs w;
    std::vector<std::vector<uint32_t>> status(std::size(kTypes));
    w.sim.run([&] {
        for (auto& p : w.all) {
            p->edges.clear();
            p->write(kLoad, 10);
            p->write(kControl, 3);
        }
        waitTicks(5);
        for (auto& p : w.all)
            p->write(kControl, 3); // enabled already: the period goes on
        waitTicks(10);
        for (size_t i = 0; i < w.all.size(); ++i) {
            status[i].push_back(w.all[i]->read(kRaw));
            status[i].push_back(w.all[i]->read(kValue));
        }
        waitTicks(20); // t = 35
        for (auto& p : w.all)
            p->write(kIntClr, 0);
        waitTicks(15); // t = 50
        for (auto& p : w.all)
            p->write(kControl, 0); // stops; the raw status stays
        for (size_t i = 0; i < w.all.size(); ++i) {
            status[i].push_back(w.all[i]->read(kRaw));
            status[i].push_back(w.all[i]->read(kMasked));
        }
        waitTicks(100);
    });
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        const Peripheral& p = *w.all[i];
        EXPECT_EQ(p.raised("irq_out"), (std::vector<uint64_t>{10, 45}));
        EXPECT_EQ(p.raised("reset_out"), (std::vector<uint64_t>{20, 30}));
        EXPECT_EQ(status[i], (std::vector<uint32_t>{1, 5, 1, 0}));
        EXPECT_EQ(p.level("irq_out"), zt::Signal::Clear) << "disabling clears the line";
        EXPECT_EQ(p.level("reset_out"), zt::Signal::Clear);
    }
}

TEST(Watchdog, LoadZeroRaisesTheInterruptAtOnceAndStops) {
    Watchdogs w;
    w.sim.run([&] {
        for (auto& p : w.all) {
            p->write(kLoad, 10);
            p->write(kControl, 2); // counting, interrupt disabled
        }
        waitTicks(5);
        for (auto& p : w.all) {
            p->edges.clear();
            p->write(kLoad, 0);
        }
        waitTicks(30);
    });
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        Peripheral& p = *w.all[i];
        EXPECT_EQ(p.read(kRaw), 1u);
        EXPECT_EQ(p.read(kMasked), 0u);
        EXPECT_EQ(p.read(kValue), 0u) << "load 0 stops the timer";
        EXPECT_EQ(p.edges, (std::vector<Edge>{{5, "irq_out", zt::Signal::Clear}})) << "masked, no reset request";
        p.write(kIntClr, 0);
        p.write(kLoad, 0);
        p.write(kControl, 1);
        EXPECT_EQ(p.level("irq_out"), zt::Signal::Set) << "enabled with the raw interrupt set";
    }
}

TEST(Watchdog, ResetRequestDrivenWhenEnabledLater) {
    Watchdogs w;
    w.sim.run([&] {
        for (auto& p : w.all) {
            p->edges.clear();
            p->write(kLoad, 10);
            p->write(kControl, 1);
        }
        waitTicks(35);
        for (auto& p : w.all)
            p->write(kControl, 3);
        waitTicks(8);
    });
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(w.all[i]->raised("reset_out"), (std::vector<uint64_t>{35, 40})) << "at once, then at the next expiry";
    }
}

TEST(Watchdog, LockGuardsEveryOtherRegisterAndDebugWrites) {
    Watchdogs w;
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        Peripheral& p = *w.all[i];
        p.write(kLoad, 100);
        p.write(kLock, 0);
        EXPECT_EQ(p.read(kLock), 1u);
        for (uint32_t offset : {kLoad, kControl, kTestControl, kTestOutput})
            EXPECT_EQ(p.write(offset, 1), Tx_Result::OK) << "ignored silently";
        p.viewWrite(std::string(kTypes[i].prefix) + "Load", 7);
        EXPECT_EQ(p.read(kLoad), 100u);
        EXPECT_EQ(p.read(kControl), 0u);
        EXPECT_EQ(p.read(kTestControl), 0u);
        p.write(kLock, kKey + 1);
        EXPECT_EQ(p.read(kLock), 1u);
        p.write(kLock, kKey);
        EXPECT_EQ(p.read(kLock), 0u);
        p.write(kLoad, 5);
        EXPECT_EQ(p.read(kLoad), 5u);
    }
}

// With simhalt the second expiry asks the debugger to stop, again at each further expiry, and
// never shuts the simulation down nor drives reset_out.
TEST(Watchdog, SimhaltRequestsAStopInsteadOfAReset) {
    Watchdogs w({{"simhalt", "true"}});
    w.sim.run([&] {
        for (auto& p : w.all) {
            p->edges.clear();
            p->write(kLoad, 10);
            p->write(kControl, 3);
        }
        waitTicks(25);
        for (auto& e : w.engineSide)
            EXPECT_EQ(e->stops, 1);
        waitTicks(10);
    });
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        EXPECT_EQ(w.engineSide[i]->stops, 2);
        EXPECT_EQ(w.engineSide[i]->shutdowns, 0);
        EXPECT_TRUE(w.all[i]->raised("reset_out").empty());
        for (const Edge& e : w.all[i]->edges)
            EXPECT_NE(e.line, "reset_out") << e;
        EXPECT_EQ(w.all[i]->raised("irq_out"), (std::vector<uint64_t>{10}));
    }
}

TEST(Watchdog, ResetInputSetResetsAndClearDoesNothing) {
    Watchdogs w;
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        Peripheral& p = *w.all[i];
        p.write(kLoad, 10);
        p.write(kControl, 3);
        p.write(kLock, 1);
        w.resetIn[i]->setValue(zt::Signal::Clear);
        EXPECT_EQ(p.read(kLoad), 10u);
        EXPECT_EQ(p.read(kLock), 1u);
        w.resetIn[i]->setValue(zt::Signal::Set);
        EXPECT_EQ(p.read(kLoad), 0xFFFFFFFFu);
        EXPECT_EQ(p.read(kControl), 0u);
        EXPECT_EQ(p.read(kLock), 0u);
        EXPECT_EQ(p.read(kValue), kTypes[i].runsFromReset ? 0xFFFFFFFFu : 0u);
    }
}

TEST(Watchdog, HulmoTestRegisters) {
    Watchdogs w;
    Peripheral& dx870 = *w.all[0];
    Peripheral& p = *w.all[1];
    dx870.write(kTestControl, 1);
    dx870.write(kTestOutput, 3);
    EXPECT_EQ(dx870.read(kTestControl), 0u) << "no test registers on the DX870";
    EXPECT_EQ(dx870.read(kRaw), 0u);
    EXPECT_EQ(dx870.read(kControl), 0u);

    p.edges.clear();
    p.write(kTestOutput, 3); // test mode off: no register changes, both outputs driven again
    EXPECT_EQ(p.read(kControl), 0u);
    EXPECT_EQ(p.edges, (std::vector<Edge>{{0, "irq_out", zt::Signal::Clear}, {0, "reset_out", zt::Signal::Clear}}));
    p.edges.clear();
    p.write(kTestControl, 1);
    EXPECT_EQ(p.read(kTestControl), 1u);
    EXPECT_EQ(p.read(kRaw), 1u) << "raised at once";
    EXPECT_TRUE(p.edges.empty()) << "and nothing driven";
    p.write(kTestOutput, 1);
    EXPECT_EQ(p.read(kControl), 1u);
    EXPECT_EQ(p.level("irq_out"), zt::Signal::Set);
    EXPECT_EQ(p.level("reset_out"), zt::Signal::Clear);
    p.write(kTestOutput, 2);
    EXPECT_EQ(p.read(kControl), 3u);
    EXPECT_EQ(p.level("reset_out"), zt::Signal::Set);
    p.write(kTestControl, 0);
    EXPECT_EQ(p.read(kTestControl), 0u);
    EXPECT_EQ(p.read(kRaw), 1u) << "leaving test mode restores nothing";
    EXPECT_EQ(p.read(kControl), 3u);
    uint64_t value = 0;
    EXPECT_EQ(p.read(kTestOutput, 1, value), Tx_Result::OK);
    EXPECT_EQ(value, 0u);
    p.write(kIntClr, 0);
    EXPECT_EQ(p.read(kRaw), 0u);
    EXPECT_EQ(p.level("irq_out"), zt::Signal::Clear);
    EXPECT_EQ(p.level("reset_out"), zt::Signal::Clear);
}

TEST(Watchdog, SimhaltParameterByIdAndUnknownIds) {
    Watchdogs w;
    for (size_t i = 0; i < std::size(kTypes); ++i) {
        SCOPED_TRACE(kTypes[i].name);
        auto* component = dynamic_cast<zt::DescriptorComponent*>(w.all[i]->made.component.get());
        uint64_t value = 7;
        EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(component, 0x1000004C, &value), 0);
        value = 0;
        EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(component, 0x1000004C, &value), 0);
        EXPECT_EQ(value, 1u);
        EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(component, 0x1000004C, nullptr), 3);
        testing::internal::CaptureStdout();
        EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(component, 0x1000004D, &value), 1);
        EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(component, 0x1000004D, &value), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("error: Component__") + kTypes[i].name +
                      "::parameter_read_func: undefined parameter id '0x1000004d'\n" + "error: Component__" +
                      kTypes[i].name + "::parameter_write_func: undefined parameter id '0x1000004d'\n");
        // Switched on while running: the next request is a stop.
        w.all[i]->write(kLoad, 0);
        w.all[i]->write(kControl, 2);
        EXPECT_EQ(w.engineSide[i]->stops, 0);
        w.all[i]->write(kTestControl, 1); // Hulmo: both stages at once
        w.all[i]->write(kTestOutput, 0);
        EXPECT_EQ(w.engineSide[i]->stops, kTypes[i].testRegisters ? 1 : 0);
    }
}

TEST(Watchdog, DebugViewAndFactories) {
    Watchdogs w;
    const std::vector<std::string> dx870{"DX870_WDOG_Load",           "DX870_WDOG_VALUE",
                                         "DX870_WDOG_CONTROL",        "DX870_WDOG_INT_CLR",
                                         "DX870_WDOG_RAW_INT_STATUS", "DX870_WDOG_MASKED_INT_STATUS",
                                         "DX870_WDOG_LOCK",           "ETFR"};
    const std::vector<std::string> hulmo{"Hulmo_WDOG_Load",           "Hulmo_WDOG_VALUE",
                                         "Hulmo_WDOG_CONTROL",        "Hulmo_WDOG_INT_CLR",
                                         "Hulmo_WDOG_RAW_INT_STATUS", "Hulmo_WDOG_MASKED_INT_STATUS",
                                         "Hulmo_WDOG_LOCK",           "Hulmo_WDOG_TEST_CONTROL",
                                         "Hulmo_WDOG_TEST_OUTPUT",    "ETFR"};
    EXPECT_EQ(w.all[0]->viewNames(), dx870);
    EXPECT_EQ(w.all[1]->viewNames(), hulmo);
    EXPECT_STREQ(w.all[0]->viewInfos["DX870_WDOG_LOCK"].description, "Lock Register");
    EXPECT_STREQ(w.all[1]->viewInfos["Hulmo_WDOG_LOCK"].description, "");
    w.all[0]->viewWrite("DX870_WDOG_Load", 0);
    EXPECT_EQ(w.all[0]->viewRead("DX870_WDOG_RAW_INT_STATUS"), 1u) << "a debugger's write reloads";
    EXPECT_EQ(w.all[0]->viewRead("DX870_WDOG_INT_CLR"), 0u);

    struct Case {
        zt::ComponentFactory* (*factory)();
        const char* type;
        const char* category;
        const char* description;
        bool productVersion;
    } cases[] = {
        {&DX870_Watchdog_ComponentFactoryClass_new, "DX870_Watchdog", "SystemIP", "Vyx Watchdog Module(DX870)", true},
        {&Hulmo_Watchdog_ComponentFactoryClass_new, "Hulmo_Watchdog", "Peripheral", "Vyx Watchdog Module", false},
    };
    for (const Case& c : cases) {
        zt::ComponentFactory* factory = c.factory();
        const auto* own = factory->lookupTargetInfo("");
        ASSERT_NE(own, nullptr);
        EXPECT_STREQ(own->targetInfo->targetName, c.type);
        EXPECT_STREQ(own->targetInfo->componentType, c.category);
        EXPECT_STREQ(own->targetInfo->description, c.description);
        EXPECT_EQ(std::string(own->targetInfo->version), c.productVersion ? zt::versionText() : "unreleased");
        ASSERT_EQ(own->parameterCount, 1u);
        EXPECT_STREQ(own->parameterInfos[0].name, "simhalt");
        EXPECT_EQ(own->parameterInfos[0].id, 0x1000004Cu);
        EXPECT_TRUE(own->parameterInfos[0].isRunTime);
        factory->release();
    }
}

} // namespace
