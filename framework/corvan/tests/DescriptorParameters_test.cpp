// Parameters of descriptor-built components: storage kinds, writes by id, the name lookup and
// the initial values read from the parameter map.

#include "framework/corvan/DescriptorComponent.h"

#include "framework/component/DescriptorParameterIds.h"
#include "framework/component/ParameterLog.h"
#include "framework/corvan/ParameterRows.h"
#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/debug/DoviBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

using namespace corvan_test;
using zt::DescriptorComponent;
using zt::ParameterStorage;
using testing::ElementsAre;

namespace {

constexpr int64_t kUnbounded = -1;  // a maximum below the minimum: no range

zt::ParameterRow row(const char* name, uint32_t type, int64_t value, int64_t minimum, int64_t maximum,
                     ParameterStorage storage, const char* text = "", const char* indexes = nullptr) {
    zt::ParameterRow made{name, type, value, minimum, maximum, text, name};
    made.storage = storage;
    made.indexes = indexes;
    return made;
}

const CorvanComponent::Property kKindsProperties[] = {{"version", "1.0", 0}, {nullptr, nullptr, 0}};

// One row of every storage kind; "num_timers" comes before the text it indexes.
const zt::ComponentDescriptor kKinds{
    "TestKinds",
    kKindsProperties,
    {
        row("diagnostics", vuruvi::DOVI_PARAM_INT, 0, 0, 4, ParameterStorage::FromRow),
        row("chip_id", vuruvi::DOVI_PARAM_INT, 0, 0, kUnbounded, ParameterStorage::U8),
        row("cntel0acr_implemented", vuruvi::DOVI_PARAM_BOOL, 0, 0, 1, ParameterStorage::U8),
        row("p_sernum", vuruvi::DOVI_PARAM_INT, 0, 0, kUnbounded, ParameterStorage::S32),
        row("size", vuruvi::DOVI_PARAM_INT, 0, 0, kUnbounded, ParameterStorage::U32),
        row("rev", vuruvi::DOVI_PARAM_INT, 0, 0, zt::kMax32Bits, ParameterStorage::U32),
        row("ITS0-base", vuruvi::DOVI_PARAM_INT, 0, 0, kUnbounded, ParameterStorage::U64),
        row("lattix_config_base", vuruvi::DOVI_PARAM_INT, 0x1000, 0x1000, 0x4000000000, ParameterStorage::FromRow),
        row("num_clusters", vuruvi::DOVI_PARAM_INT, 1, 1, 2, ParameterStorage::FromRow),
        row("enable_rewriting", vuruvi::DOVI_PARAM_BOOL, 0, 0, 1, ParameterStorage::FromRow, "false"),
        row("num_timers", vuruvi::DOVI_PARAM_INT, 3, 0, 8, ParameterStorage::U32, "", "frame_security"),
        row("frame_security", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, ParameterStorage::FromRow, "sss"),
        row("label", vuruvi::DOVI_PARAM_STRING, 0, 0, 0, ParameterStorage::FromRow, "kinds"),
    },
    {},
    {},
    {},
    true,
    "Every storage kind",
};

uint32_t idOf(const char* name) { return zt::platformParameterId(name); }

class DescriptorParametersTest : public testing::Test {
protected:
    DescriptorComponent& make(const zt::Params& params = {}) {
        top_ = instantiate(zt::descriptorFactory<kKinds>(), "top", params);
        return *dynamic_cast<DescriptorComponent*>(top_.get());
    }
    uint64_t read(const char* name) {
        uint64_t value = 0xDEAD;
        EXPECT_EQ(DescriptorComponent::parameterReadFunc(top_.get(), idOf(name), &value), 0) << name;
        return value;
    }

    std::unique_ptr<zt::ComponentBase> top_;
};

struct StorageCase {
    const char* what;
    const char* name;
    uint64_t written;
    uint64_t readBack;
};

TEST_F(DescriptorParametersTest, EachStorageKindKeepsWhatItsWidthHoldsAndReadsBackExtended) {
    const StorageCase cases[] = {
        {"u8 keeps the low byte", "chip_id", 0x1FF, 0xFF},
        {"a byte Boolean keeps the byte as given", "cntel0acr_implemented", 0x1FE, 0xFE},
        {"s32 reads back sign-extended", "p_sernum", 0xFFFFFFFF, ~uint64_t(0)},
        {"s32 takes the low word", "p_sernum", 0x100000007ull, 7},
        {"u32 reads back zero-extended", "size", 0xFFFFFFFF, 0xFFFFFFFF},
        {"u32 without a range wraps at 2^32", "size", uint64_t(1) << 32, 0},
        {"u64 keeps all 64 bits", "ITS0-base", 0xFEDCBA9876543210ull, 0xFEDCBA9876543210ull},
        {"a range beyond 32 bits is kept in 64", "lattix_config_base", 0x4000000000ull, 0x4000000000ull},
        {"Boolean: any non-zero 64-bit value is true", "enable_rewriting", uint64_t(1) << 32, 1},
        {"Boolean: 2 is true", "enable_rewriting", 2, 1},
        {"Boolean: 0 is false", "enable_rewriting", 0, 0},
    };
    for (const StorageCase& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        uint64_t value = c.written;
        testing::internal::CaptureStdout();
        EXPECT_EQ(DescriptorComponent::parameterWriteFunc(top_.get(), idOf(c.name), &value), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(read(c.name), c.readBack);
    }
}

TEST_F(DescriptorParametersTest, StringFormsCopyAndSkipACopyOntoThemselves) {
    DescriptorComponent& c = make();
    std::string own = "renamed";
    EXPECT_EQ(DescriptorComponent::parameterWriteStringFunc(&c, idOf("label"), &own), 0);
    auto& stored = const_cast<std::string&>(c.stringParameter("label"));
    EXPECT_EQ(DescriptorComponent::parameterWriteStringFunc(&c, idOf("label"), &stored), 0);
    EXPECT_EQ(DescriptorComponent::parameterReadStringFunc(&c, idOf("label"), &stored), 0);
    std::string out;
    EXPECT_EQ(DescriptorComponent::parameterReadStringFunc(&c, idOf("label"), &out), 0);
    EXPECT_EQ(out, "renamed");
}

struct ClampCase {
    const char* what;
    const char* name;
    uint64_t written;
    uint64_t stored;
};

TEST_F(DescriptorParametersTest, IntegerWritesByIdAreClampedIntoTheDeclaredRange) {
    const ClampCase cases[] = {
        {"above the maximum", "diagnostics", 9, 4},
        {"a signed -1 below the minimum", "diagnostics", ~uint64_t(0), 0},
        {"a large value never wraps into the range", "diagnostics", 0x100000002ull, 4},
        {"num_clusters above", "num_clusters", 7, 2},
        {"num_clusters below", "num_clusters", 0, 1},
        {"a 32-bit range", "rev", uint64_t(1) << 32, 0xFFFFFFFF},
        {"a 64-bit range, above", "lattix_config_base", 0x8000000000ull, 0x4000000000ull},
        {"a 64-bit range, below", "lattix_config_base", 0x10, 0x1000},
        {"a count never passes the text it indexes", "num_timers", 7, 3},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        uint64_t value = c.written;
        EXPECT_EQ(DescriptorComponent::parameterWriteFunc(top_.get(), idOf(c.name), &value), 0);
        EXPECT_EQ(read(c.name), c.stored);
    }
}

TEST_F(DescriptorParametersTest, ACountFollowsTheTextItIndexes) {
    DescriptorComponent& c = make({{"num_timers", "8"}, {"frame_security", "ssss"}});
    EXPECT_EQ(c.intParameter("num_timers"), 4) << "limited by the text applied after it";
    std::string shorter = "s";
    EXPECT_EQ(DescriptorComponent::parameterWriteStringFunc(&c, idOf("frame_security"), &shorter), 0);
    EXPECT_EQ(c.intParameter("num_timers"), 1) << "a shorter text takes the count down";
    std::string longer = "ssssssss";
    DescriptorComponent::parameterWriteStringFunc(&c, idOf("frame_security"), &longer);
    uint64_t value = 6;
    DescriptorComponent::parameterWriteFunc(&c, idOf("num_timers"), &value);
    EXPECT_EQ(c.intParameter("num_timers"), 6);
}

TEST_F(DescriptorParametersTest, NullPointersGiveThreeWithoutOutputEvenForUnknownIds) {
    DescriptorComponent& c = make();
    testing::internal::CaptureStdout();
    EXPECT_EQ(DescriptorComponent::parameterReadFunc(&c, 0x12345678, nullptr), 3);
    EXPECT_EQ(DescriptorComponent::parameterWriteFunc(&c, idOf("diagnostics"), nullptr), 3);
    EXPECT_EQ(DescriptorComponent::parameterWriteStringFunc(&c, idOf("label"), nullptr), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(c.intParameter("diagnostics"), 0);
}

TEST_F(DescriptorParametersTest, NameLookupAnswersZeroForUnknownAndAllOnesForEmpty) {
    DescriptorComponent& c = make();
    EXPECT_EQ(c.parameterId("diagnostics"), 0x10000001u);
    EXPECT_EQ(c.parameterId("frame_security"), 0x10000099u);
    EXPECT_EQ(c.parameterId("Diagnostics"), 0u) << "names match case and all";
    EXPECT_EQ(c.parameterId("nosuch"), 0u);
    EXPECT_EQ(c.parameterId(""), 0xFFFFFFFFu);

    using Tovo4_RD_Halvard_NMS::lookupPpuParameterId;
    EXPECT_EQ(lookupPpuParameterId(nullptr, ""), 0xFFFFFFFFu);
    EXPECT_EQ(lookupPpuParameterId(nullptr, "Diagnostics"), 0u);
    EXPECT_EQ(lookupPpuParameterId(nullptr, "diagnostics"), 0x10000001u);
    EXPECT_EQ(lookupPpuParameterId(nullptr, "ppu_revision"), 0x100000CAu);
    EXPECT_EQ(lookupPpuParameterId(nullptr, "ppu_revisio"), 0u);
}

zt::ComponentDescriptor errorOnlyWrites(zt::ComponentDescriptor descriptor) {
    descriptor.errorOnlyWrites = true;
    return descriptor;
}
const zt::ComponentDescriptor kTimer = errorOnlyWrites({"DX860_Timer", nullptr, {}, {}, {}, {}, false, "", nullptr});
const zt::ComponentDescriptor kDebugUnit = errorOnlyWrites(
    {"Merrow_DebugUnit", nullptr, {{"diagnostics", vuruvi::DOVI_PARAM_INT, 2, 0, 4, "", "Diagnostics"}}, {}, {}, {},
     false, "", nullptr});

TEST_F(DescriptorParametersTest, ErrorOnlyWriteFunctionsReportEveryIdAsUndefined) {
    auto timer = instantiate(zt::descriptorFactory<kTimer>(), "timer");
    uint64_t value = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(DescriptorComponent::parameterWriteFunc(timer.get(), 0x10000001, &value), 1);
    EXPECT_EQ(DescriptorComponent::parameterWriteFunc(timer.get(), 0x10000001, nullptr), 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__DX860_Timer::parameter_write_func: undefined parameter id '0x10000001'\n");

    // Its own parameter is refused too, from the initial value on; reads still serve it.
    testing::internal::CaptureStdout();
    auto unit = instantiate(zt::descriptorFactory<kDebugUnit>(), "debug");
    EXPECT_EQ(DescriptorComponent::parameterWriteFunc(unit.get(), 0x10000001, &value), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "error: Component__Merrow_DebugUnit::parameter_write_func: undefined parameter id '0x10000001'\n"
              "error: Component__Merrow_DebugUnit::parameter_write_func: undefined parameter id '0x10000001'\n");
    EXPECT_EQ(DescriptorComponent::parameterReadFunc(unit.get(), 0x10000001, &value), 0);
    EXPECT_EQ(value, 0u);
}

TEST_F(DescriptorParametersTest, AnIntegerTextThatDoesNotParseIsReportedAndTheDefaultUsed) {
    struct Case {
        const char* text;
        int64_t diagnostics;
        const char* warning;  // null: none
    };
    const Case cases[] = {
        {"abc", 0, "top: parameter 'diagnostics': 'abc' is not an integer; the default 0 is used"},
        {"2abc", 0, "top: parameter 'diagnostics': '2abc' is not an integer; the default 0 is used"},
        {"0x3", 3, nullptr},
        {" 2 ", 2, nullptr},
        {"TRUE", 1, nullptr},
        {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DescriptorComponent& component = make({{"diagnostics", c.text}});
        EXPECT_EQ(component.intParameter("diagnostics"), c.diagnostics);
        Driver driver(*top_);
        driver.control().init();
        std::vector<std::string> texts;
        for (const auto& [level, text] : driver.messages())
            texts.push_back(std::to_string(level) + " " + text);
        if (c.warning)
            EXPECT_THAT(texts, ElementsAre(std::string("0 ") + c.warning));
        else
            EXPECT_THAT(texts, ElementsAre());
    }
}

TEST_F(DescriptorParametersTest, BooleanTextsAcceptTheFalseWords) {
    const std::pair<const char*, int64_t> cases[] = {{"off", 0}, {"no", 0}, {"F", 0}, {"0", 0},
                                                     {"00", 1}, {"on", 1}, {"yes", 1}};
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(make({{"enable_rewriting", text}}).intParameter("enable_rewriting"), expected);
    }
    EXPECT_EQ(make().intParameter("enable_rewriting"), 0) << "the default comes from the default string";
}

// A composite that re-defaults its child's 64-bit window through its filter.
const ParameterFilter kWindowFilter{
    {0x10000055, "lattix_config_base", vuruvi::DOVI_PARAM_INT, "Window", 0, 0x1000, 0x8000000000, 0x4000000000, ""},
};
const zt::ComponentDescriptor kWindowParent{
    "TestWindowParent", kKindsProperties, {}, {},
    {{"kinds", &zt::descriptorFactory<kKinds>, {{"lattix_config_base", nullptr, nullptr}}, &kWindowFilter}},
    {}, false, "", nullptr};

TEST_F(DescriptorParametersTest, SixtyFourBitValuesTravelFromTextThroughFiltersToDoviRecords) {
    DescriptorComponent& fromText = make({{"lattix_config_base", "0x4000000000"}, {"ITS0-base", "-1"}});
    EXPECT_EQ(fromText.intParameter("lattix_config_base"), 0x4000000000);
    EXPECT_EQ(fromText.parameterText("ITS0-base"), "18446744073709551615");

    Driver driver(*top_);
    driver.control().configure(zt::Params());
    zt::DoviInterfaceMap map;
    driver.control().populateDoviMap(map, "");
    auto* adaptor = dynamic_cast<zt::DoviBase*>(map["top"]);
    ASSERT_NE(adaptor, nullptr);
    vuruvi::DoviParameterValue_t value(0x10000055, vuruvi::DOVI_PARAM_INT, 0, "");
    uint32_t count = 0;
    ASSERT_EQ(adaptor->DoviGetParameterValues(1, &count, &value), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(value.intValue, 0x4000000000);
    value.intValue = 0x2000000000;
    vuruvi::DoviFactoryErrorMessage_t error;
    ASSERT_EQ(adaptor->DoviSetParameters(1, &value, &error), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(fromText.intParameter("lattix_config_base"), 0x2000000000);
    driver.control().terminate();

    auto parent = instantiate(zt::descriptorFactory<kWindowParent>(), "parent");
    auto* child = dynamic_cast<DescriptorComponent&>(*parent).child("kinds");
    EXPECT_EQ(dynamic_cast<DescriptorComponent*>(child)->intParameter("lattix_config_base"), 0x4000000000)
        << "the filter's 64-bit default reaches the child";
}

const zt::ComponentDescriptor kKeys{
    "RootKeyStorage",
    kKindsProperties,
    {zt::textRow("private_key", "00112233aabbccdd", "Private key"), zt::textRow("public_key", "4455", "Public key")},
    {}, {}, {}, true, "Keys"};
const zt::ComponentDescriptor kKeyHolder{
    "TestKeyHolder", kKindsProperties, {}, {}, {{"rootkeys", &zt::descriptorFactory<kKeys>, {}}}, {}, false, "", nullptr};

TEST_F(DescriptorParametersTest, KeysKeepTheirDefaultsAndDoviReadsButTheParameterLogShowsThemMasked) {
    zt::getGlobalData().paramLog.clear();
    ::setenv("ZARARAD_LOGPARAMS", "1", 1);
    auto holder = instantiate(zt::descriptorFactory<kKeyHolder>(), "top",
                              {{"rootkeys.private_key", "ffeeddccbbaa0099"}});
    std::ostringstream log;
    ParamsLogger::print(log);
    ::unsetenv("ZARARAD_LOGPARAMS");
    EXPECT_EQ(log.str().find("ffeeddcc"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("private_key: ********\n"), std::string::npos) << log.str();

    auto& keys = *dynamic_cast<DescriptorComponent*>(dynamic_cast<DescriptorComponent&>(*holder).child("rootkeys"));
    EXPECT_EQ(keys.stringParameter("private_key"), "ffeeddccbbaa0099") << "the component keeps the real value";
    Driver driver(*holder);
    driver.control().configure(zt::Params());
    zt::DoviInterfaceMap map;
    driver.control().populateDoviMap(map, "");
    auto* adaptor = dynamic_cast<zt::DoviBase*>(map["top.rootkeys"]);
    ASSERT_NE(adaptor, nullptr);
    vuruvi::DoviParameterValue_t value(idOf("private_key"), vuruvi::DOVI_PARAM_STRING, 0, "");
    uint32_t count = 0;
    ASSERT_EQ(adaptor->DoviGetParameterValues(1, &count, &value), vuruvi::DOVI_STATUS_OK);
    EXPECT_STREQ(value.stringValue, "ffeeddccbbaa0099") << "a debugger still reads it";
    vuruvi::DoviParameterInfo_t info;
    ASSERT_EQ(adaptor->DoviGetParameterInfo("private_key", &info), vuruvi::DOVI_STATUS_OK);
    EXPECT_STREQ(info.defaultString, "00112233aabbccdd") << "and its default";
    driver.control().terminate();
}

const zt::ComponentDescriptor kUnnumbered{
    "TestUnnumbered", kKindsProperties,
    {{"unnumbered_a", vuruvi::DOVI_PARAM_INT, 1, 0, 9, "", "A"}, {"unnumbered_b", vuruvi::DOVI_PARAM_INT, 2, 0, 9, "", "B"}},
    {}, {}, {}, false, "", nullptr};

TEST_F(DescriptorParametersTest, RowsWithoutAnIdAreReportedButEachKeepsItsOwnValue) {
    auto top = instantiate(zt::descriptorFactory<kUnnumbered>(), "top", {{"unnumbered_b", "7"}});
    auto& c = dynamic_cast<DescriptorComponent&>(*top);
    EXPECT_EQ(c.intParameter("unnumbered_a"), 1);
    EXPECT_EQ(c.intParameter("unnumbered_b"), 7);
    Driver driver(*top);
    driver.control().init();
    ASSERT_EQ(driver.messages().size(), 2u);
    EXPECT_EQ(driver.messages()[1].second, "top: parameter 'unnumbered_b' has no platform-wide id");
}

} // namespace
