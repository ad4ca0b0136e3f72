#include "platform/peripherals/UartEngineServices.h"

#include "ostrel/OstrelErrors.h"
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"

#include <gtest/gtest.h>

#include <string>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

using namespace ostrel::r0main;
using Tovo4_RD_Halvard_NMS::UartConsole;
using Tovo4_RD_Halvard_NMS::UartEngineServices;

ResourceReadDelegate word(uint64_t value) {
    return ResourceReadDelegate([value](const ResourceInfo&, ResourceValue& v) -> int32_t {
        v.data.push_back(value);
        return int32_t(E_ok);
    });
}

ResourceReadDelegate failing() {
    return ResourceReadDelegate(
        [](const ResourceInfo&, ResourceValue&) -> int32_t { return int32_t(E_error_reading_resource); });
}

// Two cores with instruction counters (one with two) and a device, all in one Ostrel system; the
// UART's own instance asks.
struct System {
    System() {
        for (OstrelInstance* core : {&cpu0, &cpu1}) {
            core->setProperty("componentName", "Core");
            core->setProperty("executesSoftware", uint64_t(1));
        }
        device.setProperty("componentName", "Device");
        counter(cpu0, "icount", 1000);
        counter(cpu1, "icount", 200);
        counter(cpu1, "icount_el3", 30);
        OstrelInstanceResource& r = device.getAddOns().getResourceAddOn();
        r.beginResourceGroup("Default", "", 0);
        ResourceInfo& reg = r.addResource("", "CTRL", "", word(0x5), {});
        reg.bitWidth = 16;
        ResourceInfo& bad = r.addResource("", "BAD", "", failing(), {});
        bad.bitWidth = 32;
    }
    void counter(OstrelInstance& core, const char* name, uint64_t value) {
        OstrelInstanceResource& r = core.getAddOns().getResourceAddOn();
        r.beginResourceGroup("Simulation", "", 0);
        ResourceInfo& info = r.addResource("", name, "", word(value), {});
        info.bitWidth = 64;
        info.tags["isInstructionCounter"] = OstrelValue::boolean(true);
        ResourceInfo& other = r.addResource("", std::string(name) + "_cycles", "", word(7), {});
        other.bitWidth = 64;
    }

    OstrelGlobalInstance global;
    OstrelInstance uart{&global, "component.top.uart", OSTREL_REGISTER_THROW};
    OstrelInstance cpu0{&global, "component.top.cpu0", OSTREL_REGISTER_THROW};
    OstrelInstance cpu1{&global, "component.top.cpu1", OSTREL_REGISTER_THROW};
    OstrelInstance device{&global, "component.top.device", OSTREL_REGISTER_THROW};
    UartEngineServices services{nullptr, &uart};
};

TEST(UartEngineServices, InstancesPropertiesAndInstructionCounters) {
    System s;
    bool sawCore = false, sawDevice = false;
    for (const auto& in : s.services.instances()) {
        if (in.name == "component.top.cpu1") {
            sawCore = true;
            EXPECT_EQ(in.componentName, "Core");
            EXPECT_TRUE(in.executesSoftware);
        }
        if (in.name == "component.top.device") {
            sawDevice = true;
            EXPECT_EQ(in.componentName, "Device");
            EXPECT_FALSE(in.executesSoftware);
        }
    }
    EXPECT_TRUE(sawCore);
    EXPECT_TRUE(sawDevice);
    EXPECT_EQ(s.services.instructionTotal(), (std::pair<uint64_t, uint32_t>{1230, 3}))
        << "every counter of every core, not only the first";
}

TEST(UartEngineServices, RegisterDumpThroughOstrel) {
    System s;
    struct Sink : UartConsole::Sink {
        std::string text;
        void info(const std::string& t) override { text += t; }
        void serial(uint8_t) override {}
    } sink;
    UartConsole console(sink);
    console.outputMode = UartConsole::kInfo;
    console.setServices(&s.services);
    console.restartTiming();
    console.run("dumpregs:top.device/");
    EXPECT_EQ(sink.text, "\ncomponent.top.device/Device:RES:Default/CTRL=0x0005\n"
                         "component.top.device/Device:RES:Default/BAD=(read error: E_error_reading_resource)\n"
                         "(2 regs total)\n");
    sink.text.clear();
    console.run("listinsts:Core");
    EXPECT_NE(sink.text.find(" core Core                      component.top.cpu0\n"), std::string::npos) << sink.text;
    EXPECT_NE(sink.text.find("(2 instances)\n"), std::string::npos) << sink.text;
}

TEST(UartEngineServices, WithoutOstrelEverythingIsEmpty) {
    UartEngineServices none(nullptr, nullptr);
    EXPECT_TRUE(none.instances().empty());
    EXPECT_EQ(none.instructionTotal(), (std::pair<uint64_t, uint32_t>{0, 0}));
    EXPECT_TRUE(none.read(1, {}).failed);
    none.requestStop();
    none.requestShutdown();
    EXPECT_GT(none.hostSeconds(), 1.6e9);
}

} // namespace
