// What the factories of the platform's generated types publish: every entry path in list
// order, the own entry's description, and what a filtered child still shows.

#include "platform/ClockGate.h"
#include "platform/ClockTimerThread.h"
#include "platform/CounterModule.h"
#include "platform/FrequencyProbe.h"
#include "platform/SchedulerThread.h"
#include "platform/filters/FilterRows.h"

#include "framework/debug/ProductVersion.h"
#include "framework/devud/BusSlave.h"
#include "framework/timing/ClockDivider.h"
#include "framework/timing/ClockTimer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// The factories never start a simulation; the SystemC library still asks for an entry point.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

using namespace Tovo4_RD_Halvard_NMS;

zt::ComponentFactory* busSlave() { return pv::createBusSlaveFactory(); }

// Types whose leaves are not built yet, reduced to their children: enough to show what their
// factories publish.
zt::ComponentDescriptor composite(const char* type, std::vector<zt::ChildRow> children) {
    zt::ComponentDescriptor d;
    d.type = type;
    for (zt::ChildRow& row : children) {
        row.filter = childFilter(type, row.name);
        row.settings = childFilterSettings(type, row.name);
    }
    d.children = std::move(children);
    return d;
}

const auto kThreadTimer = &ClockTimerThread_ComponentFactoryClass_new;
const zt::ComponentDescriptor kRtc =
    composite("DX220_RTC", {{"busslave", &busSlave, {}}, {"timer", kThreadTimer, {}}});
const zt::ComponentDescriptor kKmi =
    composite("DX310_KMI", {{"clk_divider", &zt::createClockDividerFactory, {}}, {"busslave", &busSlave, {}}});
const zt::ComponentDescriptor kGpio = composite("DX410_GPIO", {{"busslave", &busSlave, {}}});
const zt::ComponentDescriptor kMci = composite("DX520_MCI", {{"busslave", &busSlave, {}}});
const zt::ComponentDescriptor kKeyboard = composite("PS2Keyboard", {{"ps2_clocktimer", kThreadTimer, {}}});
const zt::ComponentDescriptor kMouse = composite("PS2Mouse", {{"ps2_clocktimer", kThreadTimer, {}}});
const zt::ComponentDescriptor kTimer = composite(
    "DX860_Timer", {{"clk_div1", &zt::createClockDividerFactory, {}},
                    {"clk_div0", &zt::createClockDividerFactory, {}},
                    {"busslave", &busSlave, {}},
                    {"counter0", &CounterModule_ComponentFactoryClass_new, {}},
                    {"counter1", &CounterModule_ComponentFactoryClass_new, {}}});
const zt::ComponentDescriptor kWatchdog =
    composite("DX870_Watchdog", {{"busslave", &busSlave, {}}, {"clocktimer", kThreadTimer, {}}});
const zt::ComponentDescriptor kTestbed = composite("TestbedGPIOConnector", {});

std::vector<std::string> paths(zt::ComponentFactory& factory) {
    std::vector<std::string> result;
    for (uint32_t i = 0; i < factory.getNumberOfTargetInfos(); ++i)
        result.push_back(factory.getTargetInfo(i)->instancePath);
    return result;
}

struct ListCase {
    const char* type;
    zt::ComponentFactory* (*factory)();
    std::vector<std::string> paths;  // after the own entry
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.type; }

const std::vector<std::string> kThreadTimerTree = {"", ".timer", ".timer.thread", ".timer.thread_event"};

std::vector<std::string> under(const std::string& name, const std::vector<std::string>& tails) {
    std::vector<std::string> result;
    for (const std::string& tail : tails)
        result.push_back(name + tail);
    return result;
}

class FactoryLists : public testing::TestWithParam<ListCase> {};

TEST_P(FactoryLists, PublishTheOwnEntryThenEveryChildsSubtreeInChildOrder) {
    const ListCase& c = GetParam();
    zt::ComponentFactory* factory = c.factory();
    std::vector<std::string> expected{""};
    expected.insert(expected.end(), c.paths.begin(), c.paths.end());
    EXPECT_EQ(paths(*factory), expected);
    EXPECT_STREQ(factory->getTargetInfo(0)->targetInfo->targetName, c.type);
    factory->release();
}

INSTANTIATE_TEST_SUITE_P(
    ChildrenTable, FactoryLists,
    testing::Values(
        ListCase{"ClockGate", &ClockGate_ComponentFactoryClass_new, {"divider"}},
        ListCase{"ClockTimerThread64", &ClockTimerThread64_ComponentFactoryClass_new, {"thread", "thread_event"}},
        ListCase{"ClockTimerThread", &ClockTimerThread_ComponentFactoryClass_new,
                 {"timer", "timer.thread", "timer.thread_event"}},
        ListCase{"CounterModule", &CounterModule_ComponentFactoryClass_new, {}},
        ListCase{"DX220_RTC", &zt::descriptorFactory<kRtc>, under("timer", kThreadTimerTree)},
        ListCase{"DX310_KMI", &zt::descriptorFactory<kKmi>, {"clk_divider"}},
        ListCase{"DX410_GPIO", &zt::descriptorFactory<kGpio>, {}},
        ListCase{"DX520_MCI", &zt::descriptorFactory<kMci>, {}},
        ListCase{"PS2Keyboard", &zt::descriptorFactory<kKeyboard>, under("ps2_clocktimer", kThreadTimerTree)},
        ListCase{"PS2Mouse", &zt::descriptorFactory<kMouse>, under("ps2_clocktimer", kThreadTimerTree)},
        ListCase{"DX860_Timer", &zt::descriptorFactory<kTimer>, {"clk_div1", "clk_div0", "counter0", "counter1"}},
        ListCase{"DX870_Watchdog", &zt::descriptorFactory<kWatchdog>, under("clocktimer", kThreadTimerTree)},
        ListCase{"FrequencyProbe", &FrequencyProbe_ComponentFactoryClass_new, {}},
        ListCase{"SchedulerThreadEvent", &SchedulerThreadEvent_ComponentFactoryClass_new, {}},
        ListCase{"SchedulerThread", &SchedulerThread_ComponentFactoryClass_new, {}},
        ListCase{"TestbedGPIOConnector", &zt::descriptorFactory<kTestbed>, {}}));

struct DescriptionCase {
    zt::ComponentFactory* (*factory)();
    const char* version;
    const char* category;
    uint32_t parameters;
};

TEST(FactoryLists, OwnEntriesOfTheClockTreeTypesDescribeThem) {
    const DescriptionCase cases[] = {
        {&ClockGate_ComponentFactoryClass_new, "unreleased", "", 1},
        {&ClockTimerThread64_ComponentFactoryClass_new, zt::kProductVersion, "Clocking", 0},
        {&ClockTimerThread_ComponentFactoryClass_new, zt::kProductVersion, "Clocking", 0},
        {&CounterModule_ComponentFactoryClass_new, zt::kProductVersion, "Other", 0},
        {&FrequencyProbe_ComponentFactoryClass_new, "unreleased", "", 1},
        {&SchedulerThreadEvent_ComponentFactoryClass_new, zt::kProductVersion, "Scheduler", 0},
        {&SchedulerThread_ComponentFactoryClass_new, zt::kProductVersion, "Scheduler", 0},
    };
    for (const DescriptionCase& c : cases) {
        zt::ComponentFactory* factory = c.factory();
        const zt::ComponentFactory::TargetEntry* own = factory->lookupTargetInfo("");
        ASSERT_NE(own, nullptr);
        SCOPED_TRACE(own->targetInfo->targetName);
        EXPECT_EQ(own->targetInfo->id, 0u);
        EXPECT_STREQ(own->targetInfo->version, c.version);
        EXPECT_STREQ(own->targetInfo->componentType, c.category);
        EXPECT_EQ(own->targetInfo->numberOfParameters, c.parameters);
        EXPECT_EQ(own->parameterCount, c.parameters);
        EXPECT_EQ(own->parameterInfos[c.parameters].id, 0u) << "the closing record follows the parameters";
        EXPECT_EQ(own->parameterInfos[c.parameters].maxValue, -1);
        factory->release();
    }
}

} // namespace
