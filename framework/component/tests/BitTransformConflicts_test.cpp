#include "framework/component/BitTransformConflicts.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace zt;

namespace {

// Transforms over destinations X, Y and sources A, B, all 8 bits wide.
struct Transforms {
    std::vector<std::unique_ptr<BitTransform>> owned;

    const BitTransform* add(const std::string& name, const std::string& text)
    {
        auto t = std::make_unique<BitTransform>();
        t->name = name;
        t->addDestinationSymbol("X", 8).addDestinationSymbol("Y", 8).addSourceSymbol("A", 8).addSourceSymbol("B", 8);
        std::ostringstream errors;
        EXPECT_TRUE(t->parse(errors, text)) << errors.str();
        owned.push_back(std::move(t));
        return owned.back().get();
    }
};

} // namespace

TEST(CheckDestinationConflicts, ReportsOverlappingWrites)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> transforms; // name, text
        bool conflict;
        std::string report;
    } cases[] = {
        {"disjoint bits", {{"T1", "X[3:0] = A[3:0]"}, {"T2", "X[7:4] = B[3:0]"}}, false, ""},
        {"one shared bit, transforms listed by name",
         {{"zeta", "X[3:0] = A[3:0]"}, {"alpha", "X[2] = B[0]"}},
         true,
         "X has bit 2 set by alpha.\n"
         "However, this conflicts with some/all bits set by other transforms:-\n"
         "    zeta conflicts on bit 2\n"
         "alpha is:-\n    X[2] = B[0]\n"
         "zeta is:-\n    X[3:0] = A[3:0]\n"},
        {"conflict on an earlier destination than the last one",
         {{"T1", "X = A"}, {"T2", "X[0] = B[0], Y = A"}},
         true,
         "X has bit 0 set by T2.\n"
         "However, this conflicts with some/all bits set by other transforms:-\n"
         "    T1 conflicts on bit 0\n"
         "T1 is:-\n    X = A\nT2 is:-\n    X[0] = B[0], Y = A\n"},
        {"several earlier writers",
         {{"T1", "X[1:0] = A[1:0]"}, {"T2", "X[7:6] = A[1:0]"}, {"T3", "Y = B"}, {"T4", "X[7:0] = B"}},
         true,
         "X has bits 7-0 set by T4.\n"
         "However, this conflicts with some/all bits set by other transforms:-\n"
         "    T1 conflicts on bits 1-0\n"
         "    T2 conflicts on bits 7-6\n"
         "T1 is:-\n    X[1:0] = A[1:0]\nT2 is:-\n    X[7:6] = A[1:0]\nT4 is:-\n    X[7:0] = B\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transforms ts;
        std::vector<const BitTransform*> list;
        for (const auto& [name, text] : c.transforms) list.push_back(ts.add(name, text));
        std::ostringstream errors;
        EXPECT_EQ(checkDestinationConflicts(errors, list), c.conflict);
        EXPECT_EQ(errors.str(), c.report);
    }
}

TEST(CheckSourceConflicts, ReportsBitsReadByMoreThanOneTransform)
{
    const std::string header = "Conflicts found. Some bits of the rhs symbols are used\nby more than one transform:\n";
    struct Item {
        std::string name, text;
        std::set<std::string> destinations;
    };
    struct Case {
        const char* what;
        std::vector<Item> items;
        bool conflict;
        std::string report;
    } cases[] = {
        {"two transforms read A[0]",
         {{"T1", "X[0] = A[0]", {}}, {"T2", "Y[0] = A[0]", {}}},
         true,
         header + "X in transform T1 uses bits 0 from A\nY in transform T2 uses bits 0 from A\n"},
        {"one transform reading a bit twice", {{"T1", "X[0] = A[0], Y[0] = A[0]", {}}}, false, ""},
        {"name set leaves the only reader out",
         {{"T1", "X[0] = A[0], Y[1] = B[1]", {"Y"}}, {"T2", "Y[0] = A[0]", {}}},
         false,
         ""},
        {"constants take no part", {{"T1", "X[0] = 1", {}}, {"T2", "Y[0] = 1", {}}}, false, ""},
        {"only the shared bits are named",
         {{"T1", "X[3:0] = A[3:0], Y = B", {}}, {"T2", "Y[7:4] = A[5:2]", {}}},
         true,
         header + "X in transform T1 uses bits 3-2 from A\nY in transform T2 uses bits 3-2 from A\n"},
        {"sources in name order",
         {{"T1", "X = B, Y = A", {}}, {"T2", "X = B, Y = A", {}}},
         true,
         header + "Y in transform T1 uses bits 7-0 from A\nY in transform T2 uses bits 7-0 from A\n" +
             "X in transform T1 uses bits 7-0 from B\nX in transform T2 uses bits 7-0 from B\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transforms ts;
        std::vector<SourceConflictEntry> entries;
        for (const Item& item : c.items) entries.push_back({ts.add(item.name, item.text), item.destinations});
        std::ostringstream errors;
        EXPECT_EQ(checkSourceConflicts(errors, entries), c.conflict);
        EXPECT_EQ(errors.str(), c.report);
    }
}
