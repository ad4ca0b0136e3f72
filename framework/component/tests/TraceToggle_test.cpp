#include "framework/component/TraceToggle.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every enable and disable of every unit, in call order: "+name" and "-name".
using Log = std::vector<std::string>;

struct Unit : ToggleZubInterface {
    Unit(std::string name, Log& log) : name(std::move(name)), log(log) {}
    std::string name;
    Log& log;
    vuruvi::CAInterface* ObtainInterface(const char* ifName, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::string(ifName) == IFNAME() ? this : nullptr;
    }
    void enable() override { log.push_back("+" + name); }
    void disable() override { log.push_back("-" + name); }
};

struct Plain : vuruvi::CAInterface {
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
};

struct Registry : zt::ComponentRegistry {
    std::map<std::string, vuruvi::CAInterface*> entries;
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    vuruvi::CAInterface* lookupComponent(const char* name) override {
        auto it = entries.find(name ? name : "");
        return it == entries.end() ? nullptr : it->second;
    }
    void registerComponent(const char* name, vuruvi::CAInterface* c) override { entries[name] = c; }
    void unregisterComponent(const char* name) override { entries.erase(name); }
    void enumerateComponents(ComponentListVisitor* visitor) override {
        for (auto& [name, c] : entries) visitor->visit(name.c_str(), c);
    }
};

// Two trace units, Insn and Stats, a unit-like component that is not named as one, and a
// component named as a unit that lacks the interface.
class TraceToggleTest : public ::testing::Test {
protected:
    Log log;
    Unit insn{"Insn", log}, stats{"Stats", log}, stray{"Stray", log};
    Plain plain;
    Registry registry;
    TraceToggleHandle handle;
    std::string warnings, errors;

    void SetUp() override {
        registry.registerComponent("ToggleZubInterfaceInsn", &insn);
        registry.registerComponent("ToggleZubInterfaceStats", &stats);
        registry.registerComponent("Stray", &stray);
        registry.registerComponent("ToggleZubInterfaceBroken", &plain);
    }

    void configure(const std::string& json, zt::ComponentRegistry* r) {
        auto result = handle.configure(json, r);
        warnings = result.first;
        errors = result.second;
    }
    void configure(const std::string& json) { configure(json, &registry); }

    // The unit calls the lines cause, after those of configure are cleared.
    Log linesGive(std::initializer_list<const char*> lines) {
        log.clear();
        for (const char* line : lines) handle.onLine(line);
        return log;
    }
};

TEST_F(TraceToggleTest, AStartTokenAloneTogglesEveryUnitOfTheRegistry) {
    configure(R"({"start": "Test0"})");
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(handle.enabled());
    EXPECT_EQ(log, (Log{"-Insn", "-Stats"}));  // off until the start token, in registry order
    EXPECT_EQ(linesGive({"Test", "Test0 ", "Test0"}), (Log{"+Insn", "+Stats"}));
}

TEST_F(TraceToggleTest, LinesMatchByMethod) {
    struct Case {
        const char* json;
        std::vector<const char*> lines;
        Log expected;
    } cases[] = {
        {R"({"start": "A", "stop_exact": "B", "units": ["Insn"]})", {"A", "AB", "B", "A"}, {"+Insn", "-Insn", "+Insn"}},
        {R"({"start": "A", "units": ["Insn"]})", {"\nA\r", "x"}, {"+Insn"}},
        {R"({"start_substr": "boot", "stop_substr": "halt", "units": ["Insn"]})",
         {"now booting", "rebooting", "system halted"},
         {"+Insn", "-Insn"}},
        // Only a stop token: the units are on from start-up.
        {R"({"stop": "B", "units": ["Insn"]})", {"A", "B", "B"}, {"-Insn"}},
        // "start" followed by anything else is an exact start clause too.
        {R"({"startup": "A", "units": ["Insn"]})", {"A"}, {"+Insn"}},
        {R"([{"start": "A", "units": ["Insn"]}, {"start": "A", "units": ["Stats", "Insn"]}])",
         {"A"},
         {"+Insn", "+Stats", "+Insn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        TraceToggleHandle fresh;
        log.clear();
        auto result = fresh.configure(c.json, &registry);
        EXPECT_EQ(result.first, "");
        EXPECT_EQ(result.second, "");
        log.clear();
        for (const char* line : c.lines) fresh.onLine(line);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(TraceToggleTest, UnitsThatAreNotRequiredMayBeMissing) {
    configure(R"({"start": "A", "units": ["Absent", "Insn"], "required": false})");
    EXPECT_EQ(errors, "");
    EXPECT_EQ(linesGive({"A"}), (Log{"+Insn"}));
}

TEST_F(TraceToggleTest, AMissingRequiredUnitStopsEveryLaterProfile) {
    configure(R"([{"start": "A", "units": ["Insn"]}, {"start": "B", "units": ["Absent"]}, {"start": "C"}])");
    EXPECT_EQ(errors,
              "Missing trace plugin: Absent. If this was intended then add the argument in the JSON: \"required\" : false\n\n");
    ASSERT_EQ(handle.toggle().profiles().size(), 1u);
    EXPECT_TRUE(handle.enabled());
    EXPECT_EQ(linesGive({"B", "C", "A"}), (Log{"+Insn"}));
}

TEST_F(TraceToggleTest, ErrorsWithoutAnyProfileLeaveTheHandleDisabled) {
    struct Case {
        const char* json;
        bool withRegistry;
        std::string errors;
    } cases[] = {
        {R"({"start": "A", "units": ["Absent"]})", true,
         "Missing trace plugin: Absent. If this was intended then add the argument in the JSON: \"required\" : false\n\n"},
        {R"({"start": "A", "units": ["Broken"]})", true,
         "ToggleZubInterfaceToggleZubInterfaceBroken was found, but it does not support the ToggleZubInterface.\n"
         "Missing trace plugin: Broken. If this was intended then add the argument in the JSON: \"required\" : false\n\n"},
        {R"({"start": "A"})", false, "Component registry is a nullptr\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        TraceToggleHandle fresh;
        auto result = fresh.configure(c.json, c.withRegistry ? &registry : nullptr);
        EXPECT_EQ(result.second, c.errors);
        EXPECT_FALSE(fresh.enabled());
        log.clear();
        fresh.onLine("A");
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(TraceToggleTest, TextThatIsNotJSONReportsTheReadersError) {
    configure(R"({"start": )");
    EXPECT_NE(errors.find("Error: "), std::string::npos);
    EXPECT_EQ(warnings, "Top level of JSON parameter given does not start with either an array or object.\n");
    EXPECT_FALSE(handle.enabled());
}

TEST_F(TraceToggleTest, FaultyPartsAreSkippedWithAWarning) {
    const std::string typeTail = ". Setting this value to default instead.\n";
    struct Case {
        const char* json;
        std::string warnings;
        size_t profiles;
    } cases[] = {
        {"42", "Top level of JSON parameter given does not start with either an array or object.\n", 0},
        {R"({"start": "A", "begin": "B"})",
         "Parameter begin is not a valid parameter. Use the 'help' argument to see a list of valid parameters\n", 1},
        {R"({"start": "A", "start_exact": "B"})",
         "Detect multiple occurrences of start which may only appear once in a group.\nIgnoring the additional occurrence.\n", 1},
        {R"({"start_fuzzy": "A"})",
         "Method 'fuzzy' is not a valid method. Using 'exact' method instead. \n"
         "Please refer to the 'help' parameter for a list of all valid methods.\n",
         1},
        {R"({"start": 5, "stop": "B"})", "Expected the value of the key start to be astring.\nInstead got type integer" + typeTail, 1},
        {R"({"start": "A", "units": "Insn"})", "Expected the value of the key units to be aarray.\nInstead got type string" + typeTail, 1},
        {R"({"start": "A", "units": [1, "Insn"]})", "Expected the value of the key units to be astring.\nInstead got type integer" + typeTail,
         1},
        {R"({"start": "A", "units": ["Insn"], "required": "no"})",
         "Expected the value of the key required to be atrue.\nInstead got type string" + typeTail, 1},
        {R"([{"start": "A"}, {"units": ["Insn"]}, "B"])",
         "At index: 1 of JSON. An empty start token and empty stop token are not allowed at the same time.\nSkipping this profile.\n"
         "At index: 1 of JSON. An empty start token and empty stop token are not allowed at the same time.\nSkipping this profile.\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        ToggleInterface toggle;
        auto result = toggle.configure(c.json, &registry);
        EXPECT_EQ(result.first, c.warnings);
        EXPECT_EQ(result.second, "");
        EXPECT_EQ(toggle.profiles().size(), c.profiles);
    }
}

TEST_F(TraceToggleTest, ANamedUnitListThatFindsNothingTogglesNothing) {
    configure(R"({"start": "A", "units": ["Absent"], "required": false})");
    EXPECT_EQ(linesGive({"A"}), Log{});
}

TEST_F(TraceToggleTest, LinesWaitForAConfiguration) {
    EXPECT_FALSE(handle.enabled());
    EXPECT_EQ(linesGive({"A"}), Log{});
    EXPECT_NE(ToggleInterface::help().find("start_"), std::string::npos);
}

}  // namespace
