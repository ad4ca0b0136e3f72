#include "framework/corvan/DescriptorComponent.h"

#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/debug/DoviBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace corvan_test;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

class DescriptorComponentTest : public testing::Test {
protected:
    void SetUp() override { eventLog().clear(); }

    std::unique_ptr<zt::ComponentBase> makePair(const zt::Params& params = {}) {
        return instantiate(zt::descriptorFactory<kPair>(), "top", params);
    }
};

zt::DescriptorComponent& described(zt::ComponentBase* component) {
    return *dynamic_cast<zt::DescriptorComponent*>(component);
}

TEST_F(DescriptorComponentTest, CreatesChildrenInOrderUnderDottedNames) {
    auto top = makePair();
    EXPECT_THAT(eventLog(), ElementsAre("construct:top.a", "construct:top.b", "construct:top"));
    auto& pair = described(top.get());
    EXPECT_EQ(pair.child("a")->getHierarchicalName(), "top.a");
    EXPECT_EQ(pair.child("plain")->getHierarchicalName(), "top.plain");
    EXPECT_EQ(pair.child("a")->getName(), "a");
    EXPECT_EQ(pair.getTypeName(), "Component__TestPair");
}

TEST_F(DescriptorComponentTest, ChildSharesCarryFixedForwardedAndFilterDefaultedValues) {
    auto top = makePair({{"diagnostics", "2"}, {"a.diagnostics", "1"}, {"a.label", "A"}, {"b.label", "B"},
                         {"a.size", "0x20"}});
    auto& pair = described(top.get());
    auto& a = described(pair.child("a"));
    auto& b = described(pair.child("b"));
    EXPECT_EQ(a.intParameter("diagnostics"), 3) << "a fixed setting overrides the parent's map";
    EXPECT_EQ(a.stringParameter("label"), "A");
    EXPECT_EQ(a.intParameter("size"), 32);
    EXPECT_TRUE(a.boolParameter("secure")) << "the default text is read as a Boolean";
    EXPECT_EQ(b.intParameter("diagnostics"), 2) << "forwarded from the composite's own parameter";
    EXPECT_EQ(b.stringParameter("label"), "B") << "the filter's default only fills what the map leaves unset";
    EXPECT_EQ(b.intParameter("size"), 64) << "re-defaulted through the child's filter";
}

TEST_F(DescriptorComponentTest, PublishesPortArraysAndMakesTheConnectionList) {
    auto top = makePair();
    auto& pair = described(top.get());
    EXPECT_NE(pair.lookupPort("in[0]"), nullptr);
    EXPECT_NE(pair.lookupPort("in[1]"), nullptr);
    EXPECT_EQ(pair.lookupPort("in"), nullptr);
    EXPECT_NE(pair.lookupPort("$control"), nullptr);

    eventLog().clear();
    static_cast<ValuePort*>(pair.lookupPort("in[1]"))->setValue(7);
    EXPECT_THAT(eventLog(), testing::UnorderedElementsAre("value 7:top.a", "value 7:top.b"));
}

TEST_F(DescriptorComponentTest, WalksControlBehavioursInChildOrderSkippingChildrenWithoutThem) {
    auto top = makePair();
    Driver driver(*top);
    eventLog().clear();
    testing::internal::CaptureStderr();
    driver.control().configure(zt::Params());
    driver.control().init();
    driver.control().reset(0);
    driver.control().terminate();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_THAT(eventLog(), ElementsAre("configure:top.a", "configure:top.b", "configure:top", "init:top", "init:top.a",
                                        "init:top.b", "reset:top", "reset:top.a", "reset:top.b", "terminate:top",
                                        "terminate:top.a", "terminate:top.b"));
    EXPECT_EQ(errors, "") << "the hand-written child is skipped, not called unbound";
}

TEST_F(DescriptorComponentTest, ConfigureHandsEachChildItsShare) {
    static std::vector<std::string> seen;
    seen.clear();
    static const zt::ComponentBehaviours kRecordShare{
        nullptr, [](zt::DescriptorComponent& c, const zt::Params& p) { seen.push_back(c.getName() + "=" + p.getValue("x")); }};
    static const zt::ComponentDescriptor kRecorder{"Recorder", nullptr, {}, {}, {}, {}, false, "", &kRecordShare};
    static const zt::ComponentDescriptor kParent{
        "Parent", nullptr, {}, {},
        {{"p", &zt::descriptorFactory<kRecorder>, {}}, {"q", &zt::descriptorFactory<kRecorder>, {}}},
        {}, false, "", &kRecordShare};
    auto top = instantiate(zt::descriptorFactory<kParent>(), "top");
    Driver driver(*top);
    driver.control().configure(zt::Params{{"x", "own"}, {"p.x", "1"}, {"q.x", "2"}});
    EXPECT_THAT(seen, ElementsAre("p=1", "q=2", "top=own")) << "children are configured first";
}

TEST_F(DescriptorComponentTest, PublishesOwnTargetFirstThenChildrenFiltered) {
    zt::ComponentFactory* factory = zt::descriptorFactory<kPair>();
    ASSERT_EQ(factory->getNumberOfTargetInfos(), 3u);
    const zt::ComponentFactory::TargetEntry* own = factory->getTargetInfo(0);
    EXPECT_EQ(own->instancePath, "");
    EXPECT_STREQ(own->targetInfo->targetName, "TestPair");
    EXPECT_STREQ(own->targetInfo->version, "1.0");
    ASSERT_EQ(own->parameterCount, 1u);
    EXPECT_EQ(own->parameterInfos[0].id, 0x10000001u);

    EXPECT_EQ(factory->getTargetInfo(1)->instancePath, "a");
    const zt::ComponentFactory::TargetEntry* b = factory->lookupTargetInfo("b");
    ASSERT_NE(b, nullptr);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < b->parameterCount; ++i)
        names.push_back(b->parameterInfos[i].name);
    EXPECT_THAT(names, ElementsAre("diagnostics", "secure", "size")) << "label is hidden by the filter";
    EXPECT_EQ(b->parameterInfos[2].defaultValue, 64);
    EXPECT_EQ(b->parameterInfos[2].id, 0x1000001du);
    factory->release();
}

TEST_F(DescriptorComponentTest, HeldMessagesReachTheParentOnlyAtInit) {
    static const zt::ComponentBehaviours kWarnEarly{
        [](zt::DescriptorComponent& c) { c.report(zt::kSeverityWarning, "early " + c.getName()); }};
    static const zt::ComponentDescriptor kWarner{"Warner", nullptr, {}, {}, {}, {}, false, "", &kWarnEarly};
    static const zt::ComponentDescriptor kParent{
        "Parent", nullptr, {}, {}, {{"w", &zt::descriptorFactory<kWarner>, {}}}, {}, false, "", &kWarnEarly};
    auto top = instantiate(zt::descriptorFactory<kParent>(), "top");
    Driver driver(*top);
    driver.control().configure(zt::Params());
    EXPECT_TRUE(driver.messages().empty());
    driver.control().init();
    using Message = std::pair<int32_t, std::string>;
    EXPECT_THAT(driver.messages(), ElementsAre(Message{0, "early top"}, Message{0, "early w"}));
}

TEST_F(DescriptorComponentTest, MessagesNobodyReceivesAtInitArePrintedNotLost) {
    static const zt::ComponentBehaviours kWarnEarly{
        [](zt::DescriptorComponent& c) { c.report(zt::kSeverityError, "early " + c.getName()); }};
    static const zt::ComponentDescriptor kWarner{"Warner", nullptr, {}, {}, {}, {}, false, "", &kWarnEarly};
    auto top = instantiate(zt::descriptorFactory<kWarner>(), "top");
    Driver driver(*top, false);
    testing::internal::CaptureStdout();
    driver.control().init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR: early top\n");
}

TEST_F(DescriptorComponentTest, StopsAtResetAfterAnEarlierConfigurationError) {
    auto top = instantiate(zt::descriptorFactory<kBroken>(), "top");
    Driver driver(*top);
    driver.control().configure(zt::Params());
    driver.control().init();
    ASSERT_EQ(driver.messages().size(), 1u);
    EXPECT_EQ(driver.messages()[0].first, zt::kSeverityError);
    EXPECT_EQ(driver.messages()[0].second,
              "top: Couldn't substitute parameters into mtdomains_tool_config:-\n"
              "    cluster($nosuch)\n"
              "             ^--- HERE\n");
    eventLog().clear();
    driver.control().reset(0);
    ASSERT_EQ(driver.messages().size(), 2u);
    EXPECT_EQ(driver.messages()[1], std::make_pair(int32_t(zt::kSeverityFatal), std::string("Shutting down due to prior errors.")));
    EXPECT_THAT(eventLog(), ElementsAre("reset:top.leaf")) << "what follows a delivered fatal message is the receiver's call";
}

TEST_F(DescriptorComponentTest, ResetAfterAnUnheardErrorPrintsItThenAborts) {
    EXPECT_DEATH(
        {
            printToStandardError();
            auto top = instantiate(zt::descriptorFactory<kBroken>(), "top");
            Driver driver(*top, false);
            driver.control().init();
            driver.control().reset(0);
        },
        "ERROR: top: Couldn't substitute parameters.*FATAL ERROR: Shutting down due to prior errors\\.");
}

TEST_F(DescriptorComponentTest, DebugMapHoldsEveryAdaptorUnderItsDottedPath) {
    auto top = makePair();
    Driver driver(*top);
    driver.control().configure(zt::Params());
    zt::DoviInterfaceMap map;
    driver.control().populateDoviMap(map, "");
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    EXPECT_THAT(keys, ElementsAre("top", "top.a", "top.b"));
    auto* adaptor = dynamic_cast<zt::DoviBase*>(map["top.b"]);
    ASSERT_NE(adaptor, nullptr);
    EXPECT_STREQ(adaptor->features().targetName, "TestLeaf");
    EXPECT_STREQ(adaptor->features().targetVersion, "unreleased");
    EXPECT_TRUE(adaptor->isSetupComplete());
    vuruvi::DoviParameterInfo_t infos[8];
    uint32_t count = 0;
    ASSERT_EQ(adaptor->DoviGetParameters(0, 8, &count, infos), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(count, 4u);

    zt::DoviInterfaceMap again;
    driver.control().populateDoviMap(again, "sim.");
    EXPECT_EQ(again.count("sim.top.a"), 1u);
    driver.control().terminate();
}

TEST_F(DescriptorComponentTest, DebugMapIsBuiltAtConfigureFromChildrenConfiguredFirstAndKeepsCallerKeys) {
    auto top = makePair();
    Driver driver(*top);
    driver.control().configure(zt::Params());
    auto& pair = described(top.get());
    zt::DoviInterfaceMap childMap;
    described(pair.child("a")).populateDoviMap(childMap, "");
    ASSERT_EQ(childMap.count("a"), 1u);

    zt::DoviInterfaceMap map;
    auto* mine = reinterpret_cast<vuruvi::CAInterface*>(&map);
    map["top.a"] = mine;
    driver.control().populateDoviMap(map, "");
    EXPECT_EQ(map["top.a"], mine) << "an entry the caller already holds is kept";
    EXPECT_NE(map["top.b"], nullptr);
    EXPECT_NE(map["top"], nullptr);

    zt::DoviInterfaceMap built;
    driver.control().populateDoviMap(built, "");
    EXPECT_EQ(built["top.a"], childMap["a"]) << "the child's adaptor, made before the parent's map";
}

TEST_F(DescriptorComponentTest, NoAdaptorOutlivesTerminateInTheDebugMap) {
    auto top = makePair();
    Driver driver(*top);
    driver.control().configure(zt::Params());
    zt::DoviInterfaceMap before;
    driver.control().populateDoviMap(before, "");
    ASSERT_EQ(before.size(), 3u);
    driver.control().terminate();
    zt::DoviInterfaceMap after;
    driver.control().populateDoviMap(after, "");
    EXPECT_TRUE(after.empty()) << "the cache no longer hands out the deleted adaptors";
}

zt::ComponentFactory* noFactory() { return nullptr; }

// A child that cannot be made, a row naming it, a row naming an unpublished child port, and a
// good binding after both.
const zt::ComponentDescriptor kBadRows{
    "TestBadRows", nullptr, {}, {{"in", &zt::makePort<ValuePort>}},
    {{"a", &zt::descriptorFactory<kLeaf>, {}}, {"gone", &noFactory, {}}},
    {{"gone.out", "in"}, {"a.nope", "in"}, {"in", "a.out"}},
    false, "", nullptr,
};

TEST_F(DescriptorComponentTest, BadConnectionRowsAreReportedAndLaterBindingsStillMade) {
    testing::internal::CaptureStdout();
    auto top = instantiate(zt::descriptorFactory<kBadRows>(), "top");
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_THAT(printed, HasSubstr("findPort() failed for 'nope' in top.a (Component__TestLeaf)\n"
                                   "Published ports are:\n\t$control\t"));
    EXPECT_THAT(printed, HasSubstr("\tout\tclass corvan_test::ValuePort\n"));

    Driver driver(*top);
    eventLog().clear();
    static_cast<ValuePort*>(top->lookupPort("in"))->setValue(7);
    EXPECT_THAT(eventLog(), ElementsAre("value 7:top.a")) << "the binding after the bad rows is made";

    testing::internal::CaptureStdout();
    driver.control().init();
    testing::internal::GetCapturedStdout();
    std::vector<std::string> texts;
    for (const auto& [level, text] : driver.messages())
        texts.push_back(std::to_string(level) + " " + text);
    EXPECT_THAT(texts, ElementsAre("-1 top: could not create subcomponent 'gone'",
                                   "0 top: connection 'gone.out' to 'in' skipped: its subcomponent was not created"))
        << "an unpublished child port is no prior error; the missing child is";
}

TEST_F(DescriptorComponentTest, TheDoviPortAnswersPropertiesWithAStatus) {
    auto top = makePair();
    Driver driver(*top);
    driver.control().configure(zt::Params());
    zt::DoviInterfaceMap map;
    driver.control().populateDoviMap(map, "");
    auto* adaptor = dynamic_cast<zt::DoviBase*>(map["top"]);
    ASSERT_NE(adaptor, nullptr);
    zt::DoviProtocol& port = adaptor->doviPort();

    std::string value = "stale";
    EXPECT_EQ(port.GetProperty("version", value), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(value, "1.0");
    EXPECT_EQ(port.GetProperty("no_such_property", value), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(value, "");

    driver.control().terminate();
}

struct AccessCase {
    const char* what;
    int32_t (*function)(void*, uint32_t, void*);
    uint32_t id;
    uint64_t written;
    int32_t result;
    int64_t stored;  // diagnostics afterwards, or the value read
    const char* printed;
};

TEST_F(DescriptorComponentTest, ParameterAccessFunctions) {
    using C = zt::DescriptorComponent;
    const AccessCase cases[] = {
        {"read", &C::parameterReadFunc, 0x10000001, 0, 0, 3, ""},
        {"write clamps the whole value, not its low 32 bits", &C::parameterWriteFunc, 0x10000001, 0x100000002ull, 0,
         4, ""},
        {"write clamps into the declared range", &C::parameterWriteFunc, 0x10000001, 9, 0, 4, ""},
        {"unknown id", &C::parameterReadFunc, 0x10000002, 0, 1, 3,
         "error: Component__TestLeaf::parameter_read_func: undefined parameter id '0x10000002'\n"},
        {"unknown id on write", &C::parameterWriteFunc, 0x1000abcd, 1, 1, 3,
         "error: Component__TestLeaf::parameter_write_func: undefined parameter id '0x1000abcd'\n"},
        {"an integer through the string form", &C::parameterReadStringFunc, 0x10000001, 0, 1, 3,
         "error: Component__TestLeaf::parameter_read_string_func: undefined parameter id '0x10000001'\n"},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto top = makePair();
        void* a = described(top.get()).child("a");
        uint64_t value = c.written;
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.function(a, c.id, &value), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        if (c.function == &C::parameterReadFunc && c.result == 0) {
            EXPECT_EQ(value, uint64_t(c.stored));
        }
        EXPECT_EQ(static_cast<C*>(a)->intParameter("diagnostics"), c.stored);
    }
}

TEST_F(DescriptorComponentTest, ParameterStorageRules) {
    auto top = makePair();
    auto* a = static_cast<zt::DescriptorComponent*>(described(top.get()).child("a"));
    uint64_t value = uint64_t(1) << 32;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(a, 0x100001c3, &value), 0);
    value = 0;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(a, 0x100001c3, &value), 0);
    EXPECT_FALSE(a->boolParameter("secure"));
    value = uint64_t(1) << 32;
    zt::DescriptorComponent::parameterWriteFunc(a, 0x100001c3, &value);
    EXPECT_TRUE(a->boolParameter("secure")) << "any non-zero 64-bit value is true";

    value = 0xFFFFFFFFull;
    zt::DescriptorComponent::parameterWriteFunc(a, 0x1000001d, &value);
    EXPECT_EQ(a->intParameter("size"), 0xFFFFFFFFll) << "an unsigned word is not sign-extended";

    std::string text = "renamed";
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteStringFunc(a, 0x10000097, &text), 0);
    std::string read;
    EXPECT_EQ(zt::DescriptorComponent::parameterReadStringFunc(a, 0x10000097, &read), 0);
    EXPECT_EQ(read, "renamed");
    EXPECT_EQ(zt::DescriptorComponent::parameterReadStringFunc(a, 0x10000097, nullptr), 3);
}

} // namespace
