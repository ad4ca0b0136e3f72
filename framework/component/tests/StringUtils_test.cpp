#include "framework/component/StringUtils.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zt;

namespace {
constexpr std::size_t npos = std::string::npos;
}

TEST(ParseBool, RecognisedAndRejectedTexts)
{
    struct Case {
        const char* text;
        bool value, error;
    } cases[] = {
        {"1", true, false},    {"TRUE", true, false}, {"On", true, false},   {"Y", true, false},
        {"yes", true, false},  {"t", true, false},    {"0", false, false},   {"No", false, false},
        {"F", false, false},   {"oFF", false, false}, {"false", false, false}, {"n", false, false},
        {"2", false, true},    {"01", false, true},   {"yes ", false, true}, {" 1", false, true},
        {"", false, true},     {"truee", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool error = !c.error;
        EXPECT_EQ(parseBool(c.text, &error), c.value);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(parseBool("on"));
    EXPECT_EQ(boolToText(true), "true");
    EXPECT_EQ(boolToText(false), "false");
}

TEST(ParseNumberText, BasesSuffixesAndEnd)
{
    struct Case {
        const char* text;
        int base;
        std::int64_t value;
        std::size_t end;
    } cases[] = {
        {"0x1F", 0, 31, 4},
        {"0b101", 0, 5, 5},
        {"017", 0, 15, 3},
        {"4k", 0, 4096, 2},
        {"2M", 0, 2097152, 2},
        {"1g", 0, 1ll << 30, 2},
        {"3T", 0, 3ll << 40, 2},
        {"1p", 0, 1ll << 50, 2},
        {"0k", 0, 0, 1},           // octal: no suffix
        {"-10", 0, -10, 3},
        {"  +7", 0, 7, 4},
        {"19a", 0, 19, 2},
        {"ff", 16, 255, 2},
        {"0XfF", 16, 255, 4},
        {"0b11", 2, 3, 4},
        {"0x10", 10, 0, 1},        // no prefix in base 10
        {"zz", 36, 35 * 36 + 35, 2},
        {"kx", 0, 0, 0},           // suffix needs a digit
        {"18446744073709551617", 0, 1, 20}, // wraps modulo 2^64
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::size_t end = 999;
        EXPECT_EQ(parseNumberText(c.text, &end, c.base), c.value);
        EXPECT_EQ(end, c.end);
    }
}

TEST(FormatValue, FormatsWithAndWithoutWidth)
{
    EXPECT_EQ(formatValue(std::uint32_t{7}, "id=%u"), "id=7");
    EXPECT_EQ(formatValue(std::uint64_t{0xABCull << 32}, "0x%llX"), "0xABC00000000");
    EXPECT_EQ(formatValue(std::uint32_t{42}, "%*u", 5), "   42");
    EXPECT_EQ(formatValue(std::uint64_t{3}, "%0*llu byte", 3), "003 byte");
    // An over-long result is cut rather than written past the buffer.
    EXPECT_EQ(formatValue(std::uint32_t{1}, "%*u", 200).size(), 79u);
}

TEST(Trim, SpaceAndBlankSets)
{
    std::string s = "\r\v\f \tab c\n\r";
    trimSpace(s);
    EXPECT_EQ(s, "ab c");
    s = " \t\n\r";
    trimSpace(s);
    EXPECT_EQ(s, "");
    s = "\r\t a \n\r";
    trimBlanks(s); // carriage return is not a blank
    EXPECT_EQ(s, "\r\t a \n\r");
    s = "\t a\n ";
    trimBlanks(s);
    EXPECT_EQ(s, "a");
}

TEST(JoinAndQuote, QuotesNonIdentifiersOnly)
{
    const std::vector<std::string> items{"abc", "_x1", "1st", "", "a\"b\\c"};
    EXPECT_EQ(joinStrings(items, ", ", false), "abc, _x1, 1st, , a\"b\\c");
    EXPECT_EQ(joinStrings(items, ",", true), "abc,_x1,\"1st\",\"\",\"a\\\"b\\\\c\"");
    EXPECT_EQ(joinStrings({}, ",", true), "");
}

TEST(ReplaceAll, NonOverlappingAndNeverRescanned)
{
    struct Case {
        std::string text, search, replacement, want;
        std::size_t count;
    } cases[] = {
        {"aaa", "aa", "b", "ba", 1},
        {"abab", "ab", "abab", "abababab", 2},
        {"x", "", "y", "x", 0},
        {"a.b.c", ".", "", "abc", 2},
    };
    for (Case& c : cases) {
        EXPECT_EQ(replaceAll(c.text, c.search, c.replacement), c.count);
        EXPECT_EQ(c.text, c.want);
    }
}

TEST(SplitQuotedList, QuotesProtectSeparators)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(splitQuotedList("a, \"b,c\" ,'d'", ',', true, true), (V{"a", "b,c", "d"}));
    EXPECT_EQ(splitQuotedList("a,,b,", ',', true, true), (V{"a", "", "b", ""}));
    EXPECT_EQ(splitQuotedList("", ',', true, true), V{});
    EXPECT_EQ(splitQuotedList(" a , b ", ',', false, false), (V{" a ", " b "}));
    EXPECT_EQ(splitQuotedList("\"x\\\",y\",z", ',', false, false), (V{"\"x\\\",y\"", "z"}));
    EXPECT_EQ(splitQuotedList("'open,end", ',', false, false), (V{"'open,end"}));
    EXPECT_EQ(splitQuotedList("`a,b`", ',', false, true), (V{"`a", "b`"})); // back quote splits
    EXPECT_EQ(splitQuotedList("`ab`,\"", ',', false, true), (V{"ab", "\""}));
}

TEST(SplitAtAny, PiecesAndFlags)
{
    std::vector<std::string> out{"old"};
    splitAtAny("a(b,c)", ",()", false, out);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c", ""}));
    splitAtAny("a(b,c)", ",()", true, out, true);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c", "", "a", "b", "c"}));
    splitAtAny("", ",", false, out);
    EXPECT_TRUE(out.empty());
    splitAtAny("plain", ",", false, out);
    EXPECT_EQ(out, std::vector<std::string>{"plain"});
    splitAtAny(",,", ",", false, out);
    EXPECT_EQ(out, (std::vector<std::string>{"", "", ""}));
}

TEST(PrefixSuffix, ByteComparison)
{
    EXPECT_TRUE(startsWith("abc", ""));
    EXPECT_TRUE(startsWith("abc", "ab"));
    EXPECT_FALSE(startsWith("ab", "abc"));
    EXPECT_FALSE(startsWith("abc", "Ab"));
    EXPECT_TRUE(endsWith("abc", ""));
    EXPECT_TRUE(endsWith("abc", "bc"));
    EXPECT_FALSE(endsWith("c", "bc"));
}

TEST(EscapeCString, ControlQuoteAndHighBytes)
{
    const std::string text = std::string("\t\"") + char(200) + std::string(1, '\0') + "\x07\x08\x0b\x0c\r\x1f\x7f\\ok";
    EXPECT_EQ(escapeCString(text), "\"\\t\\\"\\310\\000\\a\\b\\v\\f\\r\\037\\177\\\\ok\"");
    EXPECT_EQ(escapeCString("a\nb"), "\"a\\nb\"");
    EXPECT_EQ(escapeCString("a\nb", true), "\"a\\n\"\n\"b\"");
}

TEST(FormatBitRanges, RunsHighestFirst)
{
    struct Case {
        std::uint64_t mask;
        const char* want;
    } cases[] = {
        {0, ""},
        {1, "0"},
        {(1ull << 63) | 1, "63, 0"},
        {0xF00000000000008Full, "63-60, 7, 3-0"},
        {~0ull, "63-0"},
        {0x6, "2-1"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        formatBitRanges(out, c.mask);
        EXPECT_EQ(out.str(), c.want) << std::hex << c.mask;
    }
}

TEST(Identifiers, QualifiedNamesAndProtocolIds)
{
    EXPECT_TRUE(isIdentifier("_a9"));
    EXPECT_FALSE(isIdentifier("9a"));
    EXPECT_FALSE(isIdentifier(""));
    EXPECT_FALSE(isIdentifier("a-b"));

    struct Case {
        const char* text;
        bool qualifiedOk;
        std::size_t qualifiedPos;
        bool protocolOk;
        std::size_t protocolPos;
    } cases[] = {
        {"Vyx::zt.Signal", false, 7, true, npos},
        {"Vyx::pv.DEVud", false, 7, true, npos},
        {"Foo.Bar", false, 3, true, npos},
        {"Foo::Bar", true, npos, false, npos},
        {"Foo..Bar", false, 3, false, 4},
        {"Foo::.Bar", false, 5, false, 5},
        {".Bar", false, 0, false, 0},
        {"Foo.", false, 3, false, npos},
        {"Foo::", false, npos, false, npos},
        {"Foo.Bar.Baz", false, 3, false, 7},
        {"a:b", false, 1, false, 1},
        {"", false, npos, false, npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParseResult q = parseQualifiedName(c.text);
        EXPECT_EQ(q.ok, c.qualifiedOk);
        EXPECT_EQ(q.position, c.qualifiedPos);
        const ParseResult p = isValidProtocolId(c.text);
        EXPECT_EQ(p.ok, c.protocolOk);
        EXPECT_EQ(p.position, c.protocolPos);
    }
    // Spans: positions index the whole text.
    EXPECT_TRUE(isValidProtocolId("xxA.B", 2, 5).ok);
    EXPECT_EQ(parseQualifiedName("xxA::B;", 2, 6).position, 6u);
    EXPECT_EQ(parseQualifiedName("xxA::B;", 2).position, 6u);
}

TEST(PrintMarkedSpan, CaretLine)
{
    struct Case {
        std::string text;
        std::size_t start, end;
        bool trim;
        std::string want;
    } cases[] = {
        {"x  ab  y", 1, 7, true, "> x  ab  y\n>    ^^--- HERE\n"},
        {"x  ab  y", 1, 7, false, "> x  ab  y\n>  ^^^^^^--- HERE\n"},
        {"abc", 1, 1, true, "> abc\n>  ^--- HERE\n"},
        {"a   b", 1, 4, true, "> a   b\n>  ^^^--- HERE\n"}, // all spaces: kept
        {"abc", 1, npos, false, "> abc\n>  ^^--- HERE\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        printMarkedSpan(out, c.text, c.start, c.end, c.trim, "> ");
        EXPECT_EQ(out.str(), c.want);
    }
}
