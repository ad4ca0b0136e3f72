#include "components/counter/MemoryMappedGenericTimer.h"
#include "framework/corvan/ComponentTypes.h"
#include "framework/timing/tests/TimingTestSupport.h"
#include "platform/units/UnitTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

// The three types are real: every composite that names them gets the model, and the factory
// publishes what the placeholder did.
TEST(CounterTypes, ReplaceTheirPlaceholders) {
    Tovo4_RD_Halvard_NMS::units::registerUnitTypes();
    struct Case {
        const char* type;
        std::vector<std::pair<const char*, uint32_t>> parameters;
        const char* description;
    } cases[] = {
        {"MemoryMappedCounterModule",
         {{"non_arch_start_at_default", 0}, {"base_frequency", 1}, {"readonly_is_WI", 10}, {"has_counter_scaling", 12}},
         "Memory Mapped Counter Module for Generic Timers"},
        {"MemoryMappedGenericTimer",
         {{"diagnostics", 0x10000001},
          {"num_timers", 0x1000009A},
          {"frame_security", 0x10000099},
          {"cntel0acr_implemented", 0x1000009D},
          {"bypass_ctlbase", 0x1000009E}},
         "Vyx Generic Timer"},
        {"MemoryMappedGenericWatchdog",
         {{"NONSECURE", 0x10000098}, {"product_id", 0x100000A6}, {"diagnostics", 0x10000001}, {"arch_version", 0x100000A7}},
         "Vyx Generic Watchdog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(zt::isComponentTypeRegistered(c.type));
        EXPECT_FALSE(zt::isPlaceholderType(c.type));
        zt::ComponentFactory* factory = zt::newComponentFactory(c.type);
        ASSERT_NE(factory, nullptr);
        const auto* own = factory->lookupTargetInfo("");
        ASSERT_NE(own, nullptr);
        EXPECT_STREQ(own->targetInfo->targetName, c.type);
        EXPECT_STREQ(own->targetInfo->description, c.description);
        EXPECT_STREQ(own->targetInfo->componentType, "Peripheral");
        EXPECT_EQ(own->parameterCount, c.type == std::string("MemoryMappedCounterModule") ? 13u
                                       : c.parameters.size());
        for (const auto& [name, id] : c.parameters) {
            auto* end = own->parameterInfos + own->parameterCount;
            auto* found = std::find_if(own->parameterInfos, end, [&](const vuruvi::DoviParameterInfo_t& info) {
                return std::string(info.name) == name;
            });
            ASSERT_NE(found, end) << name;
            EXPECT_EQ(found->id, id) << name;
        }
        // A child's size is fixed by the parent, so no bus slave offers it.
        for (uint32_t i = 0; i < factory->getNumberOfTargetInfos(); ++i) {
            const auto* entry = factory->getTargetInfo(i);
            for (uint32_t p = 0; p < entry->parameterCount; ++p)
                EXPECT_STRNE(entry->parameterInfos[p].name, "size") << entry->instancePath;
        }
        factory->release();
    }
}

TEST(CounterTypes, GenericTimerChildrenAndPorts) {
    timing_test::Simulation sim;
    zt::ComponentFactory* factory = Tovo4_RD_Halvard_NMS::MemoryMappedGenericTimer_ComponentFactoryClass_new();
    std::unique_ptr<zt::ComponentBase> made(factory->instantiate("top:timer", &sim.context, {}));
    factory->release();
    auto& timer = dynamic_cast<zt::DescriptorComponent&>(*made);
    std::vector<std::string> names = {"busctlbase"};
    for (int n = 0; n < 16; ++n)
        names.push_back("busbase" + std::to_string(n));
    for (const std::string& name : names)
        EXPECT_NE(timer.child(name), nullptr) << name;
    for (const char* port : {"devud_ctlbase_s", "devud_base_s[7]", "devud_el0base_s[0]", "cntpsirq[7]", "timer_reset",
                             "cntvalueb"})
        EXPECT_NE(made->lookupPort(port), nullptr) << port;
    EXPECT_EQ(made->lookupPort("ctl_device"), nullptr) << "internal ports are not published";
}

} // namespace
