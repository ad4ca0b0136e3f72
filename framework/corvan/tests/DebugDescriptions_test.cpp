#include "framework/corvan/DebugDescriptions.h"

#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/debug/DoviBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace corvan_test;

namespace {

const zt::ComponentBehaviours kSetsFeatures{
    [](zt::DescriptorComponent& c) { c.setExtendedTargetFeatures("on:" + c.getName()); }};

const zt::ComponentDescriptor kPlainLeaf{
    "PlainLeaf", nullptr, {{"diagnostics", vuruvi::DOVI_PARAM_INT, 2, 0, 4, "2", "Diagnostics", false, false}},
    {}, {}, {}, true, "", &kSetsFeatures};
const zt::ComponentDescriptor kSilentLeaf{"SilentLeaf", nullptr, {}, {}, {}, {}, true, ""};

// The adaptor of a configured component of the descriptor.
class Configured {
public:
    explicit Configured(zt::ComponentFactory* factory) : component_(instantiate(factory, "leaf")), driver_(*component_) {
        driver_.control().configure(zt::Params());
        zt::DoviInterfaceMap map;
        driver_.control().populateDoviMap(map, "");
        adaptor = dynamic_cast<zt::DoviBase*>(map["leaf"]);
    }
    ~Configured() { driver_.control().terminate(); }

    zt::DoviBase* adaptor = nullptr;

private:
    std::unique_ptr<zt::ComponentBase> component_;
    Driver driver_;
};

TEST(DebugDescriptions, ComponentWithoutDeviceRegistersShowsOnlyEtfr) {
    struct Case {
        zt::ComponentFactory* (*factory)();
        const char* features;
    };
    for (const Case& c : {Case{&zt::descriptorFactory<kPlainLeaf>, "on:leaf"},
                          Case{&zt::descriptorFactory<kSilentLeaf>, ""}}) {
        Configured leaf(c.factory());
        ASSERT_NE(leaf.adaptor, nullptr);
        vuruvi::DoviRegGroup_t groups[4];
        uint32_t groupCount = 0;
        ASSERT_EQ(leaf.adaptor->DoviRegGetGroups(0, 4, &groupCount, groups), vuruvi::DOVI_STATUS_OK);
        ASSERT_EQ(groupCount, 1u);
        EXPECT_STREQ(groups[0].name, "ExtendedTargetFeatureRegisterGroup");
        EXPECT_TRUE(groups[0].groupFlag) << "a pseudo-register group";
        ASSERT_EQ(groups[0].numRegsInGroup, 1u);

        vuruvi::DoviRegInfo_t registers[4];
        uint32_t registerCount = 0;
        ASSERT_EQ(leaf.adaptor->DoviRegGetMap(groups[0].groupID, 0, 4, &registerCount, registers),
                  vuruvi::DOVI_STATUS_OK);
        ASSERT_EQ(registerCount, 1u);
        EXPECT_STREQ(registers[0].name, "ETFR");
        EXPECT_STREQ(registers[0].description, "Extended Target Features");
        EXPECT_EQ(registers[0].display, vuruvi::DOVI_REGTYPE_STRING);
        EXPECT_EQ(registers[0].attribute, vuruvi::DOVI_REG_READ_ONLY);
        EXPECT_EQ(registers[0].bitsWide, 0u);
        EXPECT_TRUE(registers[0].hasSideEffects);

        vuruvi::DoviReg_t value;
        value.regNumber = registers[0].regNumber;
        std::memset(value.bytes, 'z', sizeof value.bytes);
        uint32_t read = 0;
        ASSERT_EQ(leaf.adaptor->DoviRegRead(1, &value, &read, false), vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(read, 1u);
        EXPECT_STREQ(reinterpret_cast<const char*>(value.bytes), c.features);
    }
}

TEST(DebugDescriptions, ParameterAccessRecordsComeFromTheParameterRows) {
    Configured leaf(zt::descriptorFactory<kPlainLeaf>());
    ASSERT_NE(leaf.adaptor, nullptr);
    vuruvi::DoviParameterValue_t values[1];
    values[0].parameterID = 0x10000001;
    values[0].dataType = vuruvi::DOVI_PARAM_INT;
    uint32_t read = 0;
    ASSERT_EQ(leaf.adaptor->DoviGetParameterValues(1, &read, values), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(read, 1u);
    EXPECT_EQ(values[0].intValue, 2);
}

TEST(DebugDescriptions, DeviceTablesCloseWithEtfrAsIdOne) {
    const std::string features = "f";
    zt::DoviRegisterTableEntry ctrl;
    ctrl.description.name = "CTRL";
    ctrl.description.id = 0;
    ctrl.hasDelegates = true;
    zt::DoviRegisterTableEntry data;
    data.description.name = "DATA";
    data.description.id = 4;
    zt::DoviRegisterDelegates ctrlDelegates;
    ctrlDelegates.value = &ctrl;

    const zt::DebugRegisterTables tables = zt::debugRegisterTables(features, {ctrl, data}, {ctrlDelegates});
    ASSERT_EQ(tables.registers.size(), 3u);
    const zt::DoviRegisterTableEntry& etfr = tables.registers.back();
    EXPECT_EQ(etfr.description.name, "ETFR");
    EXPECT_EQ(etfr.description.id, 1u);
    EXPECT_TRUE(etfr.hasDelegates);
    ASSERT_EQ(tables.delegates.size(), 2u) << "CTRL's, then ETFR's";
    EXPECT_EQ(tables.delegates[0].value, &ctrl);
    std::string text;
    EXPECT_EQ(tables.delegates[1].textRead(0u, text, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(text, "f");

    EXPECT_EQ(zt::debugRegisterTables(features).registers.back().description.id, 0u)
        << "ETFR alone has id 0";
}

} // namespace
