#include "AdapterTestSupport.h"

#include "framework/component/Banner.h"
#include "platform/adapters/ClockControls.h"
#include "platform/adapters/MSIRewriter.h"
#include "platform/adapters/OrGates.h"
#include "platform/adapters/RemapAdapters.h"
#include "platform/adapters/SmallDevices.h"
#include "vuruvi/Dovi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace adapter_test;
using namespace Tovo4_RD_Halvard_NMS;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

struct Parameter {
    const char* name;
    uint32_t id;
    const char* defaultText;
    int64_t minimum;
    int64_t maximum;
};

constexpr int64_t kLow = INT64_MIN, kHigh = INT64_MAX;

struct Type {
    zt::ComponentFactory* (*factory)();
    const char* type;
    const char* category;
    const char* description;
    bool productVersion;
    std::vector<Parameter> parameters;
    std::vector<const char*> children;
};

const Parameter kDiagnostics{"diagnostics", 0x10000001, "0", 0, 4};

const Type kTypes[] = {
    {&OrGate_ComponentFactoryClass_new, "OrGate", "Signals", "Or Gate", true, {}, {}},
    {&WideOrGate_ComponentFactoryClass_new, "WideOrGate", "Other", "Or Gate with up to 8 inputs", false,
     {kDiagnostics}, {}},
    {&WideOrGate_12x4_ComponentFactoryClass_new, "WideOrGate_12x4", "Other",
     "Or Gate with up to 48 inputs and support to num_cores", false,
     {{"num_cores", 0x1000005A, "4", 1, 8}, kDiagnostics, {"max_cores_per_cluster", 0x100000D5, "4", 1, 8}},
     {}},
    {&DEVudExclusiveSquasher_ComponentFactoryClass_new, "DEVudExclusiveSquasher", "Bus",
     "Squashes the exclusive attribute on bus transactions", true, {}, {}},
    {&DEVudSecureSquasher_ComponentFactoryClass_new, "DEVudSecureSquasher", "Bus",
     "Squashes the secure attributes on bus transactions", false,
     {{"enable", 0x100000C0, "true", kLow, kHigh}, kDiagnostics}, {}},
    {&Tovo2_Privileged_to_Secure_Mapper_ComponentFactoryClass_new, "Tovo2_Privileged_to_Secure_Mapper",
     "Peripheral", "Tovo2 Security Enabler", false, {kDiagnostics}, {}},
    {&Tovo2_PowerStateGate_ComponentFactoryClass_new, "Tovo2_PowerStateGate", "Peripheral",
     " Power State Gate to filter the access to SYSTOP domain.", false,
     {{"gate_behaviour", 0x100000C3, "0", 0, 1}, kDiagnostics}, {}},
    {&Zirid_AddrTran_ComponentFactoryClass_new, "Zirid_AddrTran", "Component",
     "Address Translator for Reference Design Subsystems", false,
     {kDiagnostics,
      {"chip_id", 0x100000AD, "0", 0, 15},
      {"chip_addr_len", 0x100000BB, "42", 42, 46},
      {"base_addr", 0x100000AB, "0", kLow, kHigh},
      {"block_size_in_bytes", 0x100000AC, "0", kLow, kHigh},
      {"lattix_config_base_addr", 0x100000BC, "0x140000000", kLow, kHigh},
      {"lattix_base_addr_from_mscp", 0x100000BD, "0", kLow, kHigh},
      {"lattix_reg_size_in_bytes", 0x100000BE, "0", kLow, kHigh}},
     {}},
    {&SwitchedClockControl_ComponentFactoryClass_new, "SwitchedClockControl", "",
     "Clock control allows input selection, rate control and gating", false, {},
     {"clkDiv1", "clkDiv2", "clkSelect", "clkGate"}},
    {&Zirid1_PLLControl_ComponentFactoryClass_new, "Zirid1_PLLControl", "Component",
     "Simulate PLL clock frequency control logic", false, {}, {"clkdiv"}},
    {&Tovo2_Timer_ComponentFactoryClass_new, "Tovo2_Timer", "Peripheral", "Tovo2 Timer", false,
     {kDiagnostics, {"timer_interval", 0x100000BF, "0", 0, -1}}, {"counter", "clk_div"}},
    {&Temperature_ComponentFactoryClass_new, "Temperature", "Peripheral",
     "Component to synthesis the temperature value of the connected core", false,
     {{"core_coefficient", 0x10000057, "0", kLow, kHigh}, {"num_cores", 0x1000005A, "4", 1, 8}, kDiagnostics},
     {}},
    {&MSIRewriter_ComponentFactoryClass_new, "MSIRewriter", "Bus",
     "Recognise writes to the GITS_TRANSLATER register and rewrite them to go to the GITS_TRANSLATE64R register.  "
     "The DeviceID is expected to be in the bottom 32 bits of ExtendedID of the transaction.  Debug transactions and "
     "reads are not rewritten.  This component can also, optionally, apply a 16 bit 'label' to the top 16 bits of "
     "the MasterID in the same way that the Labeller component does.",
     true,
     {{"ITS0-base", 0x10000015, "0", 0, -1},
      {"GITS_TRANSLATE64R_OFFSET", 0x10000014, "0x10048", 0, kHigh},
      {"log", 0x100000C1, "0", 0, 1},
      {"enable_rewriting", 0x100000C2, "true", kLow, kHigh},
      {"label", 0x10000097, "0xFFFFffff", 0, 0xFFFFFFFF}},
     {}},
    {&Tovo4_System_Time_Synchronization_Control_ComponentFactoryClass_new,
     "Tovo4_System_Time_Synchronization_Control", "Peripheral", "Tovo4 System Time Synchronization Control", false,
     {kDiagnostics}, {}},
};

void PrintTo(const Type& t, std::ostream* os) { *os << t.type; }

// Framework bus children publish no entries of their own; descriptor-built children and clock
// dividers do.
class Metadata : public testing::TestWithParam<Type> {};

TEST_P(Metadata, FactoryPublishesTheTypeItsParametersAndItsChildren) {
    const Type& t = GetParam();
    zt::ComponentFactory* factory = t.factory();
    const auto* own = factory->getTargetInfo(0);
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->targetInfo->targetName, t.type);
    EXPECT_STREQ(own->targetInfo->componentType, t.category);
    EXPECT_STREQ(own->targetInfo->description, t.description);
    EXPECT_EQ(std::string(own->targetInfo->version), t.productVersion ? zt::versionText() : "unreleased");
    ASSERT_EQ(own->parameterCount, t.parameters.size());
    for (size_t i = 0; i < t.parameters.size(); ++i) {
        const vuruvi::DoviParameterInfo_t& p = own->parameterInfos[i];
        EXPECT_STREQ(p.name, t.parameters[i].name);
        EXPECT_EQ(p.id, t.parameters[i].id) << p.name;
        EXPECT_STREQ(p.defaultString, t.parameters[i].defaultText) << p.name;
        EXPECT_EQ(p.minValue, t.parameters[i].minimum) << p.name;
        EXPECT_EQ(p.maxValue, t.parameters[i].maximum) << p.name;
        EXPECT_EQ(p.isRunTime, 0u) << p.name;
    }
    for (const char* child : t.children)
        EXPECT_NE(factory->lookupTargetInfo(child), nullptr) << child;
    factory->release();
}

TEST_P(Metadata, PropertiesUndefinedIdsAndTheExtendedFeaturesRegister) {
    const Type& t = GetParam();
    Device d(t.factory);
    d.start();
    zt::DescriptorComponent& c = d.component();
    EXPECT_EQ(d.engine.port.getProperty("component_name"), t.type);
    EXPECT_EQ(d.engine.port.getProperty("component_type"), t.category);
    EXPECT_EQ(d.engine.port.getProperty("description"), t.description);
    EXPECT_EQ(d.engine.port.getProperty("has_dovi"), "1");

    uint64_t value = 0;
    const std::string type = t.type;
    struct Access {
        int32_t (*function)(void*, uint32_t, void*);
        const char* name;
    } accesses[] = {{&zt::DescriptorComponent::parameterReadFunc, "parameter_read_func"},
                    {&zt::DescriptorComponent::parameterWriteFunc, "parameter_write_func"}};
    for (const Access& a : accesses) {
        CaptureStdout();
        EXPECT_EQ(a.function(&c, 0x100000FF, &value), 1);
        EXPECT_EQ(GetCapturedStdout(),
                  "error: Component__" + type + "::" + a.name + ": undefined parameter id '0x100000ff'\n");
        EXPECT_EQ(a.function(&c, 0x10000001, nullptr), 3);
    }
    std::string text;
    CaptureStdout();
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteStringFunc(&c, 0x10000001, &text), 1);
    EXPECT_EQ(GetCapturedStdout(), "error: Component__" + type +
                                       "::parameter_write_string_func: undefined parameter id '0x10000001'\n");

    // The extended-features register reads as an empty text.
    zt::DoviBase& adaptor = d.adaptor();
    uint32_t groupCount = 0;
    vuruvi::DoviRegGroup_t groups[4];
    ASSERT_EQ(adaptor.DoviRegGetGroups(0, 4, &groupCount, groups), vuruvi::DOVI_STATUS_OK);
    bool found = false;
    for (uint32_t g = 0; g < groupCount; ++g) {
        if (std::strcmp(groups[g].name, "ExtendedTargetFeatureRegisterGroup") != 0)
            continue;
        vuruvi::DoviRegInfo_t infos[2];
        uint32_t n = 0;
        ASSERT_EQ(adaptor.DoviRegGetMap(groups[g].groupID, 0, 2, &n, infos), vuruvi::DOVI_STATUS_OK);
        ASSERT_EQ(n, 1u);
        EXPECT_STREQ(infos[0].name, "ETFR");
        vuruvi::DoviReg_t etfr;
        etfr.regNumber = infos[0].regNumber;
        std::memset(etfr.bytes, 'z', sizeof etfr.bytes);
        uint32_t read = 0;
        ASSERT_EQ(adaptor.DoviRegRead(1, &etfr, &read, false), vuruvi::DOVI_STATUS_OK);
        EXPECT_STREQ(reinterpret_cast<const char*>(etfr.bytes), "");
        found = true;
    }
    EXPECT_TRUE(found);
}

// A debugger's write is held to the declared range, as the map's values are at construction.
TEST_P(Metadata, ParameterValuesAreClampedFromTheMapAndFromTheDebugger) {
    const Type& t = GetParam();
    for (const Parameter& p : t.parameters) {
        if (p.maximum < p.minimum || p.maximum == kHigh)
            continue;
        Device d(t.factory, {{p.name, std::to_string(p.maximum + 7)}});
        zt::DescriptorComponent& c = d.component();
        uint64_t value = 0;
        ASSERT_EQ(zt::DescriptorComponent::parameterReadFunc(&c, p.id, &value), 0);
        EXPECT_EQ(int64_t(value), p.maximum) << p.name;
        value = 0;
        ASSERT_EQ(zt::DescriptorComponent::parameterWriteFunc(&c, p.id, &value), 0);
        ASSERT_EQ(zt::DescriptorComponent::parameterReadFunc(&c, p.id, &value), 0);
        EXPECT_EQ(int64_t(value), p.minimum) << p.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Adapters, Metadata, testing::ValuesIn(kTypes),
                         [](const testing::TestParamInfo<Type>& info) { return std::string(info.param.type); });

} // namespace
