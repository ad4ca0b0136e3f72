#include "platform/filters/FilterRows.h"

#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace Tovo4_RD_Halvard_NMS;
using vuruvi::DOVI_PARAM_INT;
using vuruvi::DoviParameterInfo_t;

constexpr int64_t kLowest = INT64_MIN;
constexpr int64_t kHighest = INT64_MAX;

struct RowCase {
    const char* parent;
    const char* child;
    const char* parameter;
    uint32_t id;
    const char* value;    // what the parent writes, when fixed
    const char* fromOwn;  // the parent's parameter it copies, when bound
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.parent << "." << c.child; }

const RowCase kRows[] = {
    {"RAMDevice", "bus_slave", "size", 0x5000001D, nullptr, "size"},
    {"DX140_Uart", "busslave", "size", 0x9000001D, "4096", nullptr},
    {"DX220_RTC", "busslave", "size", 0x9000001D, "4096", nullptr},
    {"DX310_KMI", "busslave", "size", 0x9000001D, "4096", nullptr},
    {"DX410_GPIO", "busslave", "size", 0x9000001D, "4096", nullptr},
    {"DX520_MCI", "busslave", "size", 0x9000001D, "4096", nullptr},
    {"DX860_Timer", "busslave", "size", 0x9000001D, "4096", nullptr},
    {"DX870_Watchdog", "busslave", "size", 0x9000001D, "4096", nullptr},
    {"DX880_SysCtrl", "busslave", "size", 0x9000001D, "4096", nullptr},
    {"IntelStrataFlashJ3", "mbs", "size", 0x5000001D, nullptr, "size"},
    {"IntelStrataFlashJ3", "rmbs", "size", 0x5000001D, nullptr, "size"},
    {"Hulmo_Watchdog", "busslave", "size", 0x9000001D, "4096", nullptr},
};

class FilterRows : public testing::TestWithParam<RowCase> {};

TEST_P(FilterRows, HideTheParameterTheParentSetsAndSayWhatItWrites) {
    const RowCase& c = GetParam();
    const ParameterFilter* filter = childFilter(c.parent, c.child);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter, childFilter(c.parent, c.child)) << "built once";
    ASSERT_EQ(filter->entries().size(), 1u);
    const DoviParameterInfo_t& entry = filter->entries().begin()->second;
    EXPECT_EQ(entry.id, c.id);
    EXPECT_STREQ(entry.name, c.parameter);
    EXPECT_EQ(entry.minValue, kLowest);
    EXPECT_EQ(entry.maxValue, kHighest);

    // The child's own list loses the parameter; the others pass unchanged.
    const DoviParameterInfo_t childInfos[] = {
        {c.id & ParameterFilter::kIdMask, c.parameter, DOVI_PARAM_INT, "", 0, 0, 100, 1, "1"},
        {0x10000001, "diagnostics", DOVI_PARAM_INT, "Diagnostics", 0, 0, 4, 0, "0"},
    };
    std::vector<DoviParameterInfo_t> listed;
    filter->filterParameterInfos(childInfos, 2, "", listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_STREQ(listed[0].name, "diagnostics");
    EXPECT_EQ(listed[0].maxValue, 4);

    // Its whole range leaves every value as it is.
    for (int64_t value : {kLowest, int64_t(-1), int64_t(0), int64_t(4096), kHighest}) {
        vuruvi::DoviParameterValue_t set(c.id & ParameterFilter::kIdMask, DOVI_PARAM_INT, value, "");
        filter->clampValue(set);
        EXPECT_EQ(set.intValue, value);
    }

    const std::vector<zt::ChildSetting> settings = childFilterSettings(c.parent, c.child);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_STREQ(settings[0].parameter, c.parameter);
    EXPECT_STREQ(settings[0].value ? settings[0].value : "", c.value ? c.value : "");
    EXPECT_STREQ(settings[0].fromOwn ? settings[0].fromOwn : "", c.fromOwn ? c.fromOwn : "");
}

INSTANTIATE_TEST_SUITE_P(Platform, FilterRows, testing::ValuesIn(kRows));

TEST(FilterRowsTable, HoldsEveryRowAndNothingForOtherChildren) {
    EXPECT_EQ(platformFilterRows().size(), 19u);
    EXPECT_EQ(childFilter("DX140_Uart", "timer"), nullptr);
    EXPECT_EQ(childFilter("dx140_uart", "busslave"), nullptr) << "type names are matched exactly";
    EXPECT_TRUE(childFilterSettings("Nothing", "busslave").empty());
}

TEST(FilterRowsTable, KindsSetTheTopBitsAndARedefaultedEntryClamps) {
    const ParameterFilterRow row{
        "Parent",
        "child",
        {{"fixed", ParameterFilterEntry::Kind::Fixed, {0x10000001, "x", DOVI_PARAM_INT, "", 0, 0, 9, 0, "0"}},
         {"bound", ParameterFilterEntry::Kind::Bound, {0x90000002, "y", DOVI_PARAM_INT, "", 0, 0, 9, 0, "0"}},
         {"sub.level", ParameterFilterEntry::Kind::Redefaulted,
          {0x10000003, "level", DOVI_PARAM_INT, "Level", 0, 1, 3, 2, "2"}}}};
    const ParameterFilter filter(row);
    const auto& entries = filter.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("fixed").id, 0x90000001u);
    EXPECT_EQ(entries.at("bound").id, 0x50000002u) << "the row's kind replaces stray bits";
    EXPECT_EQ(entries.at("sub.level").id, 0x10000003u);

    vuruvi::DoviParameterValue_t value(0x10000003, DOVI_PARAM_INT, 7, "");
    filter.clampValue(value);
    EXPECT_EQ(value.intValue, 3);
    zt::Params share;
    filter.applyFixedValue(share["sub.level"], "sub.level");
    EXPECT_EQ(share.getValue("sub.level"), "2");
}

// A parent of a filtered child writes the row's values into the child's share over what the
// host gave, without a word.
const zt::ComponentDescriptor kSlaveLike{
    "SlaveLike", nullptr, {{"size", DOVI_PARAM_INT, 0, kLowest, kHighest, "0", "Size"}}, {}, {}, {}, false, ""};

zt::ComponentDescriptor parentOf(const char* type, const char* child) {
    zt::ComponentDescriptor d;
    d.type = type;
    d.parameters = {{"size", DOVI_PARAM_INT, 0x100, kLowest, kHighest, "0x100", "Size"}};
    d.children = {{child, &zt::descriptorFactory<kSlaveLike>, childFilterSettings(type, child), childFilter(type, child)}};
    d.hasDovi = false;
    return d;
}

const zt::ComponentDescriptor kRam = parentOf("RAMDevice", "bus_slave");
const zt::ComponentDescriptor kUart = parentOf("DX140_Uart", "busslave");

TEST(FilterRowsTable, ParentWritesFixedAndBoundValuesOverTheHostsSilently) {
    struct Case {
        const zt::ComponentDescriptor* parent;
        const char* child;
        int64_t expected;
    };
    for (const Case& c : {Case{&kRam, "bus_slave", 0x2000}, Case{&kUart, "busslave", 4096}}) {
        const zt::Params params{{"size", "0x2000"}, {std::string(c.child) + ".size", "7"}};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::unique_ptr<zt::ComponentBase> parent(
            zt::DescriptorComponentFactory(*c.parent).instantiate("top", nullptr, params));
        const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        auto& made = dynamic_cast<zt::DescriptorComponent&>(*parent);
        auto* child = dynamic_cast<zt::DescriptorComponent*>(made.child(c.child));
        ASSERT_NE(child, nullptr) << c.parent->type;
        EXPECT_EQ(child->intParameter("size"), c.expected) << c.parent->type;
        EXPECT_EQ(out, "") << c.parent->type;

        // The parent's factory does not publish the child's size.
        zt::DescriptorComponentFactory factory(*c.parent);
        const zt::ComponentFactory::TargetEntry* published = factory.lookupTargetInfo(c.child);
        ASSERT_NE(published, nullptr);
        EXPECT_EQ(published->parameterCount, 0u);
    }
}

} // namespace
