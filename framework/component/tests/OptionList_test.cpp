#include "framework/component/OptionList.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zt;

namespace {

const char* const kAX[] = {"a", "x"};

struct GroupRun {
    OptionChoice choice;
    std::string matchErrors;
    bool accepted = false;
    std::string unclaimedErrors;
    std::int32_t errorCount = 0;
};

GroupRun runGroup(const std::string& value, const char* const* alternatives, std::size_t count)
{
    OptionList list(value);
    GroupRun r;
    std::ostringstream match, unclaimed;
    r.choice = list.matchGroup(match, "Conflicting options:", "Mode:", alternatives, count, 7);
    r.matchErrors = match.str();
    r.accepted = list.reportUnclaimed(unclaimed, "Unrecognised options:");
    r.unclaimedErrors = unclaimed.str();
    r.errorCount = list.errorCount;
    return r;
}

} // namespace

TEST(OptionList, ItemsKeepOffsetsIntoText)
{
    const OptionList list(" a , bc,,  ");
    ASSERT_EQ(list.items.size(), 4u);
    struct Want {
        std::uint64_t offset, length;
        const char* text;
    } want[] = {{1, 1, "a"}, {5, 2, "bc"}, {8, 0, ""}, {9, 2, ""}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.items[i].offset, want[i].offset) << i;
        EXPECT_EQ(list.items[i].length, want[i].length) << i;
        EXPECT_EQ(list.items[i].text, want[i].text) << i;
    }
    EXPECT_TRUE(OptionList("").items.empty());

    std::ostringstream out;
    list.items[1].printMarker(out, 4, true);
    list.items[2].printMarker(out, 0, false);
    EXPECT_EQ(out.str(), "         ^^\n        ^");
}

TEST(OptionList, GroupsAndReports)
{
    const std::string help = "    Mode: a and x.\n";
    struct Case {
        std::string value;
        std::int32_t index;
        bool valid;
        std::string matchErrors;
        bool accepted;
        std::string unclaimedErrors;
        std::int32_t errorCount;
    } cases[] = {
        {"a, b", 0, true, "", false, "Unrecognised options:\n    a, b\n       ^\n" + help, 1},
        {"x", 1, true, "", true, "", 0},
        {"zz", 7, true, "", false, "Unrecognised options:\n    zz\n    ^^\n" + help, 1},
        {"a,a", 7, false, "Conflicting options:\n    a,a\n    ^\n      ^\n", true, "", 1},
        {"x,a", 7, false, "Conflicting options:\n    x,a\n      ^\n    ^\n", true, "", 1},
        {"a,x,a", 7, false, "Conflicting options:\n    a,x,a\n    ^\n        ^\n      ^\n", true, "", 1},
        {"a,,b", 0, true, "", false, "Unrecognised options:\n    a,,b\n      ^\n       ^\n" + help, 1},
        {"A", 7, true, "", false, "Unrecognised options:\n    A\n    ^\n" + help, 1},
        {"", 7, true, "", true, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const GroupRun r = runGroup(c.value, kAX, 2);
        EXPECT_EQ(r.choice.valid, c.valid);
        EXPECT_EQ(r.choice.index, c.index);
        EXPECT_EQ(r.matchErrors, c.matchErrors);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.unclaimedErrors, c.unclaimedErrors);
        EXPECT_EQ(r.errorCount, c.errorCount);
    }
}

TEST(OptionList, HelpTextListsEveryGroup)
{
    OptionList list("q");
    std::ostringstream errors;
    const char* const onOff[] = {"on", "off"};
    const char* const pqr[] = {"p", "q", "r"};
    const char* const four[] = {"w", "x", "y", "z"};
    list.matchGroup(errors, "c", "Mode:", onOff, 2, 0);
    EXPECT_EQ(list.matchGroup(errors, "c", "Pick:", pqr, 3, 0).index, 1);
    list.matchGroup(errors, "c", "Four:", four, 4, 0);
    EXPECT_EQ(list.helpText, "    Mode: on and off.\n    Pick: p, q and r.\n    Four: w, x, y and z.\n");
    EXPECT_TRUE(list.reportUnclaimed(errors, "u"));
    EXPECT_EQ(errors.str(), "");
}
