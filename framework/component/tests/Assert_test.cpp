#include "framework/component/Assert.h"

#include "framework/component/ProcessObjectTable.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>
#include <typeinfo>

using zt::assertLocation;
using zt::reportAssertFailure;

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\.[]()*+?{}|^$").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

// The whole of standard error, nothing before or after.
std::string exactly(const std::string& text) { return "^" + escaped(text) + "$"; }

const std::string kOpen = "*** ------------------------- ASSERT FAILED ----------------------- ***\n";
const std::string kClose = "*** --------------------------------------------------------------- ***\n";

zt::AssertContextList& sharedContextList() {
    return *static_cast<zt::AssertContextList*>(
        lookupProcessObject(typeid(zt::AssertContextList).name(), false));
}

} // namespace

TEST(AssertDeathTest, ReportLineWithoutContext)
{
    struct Case {
        unsigned line;
        std::uint64_t location;
        const char* report;
    } cases[] = {
        {3961, assertLocation(3961, 0), "f.cpp:3961:  3961[    0] : ASSERT failed: x < y is not true\n"},
        {12, assertLocation(7, 12345), "f.cpp:12:     7[12345] : ASSERT failed: x < y is not true\n"},
        {5, assertLocation(123456, 1), "f.cpp:5: 123456[    1] : ASSERT failed: x < y is not true\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        EXPECT_DEATH(reportAssertFailure("f.cpp", c.line, c.location, "x < y"), exactly(c.report));
    }
}

TEST(AssertDeathTest, MacroReportsFirstFailureOfItsSite)
{
    std::cerr << std::hex << std::setw(9); // a caller's stream state must not leak in
    const int x = 2;
    // clang-format off
    const unsigned line = __LINE__; EXPECT_DEATH(ZT_ASSERT(x + 1 == 4), exactly(std::string(__FILE__) + ":" + std::to_string(line) + ":    " + std::to_string(line) + "[    0] : ASSERT failed: x + 1 == 4 is not true\n"));
    // clang-format on
}

TEST(Assert, HoldingCheckEvaluatesOnceAndContinues)
{
    int evaluations = 0;
    ZT_ASSERT(++evaluations == 1);
    EXPECT_EQ(evaluations, 1);
}

TEST(AssertDeathTest, ContextPrintersRunInOrderAndStandardOutputIsFlushed)
{
    auto run = [] {
        dup2(STDERR_FILENO, STDOUT_FILENO); // what the printers leave buffered shows up too
        auto& list = sharedContextList();
        list.push_back({[](void* text) { std::cout << static_cast<const char*>(text); },
                        const_cast<char*>("first via std::cout\n")});
        list.push_back({[](void*) { std::printf("second via printf\n"); }, nullptr});
        list.push_back({[](void*) { throw std::runtime_error("printer failed"); }, nullptr});
        list.push_back({[](void*) { std::fputs("fourth via stderr\n", stderr); }, nullptr});
        reportAssertFailure("m.cpp", 1, assertLocation(1, 0), "ok");
    };
    EXPECT_DEATH(run(), escaped(kOpen + "first via std::cout\nsecond via printf\nfourth via stderr\n" +
                                kClose + "m.cpp:1:     1[    0] : ASSERT failed: ok is not true\n") +
                            "$");
}

TEST(AssertDeathTest, ReportTakesTheListSoANestedReportHasNoBanner)
{
    auto run = [] {
        sharedContextList().push_back(
            {[](void*) {
                 if (!sharedContextList().empty())
                     std::fputs("list still full\n", stderr);
                 reportAssertFailure("inner.cpp", 2, assertLocation(2, 0), "inner");
             },
             nullptr});
        reportAssertFailure("outer.cpp", 1, assertLocation(1, 0), "outer");
    };
    EXPECT_DEATH(run(), exactly(kOpen + "inner.cpp:2:     2[    0] : ASSERT failed: inner is not true\n"));
}
