#include "framework/corvan/CorvanComponent.h"

#include "framework/component/ComponentFactory.h"
#include "framework/corvan/tests/CorvanTestSupport.h"
#include "ostrel/CAOstrelInterface.h"
#include "ostrel/OstrelGlobalInstance.h"
#include "vuruvi/CAInterfaceRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace corvan_test;
using testing::ElementsAre;
using testing::HasSubstr;
using Message = std::pair<int32_t, std::string>;

namespace {

class TestContext : public zt::SimulationContext {
public:
    TestContext() { registry.RegisterInterface("zt.CAOstrelInterface", 0, &publisher); }
    vuruvi::CAInterface* getGlobalInterface() override { return &registry; }

    // A property of a registered instance, as a tool reads it.
    ostrel::r0main::OstrelValue property(const std::string& instance, const char* name) {
        ostrel::r0main::OstrelInstance tool(&global, "client.test", 0);
        ostrel::r0main::OstrelPendingRequest request("instance_getProperties", global.findInstance(instance));
        EXPECT_EQ(tool.call(request), ostrel::r0main::E_ok);
        ostrel::r0main::OstrelU64JsonReader result = request.getResult();
        ostrel::r0main::OstrelU64JsonObjectReader object = result.openObject();
        std::string member;
        ostrel::r0main::OstrelValue value;
        while (object.readNextMember(member, value))
            if (member == name)
                return value;
        return {};
    }

    ostrel::r0main::OstrelGlobalInstance global;
    zt::OstrelConnectionPublisher publisher{&global};
    vuruvi::CAInterfaceRegistry registry{"global"};
};

TEST(CorvanComponent, NamesFollowTheInstanceNamesParentsGive) {
    struct Case {
        const char* instanceName;
        const char* name;
        const char* fullName;
    } cases[] = {{"a.b:c", "c", "a.b.c"}, {"top", "top", "top"}, {"x:y:z", "z", "x:y.z"}, {"x:", "", "x."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instanceName);
        CorvanComponent component(c.instanceName, nullptr, {}, nullptr);
        EXPECT_EQ(component.getName(), c.name);
        EXPECT_EQ(component.getHierarchicalName(), c.fullName);
        EXPECT_EQ(component.makeChildInstanceName("k"), std::string(c.fullName) + ":k");
    }
}

TEST(CorvanComponent, PropertyTableKeepsTheLaterEntryAndHonoursLengths) {
    static const CorvanComponent::Property kTable[] = {
        {"version", "first", 0}, {"version", "second", 0}, {"description", "cut here", 3}, {nullptr, nullptr, 0}};
    static const zt::ComponentDescriptor kType{"Props", kTable, {}, {}, {}, {}, false};
    auto top = instantiate(zt::descriptorFactory<kType>(), "top");
    Driver driver(*top);
    EXPECT_EQ(driver.control().getProperty("version"), "second");
    EXPECT_EQ(driver.control().getProperty("description"), "cut");
    EXPECT_EQ(driver.control().getProperty("absent"), "");
}

TEST(CorvanComponent, FatalWhileHeldPrintsTheQueueAndAborts) {
    EXPECT_DEATH(
        {
            printToStandardError();
            CorvanComponent component("top", nullptr, {}, nullptr);
            component.message("careful", zt::kSeverityWarning);
            component.message("plain", 7);
            component.message("bad", zt::kSeverityError);
            component.message("boom", zt::kSeverityFatal);
        },
        "WARNING: careful\nplain\nERROR: bad\nFATAL ERROR: boom\n");
}

TEST(CorvanComponent, AfterInitMessagesNobodyReceivesAreQueuedAgainUntilAFatalOne) {
    EXPECT_DEATH(
        {
            printToStandardError();
            CorvanComponent component("top", nullptr, {}, nullptr);
            component.flushMessages();
            component.message("later", zt::kSeverityInfo);
            component.message("over", zt::kSeverityFatal);
        },
        "INFO: later\nFATAL ERROR: over\n");
}

TEST(CorvanComponent, MessagesAreHeldUntilFlushedThenDeliveredDirectly) {
    CorvanComponent component("top", nullptr, {}, nullptr);
    Driver driver(component);
    component.messagef(zt::kSeverityInfo, "%s=%d", "x", 1);
    component.flushMessagesAndPrint(false);
    EXPECT_TRUE(driver.messages().empty()) << "holding is ended by init alone";
    component.flushMessages();
    component.message("now", zt::kSeverityDebug);
    EXPECT_THAT(driver.messages(), ElementsAre(Message{1, "x=1"}, Message{2, "now"}));
}

TEST(CorvanComponent, DefaultSerializationSaysItIsMissing) {
    CorvanComponent component("top", nullptr, {}, nullptr);
    Driver driver(component);
    component.flushMessages();
    static_cast<cp::Serializable&>(component).serialize(nullptr);
    EXPECT_THAT(driver.messages(),
                ElementsAre(Message{-1, "top : component needs serialization, but it hasn't been implemented yet!\n"}));
}

TEST(CorvanComponent, ChildDebugMapsGetThisComponentsNameAsPrefix) {
    auto css = instantiate(zt::descriptorFactory<kPair>(), "css");
    Driver driver(*css);
    driver.control().configure(zt::Params());
    zt::DoviInterfaceMap map;
    static_cast<CorvanComponent&>(*css).populateChildDoviMaps(map, "top.");
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    EXPECT_THAT(keys, ElementsAre("css.a", "css.b"));
    driver.control().terminate();
}

TEST(CorvanComponent, OstrelInstanceCarriesTheTypeProperties) {
    struct Case {
        const char* executesSoftware;
        uint64_t expected;
        bool warned;
    } cases[] = {{"1", 1, false},  {"0x10", 16, false}, {"010", 8, false},
                 {"2 cores", 2, false}, {"", 0, true}, {"yes", 0, true}, {"99999999999999999999", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executesSoftware);
        const CorvanComponent::Property table[] = {{"component_name", "Thing", 0},
                                                   {"documentation_file", "doc.pdf", 0},
                                                   {"executes_software", c.executesSoftware, 0},
                                                   {nullptr, nullptr, 0}};
        TestContext context;
        {
            CorvanComponent component("sys:dev", &context, {}, table);
            Driver driver(component);
            component.flushMessages();
            component.setupDebugInterfaces({});
            EXPECT_EQ(context.property("component.sys.dev", "componentName").asString(), "Thing");
            EXPECT_EQ(context.property("component.sys.dev", "documentationFile").asString(), "doc.pdf");
            EXPECT_EQ(context.property("component.sys.dev", "version").getKind(), ostrel::r0main::U64JSON_NULL);
            EXPECT_EQ(context.property("component.sys.dev", "executesSoftware").asNumberU64(), c.expected);
            EXPECT_EQ(driver.messages().size(), c.warned ? 1u : 0u);
            if (c.warned) {
                EXPECT_EQ(driver.messages()[0].first, zt::kSeverityWarning);
                EXPECT_THAT(driver.messages()[0].second, HasSubstr("executes_software"));
            }
        }
        EXPECT_EQ(context.global.findInstance("component.sys.dev"), ostrel::r0main::kNoId);
    }
}

TEST(CorvanComponent, WithoutOstrelConnectionTheInstanceStaysUnregistered) {
    CorvanComponent component("top", nullptr, {}, nullptr);
    component.setupDebugInterfaces({});
    SUCCEED();
}

struct DomainsCase {
    const char* what;
    const char* toolConfig;
    const char* domains;
    zt::Params params;
    const char* error;  // the whole report, "" for none, or a part of it after a '~'
};

TEST(CorvanComponent, DomainConfigurationErrorsAreReportedOnceWithCarets) {
    const DomainsCase cases[] = {
        {"resolved", "cluster($n, 2)", nullptr, {{"n", "1"}}, ""},
        {"unresolved tool reference", "cluster($nosuch)", nullptr, {},
         "top: Couldn't substitute parameters into mtdomains_tool_config:-\n"
         "    cluster($nosuch)\n"
         "             ^--- HERE\n"},
        {"unparsable tool config after substitution", "a($n", nullptr, {{"n", "1"}},
         "~Couldn't parse the mtdomains_tools_config property:-\n    a($n\nwhich after substituting parameters is:-\n"
         "    a(1\n"},
        {"unparsable domains", nullptr, "a(", {}, "~Having difficulty parsing the mtdomains property:-\n    a(\n"},
        {"unresolved domain name", nullptr, "x(), c$q(1)", {},
         "top: Substituting parameters into domain names in the mtdomain property failed:-\n"
         "    x(), c$q(1)\n"
         "           ^--- HERE\n"},
    };
    for (const DomainsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CorvanComponent::Property> table;
        if (c.toolConfig)
            table.push_back({"mtdomains_tool_config", c.toolConfig, 0});
        if (c.domains)
            table.push_back({"mtdomains", c.domains, 0});
        table.push_back({nullptr, nullptr, 0});
        CorvanComponent component("top", nullptr, c.params, table.data());
        Driver driver(component);
        CorvanComponent::MtDomainsConfig config;
        component.readMtDomainsConfig(config);
        component.flushMessages();
        std::string expected = c.error;
        EXPECT_EQ(config.failed, !expected.empty());
        if (expected.empty()) {
            EXPECT_TRUE(driver.messages().empty());
            ASSERT_EQ(config.domains.size(), 1u);
            EXPECT_EQ(config.domains[0].name, "cluster");
            EXPECT_EQ(config.substitutedText, "cluster(1, 2)");
            ASSERT_EQ(config.domains[0].arguments.size(), 2u);
            EXPECT_EQ(config.domains[0].arguments[1].text, "2");
            EXPECT_EQ(config.domains[0].arguments[1].position, 11u);
            continue;
        }
        ASSERT_EQ(driver.messages().size(), 1u);
        EXPECT_EQ(driver.messages()[0].first, zt::kSeverityError);
        if (expected[0] == '~')
            EXPECT_THAT(driver.messages()[0].second, HasSubstr(expected.substr(1)));
        else
            EXPECT_EQ(driver.messages()[0].second, expected);
    }
}

} // namespace
