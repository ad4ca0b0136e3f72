#include "framework/runtime/GlobalSystemAttributes.h"

#include <gtest/gtest.h>

// The SystemC library linked with the runtime asks for a main; these tests never start it.
extern "C" int sc_main(int, char**) { return 0; }

namespace {

TEST(GlobalSystemAttributes, TheLibraryHasOneObjectWithNoPatternsUntilInitialized) {
    GlobalSystemAttributes* attributes = getGlobalSystemAttributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_TRUE(attributes->isVisible("css.cluster0.cpu0.RVBAR"));
    EXPECT_FALSE(attributes->isVisible(""));
    EXPECT_EQ(Tovo4_RD_Halvard_NMS::getTopComponentName(), "Tovo4_RD_Halvard");
}

TEST(GlobalSystemAttributes, ThePlatformPatternsDecideByTheirLastMatch) {
    GlobalSystemAttributes* attributes = getGlobalSystemAttributes();
    ASSERT_NE(attributes, nullptr);
    attributes->initialize();
    struct Case {
        const char* name;
        bool visible;
    };
    const Case cases[] = {
        {"css.cluster0.cpu1.semihosting-enable", true},
        {"css.cluster0.cpu1.semihosting-A64_SVC", false},
        {"css.cluster1.cpu3.AA64nAA32", true},
        {"css.cluster1.cpu3.RVBAR", false},
        {"board.flash0.fail", false},
        {"soc.uart0.baud_rate", true},
        {"css.scp.vyxtalvoj4ct.NUM_IRQ", false},
        {"soc.memvar10.MEMORY_WIDTH", false},
        {"", false},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases)
            EXPECT_EQ(attributes->isVisible(c.name), c.visible) << c.name << " round " << round;
        attributes->initialize();  // a repeated list changes no answer
    }
}

TEST(GlobalSystemAttributes, ObjectsRegisterThemselvesAndEmptyPatternsAreIgnored) {
    GlobalSystemAttributes* library = getGlobalSystemAttributes();
    {
        Tovo4_RD_Halvard_GlobalSystemAttributes own;
        EXPECT_EQ(getGlobalSystemAttributes(), &own);
        own.addHiddenPattern("");
        own.addHiddenPattern("a.*");
        own.addVisiblePattern("a.b");
        own.addVisiblePattern("");
        EXPECT_TRUE(own.isVisible("a.b"));
        EXPECT_FALSE(own.isVisible("a.c"));
        EXPECT_TRUE(own.isVisible("b"));
    }
    EXPECT_EQ(getGlobalSystemAttributes(), nullptr);
    EXPECT_NE(library, nullptr);
}

} // namespace
