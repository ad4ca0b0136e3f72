#include "framework/component/RangeValueMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<uint64_t, char>>;

Entries entries(const zt::RangeValueMap<char>& map) {
    return Entries(map.entries().begin(), map.entries().end());
}

TEST(RangeValueMap, AssignmentMergesEqualNeighboursAndRestoresTheTail) {
    constexpr uint64_t kTop = ~uint64_t(0);
    struct Step {
        uint64_t first, last;
        char value;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Entries expected;
    } cases[] = {
        {"extends the left neighbour", {{0x1000, 0x1FFF, 'v'}, {0x3000, kTop, 'w'}, {0x2000, 0x2FFF, 'v'}},
         {{0, 'd'}, {0x1000, 'v'}, {0x3000, 'w'}}},
        {"to the top drops every later entry", {{0x1000, 0x1FFF, 'v'}, {0x3000, 0x3FFF, 'w'}, {0x800, kTop, 'x'}},
         {{0, 'd'}, {0x800, 'x'}}},
        {"inside a range splits it in three", {{0x1000, 0x1FFF, 'v'}}, {{0, 'd'}, {0x1000, 'v'}, {0x2000, 'd'}}},
        {"same value changes nothing", {{0x1000, 0x1FFF, 'd'}}, {{0, 'd'}}},
        {"back to the old value merges all", {{0x1000, 0x1FFF, 'v'}, {0x1000, 0x1FFF, 'd'}}, {{0, 'd'}}},
        {"at zero replaces the first entry", {{0, 0xFFF, 'v'}}, {{0, 'v'}, {0x1000, 'd'}}},
    };
    for (const Case& c : cases) {
        zt::RangeValueMap<char> map('d');
        for (const Step& s : c.steps)
            map.assign(s.first, s.last, s.value);
        EXPECT_EQ(c.expected, entries(map)) << c.what;
    }
}

TEST(RangeValueMap, LookupGivesTheValueAndBoundsOfTheHoldingRange) {
    zt::RangeValueMap<char> map('d');
    map.assign(0x1000, 0x1FFF, 'v');
    EXPECT_EQ('v', map.at(0x1800));
    EXPECT_EQ(0x1000u, map.rangeStart(0x1800));
    EXPECT_EQ(0x1FFFu, map.rangeEnd(0x1800));
    EXPECT_EQ(~uint64_t(0), map.rangeEnd(0x2000));
}

} // namespace
