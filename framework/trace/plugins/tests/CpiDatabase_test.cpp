#include "framework/trace/plugins/CpiDatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using zt::EnumInstructSet;

zt::ClassPattern pattern(uint32_t mask, uint32_t value, std::vector<zt::ProhibitedPattern> prohibited = {}) {
    return zt::ClassPattern{mask, value, std::move(prohibited)};
}

TEST(CpiDatabaseTest, ClassesNestBelowTheClassesThatContainThem) {
    for (bool generalFirst : {true, false}) {
        zt::CpuTypeTable table("T");
        EXPECT_EQ(table.LookupCpi(0xE1000000, EnumInstructSet::A32), 1.0);
        if (generalFirst) table.SetClassCpi(EnumInstructSet::A32, pattern(0xF0000000, 0xE0000000), 2.0, "A", 4);
        table.SetClassCpi(EnumInstructSet::A32, pattern(0xFF000000, 0xE1000000), 3.0, "B", 4);
        if (!generalFirst) table.SetClassCpi(EnumInstructSet::A32, pattern(0xF0000000, 0xE0000000), 2.0, "A", 4);
        table.SetDefaultCpi(7.0, EnumInstructSet::Any);
        ASSERT_EQ(table.sets[EnumInstructSet::A32].roots.size(), 1u);
        EXPECT_EQ(table.LookupCpi(0xE1000000, EnumInstructSet::A32), 3.0);
        EXPECT_EQ(table.LookupCpi(0xE2000000, EnumInstructSet::A32), 2.0);
        EXPECT_EQ(table.LookupCpi(0x10000000, EnumInstructSet::A32), 7.0);
        EXPECT_EQ(table.LookupCpi(0xE1000000, EnumInstructSet::A64), 7.0);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(table.CheckOpcode(0xE1000000, EnumInstructSet::A32));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(CpiDatabaseTest, TheSamePatternTwiceKeepsOneNodeWithTheLastCpi) {
    zt::CpuTypeTable table("T");
    table.SetClassCpi(EnumInstructSet::A32, pattern(0xF, 0x1), 2.0, "first", 4);
    table.SetClassCpi(EnumInstructSet::A32, pattern(0xF, 0x1), 5.0, "second", 4);
    ASSERT_EQ(table.sets[EnumInstructSet::A32].roots.size(), 1u);
    EXPECT_EQ(table.sets[EnumInstructSet::A32].roots[0].name, "first");
    EXPECT_EQ(table.LookupCpi(0x1, EnumInstructSet::A32), 5.0);
}

TEST(CpiDatabaseTest, RootsOfAnotherSizeAreNeverChosen) {
    zt::CpuTypeTable table("T");
    table.SetClassCpi(EnumInstructSet::Veskel, pattern(0x00FF, 0x0012), 4.0, "wide", 4);
    EXPECT_EQ(table.LookupCpi(0x0012, EnumInstructSet::Veskel), 1.0);
    EXPECT_EQ(table.LookupCpi(0xF0000012, EnumInstructSet::Veskel), 4.0);
}

TEST(CpiDatabaseTest, OverlappingClassesFailTheOpcodeCheckWithBothNames) {
    zt::CpuTypeTable table("T");
    table.SetClassCpi(EnumInstructSet::A32, pattern(0xF0, 0x10), 2.0, "X", 4);
    table.SetClassCpi(EnumInstructSet::A32, pattern(0x0F, 0x01), 3.0, "Y", 4);
    table.Finalize();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(table.CheckOpcode(0x11, EnumInstructSet::Any));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: Instruction with opcode:0x11 maps to multiple instruction classes in instruction set \"A32\" "
              "(\"Y\",\"X\")\n");
}

TEST(CpiDatabaseTest, InstructionSizesAndSetNames) {
    EXPECT_EQ(CPIPerClass::Utils::GetInstructionSize(0xE8001234, EnumInstructSet::Veskel), 4u);
    EXPECT_EQ(CPIPerClass::Utils::GetInstructionSize(0xF7FFFFFF, EnumInstructSet::Rovenex), 4u);
    EXPECT_EQ(CPIPerClass::Utils::GetInstructionSize(0xFFFF, EnumInstructSet::Veskel), 2u);
    EXPECT_EQ(CPIPerClass::Utils::GetInstructionSize(0xFFFF, EnumInstructSet::A64), 4u);
    EXPECT_EQ(CPIPerClass::Utils::GetInstructionSize(0x0000FF00, 0, {}, "Veskel"), 2u);
    EXPECT_EQ(CPIPerClass::Utils::GetInstructionSize(0xF8000000, 0xF0000000, {}, "T32"), 4u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CPIPerClass::Utils::GetInstructionSize(0xFF000000, 0x01000000, {}, "Veskel"), 2u);
    EXPECT_EQ(zt::InstructSetFromName("veskel"), EnumInstructSet::Invalid);
    EXPECT_THROW(zt::InstructSetName(static_cast<EnumInstructSet>(9)), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CPIPerClass:Utils::GetInstructionSize() mis-identified a instruction as being a 32-bit instruction\n"
              "Unknown Instruction Set : 'veskel'\nUnknown Enum Instruction Set Value\n");
}

TEST(CpiDatabaseTest, SortingPutsTheMostGeneralFirstAndFindsAmbiguity) {
    zt::CpiDefinitions store;
    store.AddCpuType("X", {"A32"});
    store.AddClassCpi("C", "A32", "X", 1);
    store.AddClassCpi("C", "*", "*", 2);
    store.AddClassCpi("C", "A32", "*", 3);
    store.AddClassCpi("C", "*", "X", 4);
    ASSERT_TRUE(store.SortAndCheck());
    std::vector<double> order;
    for (const zt::ClassCpi& e : store.classCpis) order.push_back(e.cpi);
    EXPECT_EQ(order, (std::vector<double>{2, 4, 3, 1}));

    zt::CpiDefinitions defaults;
    defaults.AddCpuType("X", {"A32"});
    defaults.AddDefaultCpi("*", "X", 2);
    defaults.AddDefaultCpi("A32", "*", 3);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(defaults.SortAndCheck());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: Two defaults for CPI that could apply for CPU \"X\" with the instruction set as A32\n"
              "ERROR: Ambiguity found in the CPI Per Class file. Cases Listed above.\n");
    defaults.AddDefaultCpi("A32", "X", 4);
    EXPECT_TRUE(defaults.SortAndCheck());
}

// Builds a store of groups: G0 contains G1 ... up to the last, which holds the class C.
zt::CpiDefinitions chainOfGroups(int groups) {
    zt::CpiDefinitions store;
    store.AddClass("C", 0xF, 0x1, {}, "A32", "*", 4);
    for (int i = 0; i < groups; ++i)
        store.AddGroup("G" + std::to_string(i), {i + 1 < groups ? "G" + std::to_string(i + 1) : "C"}, "A32", "*", {});
    store.AddClassCpi("G0", "A32", "*", 2.0);
    return store;
}

TEST(CpiDatabaseTest, GroupExpansionStopsAtCyclesAndEndlessNesting) {
    zt::CpiDatabase ok;
    EXPECT_TRUE(ok.Build(chainOfGroups(65)));
    EXPECT_EQ(ok.generic.LookupCpi(0x1, EnumInstructSet::A32), 2.0);

    zt::CpiDatabase deep;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(deep.Build(chainOfGroups(66)));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.rfind("ERROR: Aparently endless group indirection detected: G0 contains G1 contains ", 0), 0u);

    zt::CpiDefinitions cycle;
    cycle.AddGroup("A", {"B"}, "A32", "*", {});
    cycle.AddGroup("B", {"A"}, "A32", "*", {});
    cycle.AddClassCpi("A", "A32", "*", 2.0);
    zt::CpiDatabase looped;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(looped.Build(cycle));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: Circular dependency detected: A contains B contains A\n"
              "ERROR: Instruction Group 'A' could not be expanded, Instruction Set is 'A32' and the CPU Type is "
              "'Default Vyx Core'.\n");
}

TEST(CpiDatabaseTest, SampleOpcodesAvoidEveryProhibitedPattern) {
    zt::CpiDefinitions store;
    store.AddClass("P", 0xF0, 0x10, {{0x2, 0x0}, {0x6, 0x4}}, "A32", "*", 4);
    store.AddClassCpi("P", "A32", "*", 2.0);
    zt::CpiDatabase database;
    EXPECT_TRUE(database.Build(store));

    zt::CpiDefinitions impossible;
    impossible.AddClass("Q", 0xF0, 0x10, {{0x1, 0x0}, {0x1, 0x1}}, "A32", "*", 4);
    zt::CpiDatabase failing;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(failing.Build(impossible));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR: Couldn't find an opcode which could match this instruction.\n");
}

TEST(CpiDatabaseTest, MappingsTakeFirstOccurrencesOnly) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {{"*", "anything", true},      {"", "", true},          {"a", "ab", false},
                 {"x*y", "xyzy", false},        {"x*y", "xzy", true},    {"*.cluster0.*", "top.cluster0.cpu1", true},
                 {"top**cpu", "top.cpu", true}, {"ab*", "a", false}};
    for (const Case& c : cases) EXPECT_EQ(zt::CpuMapping({c.pattern, "T"}).Matches(c.name), c.matches) << c.pattern;
}

}  // namespace
