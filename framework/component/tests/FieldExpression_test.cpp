#include "framework/component/FieldExpression.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zt;

namespace {

constexpr std::size_t npos = std::string::npos;

// A part as the text it covers, with "(value)" when it is a number.
std::string render(const std::string& text, const FieldPart& p)
{
    std::string s = text.substr(p.start, p.length);
    if (p.isNumber) s += "(" + std::to_string(p.value) + ")";
    return s;
}

std::string render(const std::string& text, const FieldRef& f)
{
    std::string s = render(text, f.name);
    if (f.msb.present) s += "[" + render(text, f.msb);
    if (f.lsb.present) s += ":" + render(text, f.lsb);
    if (f.msb.present) s += "]";
    return s;
}

std::string render(const std::string& text, const std::vector<FieldAssignment>& list)
{
    std::string s;
    for (const FieldAssignment& a : list)
        s += (s.empty() ? "" : "; ") + render(text, a.left) + " = " + render(text, a.right);
    return s;
}

std::string errorReport(const std::string& message, const std::string& text, std::size_t caret)
{
    return message + ":-\n    " + text + "\n    " + std::string(caret, ' ') + "^-- HERE\n";
}

} // namespace

TEST(FieldAssignmentList, AcceptedTexts)
{
    struct Case {
        std::string text;
        std::string parsed;
        std::size_t position;
    } cases[] = {
        {"a=b", "a = b", npos},
        {"dst[7:4] = src[3:0]", "dst[7(7):4(4)] = src[3(3):0(0)]", npos},
        {"x[5]=1", "x[5(5)] = 1(1)", npos},
        {"r[ w-1 : 0 ]=0x0", "r[w-1:0(0)] = 0x0(0)", npos},
        {"a[b[1]:0]=c", "a[b[1]:0(0)] = c", npos},
        {"a[7:0:1]=c", "a[7(7):0:1] = c", npos}, // a second colon belongs to the LSB
        {"a=b, c=d", "a = b; c = d", npos},
        {"a=b c=d", "a = b", 4},
        {"a=b;c", "a = b;c", npos},
        {" \tn [ 3 ]\n= 017 ", "n[3(3)] = 017(15)", npos},
        {"a=b]", "a = b", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream errors;
        std::vector<FieldAssignment> list;
        const ParseResult r = parseFieldAssignmentList(errors, c.text, list);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(render(c.text, list), c.parsed);
        EXPECT_EQ(errors.str(), "");
    }
}

TEST(FieldAssignmentList, ErrorsWithCaret)
{
    struct Case {
        std::string text;
        std::string message;
        std::size_t caret;
        std::size_t position;
    } cases[] = {
        {"a[7:0", "Expected ']'", 5, npos},
        {"a[ ", "Expected ']'", 3, npos},
        {"=b", "Expected a field name", 0, 0},
        {"", "Expected a field name", 0, npos},
        {"   ", "Expected a field name", 3, npos},
        {"a[]=b", "Field's MSB expression should be non-zero in length", 2, 2},
        {"a[:3]=b", "Field's MSB expression should be non-zero in length", 2, 2},
        {"a[3:]=b", "Field's LSB expression should be non-zero in length", 4, 4},
        {"a", "Expected '=' but found end of string!", 1, npos},
        {"a b", "Expected '='", 2, 2},
        {"a=b,", "Expected a field name", 4, npos},
        {"a=b, c=[1]", "Expected a field name", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ostringstream errors;
        std::vector<FieldAssignment> list;
        const ParseResult r = parseFieldAssignmentList(errors, c.text, list);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(errors.str(), errorReport(c.message, c.text, c.caret));
    }
}

TEST(FieldAssignmentList, SpanLimitsParsingButReportsWholeText)
{
    const std::string text = "a=b,c=d|rest";
    std::ostringstream errors;
    std::vector<FieldAssignment> list{FieldAssignment{}};
    const ParseResult r = parseFieldAssignmentList(errors, text, list, 4, 7);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.position, 7u);
    ASSERT_EQ(list.size(), 2u); // appended, not cleared
    EXPECT_EQ(render(text, list.back().left), "c");

    const ParseResult cut = parseFieldAssignmentList(errors, text, list, 4, 5);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.position, 5u);
    EXPECT_EQ(errors.str(), errorReport("Expected '=' but found end of string!", text, 5));
}

TEST(ScanFieldRef, TokenFlags)
{
    FieldRefToken t = scanFieldRef("ab [ x[2] : y ] z", 0, npos);
    EXPECT_TRUE(t.closed);
    EXPECT_FALSE(t.unclosed);
    EXPECT_TRUE(t.hasColon);
    EXPECT_EQ(t.msbStart, 5u);
    EXPECT_EQ(t.msbLength, 4u);
    EXPECT_EQ(t.lsbStart, 12u);
    EXPECT_EQ(t.lsbLength, 1u);
    EXPECT_EQ(t.next, 16u);

    t = scanFieldRef("  ", 0, 2);
    EXPECT_FALSE(t.hasName);
    EXPECT_EQ(t.nameStart, 2u);
    EXPECT_EQ(t.next, 2u);

    t = scanFieldRef("a[5]", 0, npos);
    EXPECT_TRUE(t.msbIsNumber);
    EXPECT_EQ(t.msbValue, 5u);
    EXPECT_FALSE(t.hasColon);
    EXPECT_EQ(t.lsbStart, 3u);
    EXPECT_EQ(t.next, npos);
}
