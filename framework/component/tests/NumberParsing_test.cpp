#include "framework/component/NumberParsing.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace zt;

namespace {

constexpr std::size_t npos = std::string::npos;

std::string setBits(const std::vector<bool>& bits)
{
    std::string s;
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i]) s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
}

std::string syntaxError(const std::string& excerpt, std::size_t caret)
{
    return "Failed to parse parameter p:-\n     " + excerpt + "\n     " + std::string(caret, ' ') +
           "^\nExpecting a list of numbers like:-\n     1-10, 15, 22-23\n";
}

std::string rangeError(const std::string& excerpt, const std::string& rest)
{
    return "Failed to parse parameter p:-\n     " + excerpt + "\nThe range " + rest;
}

} // namespace

TEST(ScanToken, FieldsAcrossSpans)
{
    struct Case {
        std::string text;
        std::size_t start, end;
        Token want;
    } cases[] = {
        {"", 0, npos, {npos, 0, npos, false}},
        {"  \t\n", 0, npos, {npos, 0, npos, false}},
        {"  ab  cd", 0, npos, {2, 2, 6, true}},
        {"ab   ", 0, npos, {0, 2, npos, true}},
        {"ab", 0, 99, {0, 2, 99, false}},          // end clipped, reported as given
        {"xx ab cd", 2, 5, {3, 2, 5, false}},       // span stops inside the text
        {"a\rb c", 0, npos, {0, 3, 4, true}},      // carriage return is not a blank
        {"abc", 3, 3, {3, 0, 3, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Token t = scanToken(c.text, c.start, c.end);
        EXPECT_EQ(t.start, c.want.start);
        EXPECT_EQ(t.length, c.want.length);
        EXPECT_EQ(t.next, c.want.next);
        EXPECT_EQ(t.followedByBlank, c.want.followedByBlank);
    }
}

TEST(ParseNumberToken, ConversionsAndFailures)
{
    struct Case {
        std::string text;
        bool allowTrailing;
        bool valid, overflow;
        std::uint64_t value;
        std::size_t next;
    } cases[] = {
        {"42", false, true, false, 42, npos},
        {" 0x1f  z", false, true, false, 31, 7},
        {"017", false, true, false, 15, npos},
        {"-1", false, true, false, ~0ull, npos},             // negation wraps, no overflow
        {"+7", false, true, false, 7, npos},
        {"18446744073709551615", false, true, false, ~0ull, npos},
        {"18446744073709551616", false, false, true, 0, 0},
        {"  123456789012345678901", true, false, true, 0, 2},
        {"08", false, false, false, 0, 0},                    // octal stops before 8
        {"08", true, true, false, 0, 1},
        {"12-3", true, true, false, 12, 2},
        {"0x", true, true, false, 0, 1},                      // "0x" alone is the number 0
        {"x1", true, false, false, 0, 0},
        {"   ", true, false, false, 0, npos},
        {std::string(64, '1'), false, false, false, 0, 0},    // too long for a whole token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const NumberToken n = parseNumberToken(c.text, 0, npos, c.allowTrailing);
        EXPECT_EQ(n.valid, c.valid);
        EXPECT_EQ(n.overflow, c.overflow);
        if (c.valid) {
            EXPECT_EQ(n.value, c.value);
        }
        EXPECT_EQ(n.next, c.next);
    }
}

TEST(ParseNumberToken, ConvertsOnlyFirst63Characters)
{
    const std::string text = std::string(62, '0') + "17";
    const NumberToken n = parseNumberToken(text, 0, npos, true);
    ASSERT_TRUE(n.valid);
    EXPECT_EQ(n.value, 1u);
    EXPECT_EQ(n.next, 63u);
}

TEST(ParseWholeNumber, RejectsTrailingTextAndOverflow)
{
    bool ok = false;
    std::uint64_t v = 0;
    parseWholeNumber("0x10", 0, npos, ok, v);
    EXPECT_TRUE(ok);
    EXPECT_EQ(v, 16u);
    parseWholeNumber("12ab", 0, npos, ok, v);
    EXPECT_FALSE(ok);
    parseWholeNumber("99999999999999999999", 0, npos, ok, v);
    EXPECT_FALSE(ok);
}

TEST(ParseNumberRangeSet, Table)
{
    struct Case {
        std::string text;
        std::uint32_t maximum;
        bool failAbove;
        bool ok;
        std::size_t position;
        std::string bits;
        std::size_t size;
        std::string errors;
    } cases[] = {
        {"1-10, 15, 22-23", 64, false, true, npos, "1 2 3 4 5 6 7 8 9 10 15 22 23", 24, ""},
        {"", 64, false, true, npos, "", 0, ""},
        {"  \t ", 64, false, true, npos, "", 0, ""},
        {"1 - 3", 64, false, true, npos, "1 2 3", 4, ""},
        {"1 ,2", 64, false, true, npos, "1 2", 3, ""},
        {"0x10-0x1f", 64, false, true, npos,
         "16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31", 32, ""},
        {"60-70", 64, false, true, npos, "60 61 62 63 64", 65, ""},
        {"100", 64, false, true, npos, "64", 65, ""},
        {"5,", 64, false, false, 1, "", 0, syntaxError("5,", 1)},
        {"5, ", 64, false, false, 1, "", 0, syntaxError("5, ", 1)},
        {"1-", 64, false, false, 1, "", 0, syntaxError("1-", 1)},
        {"1 2", 64, false, false, 2, "", 0, syntaxError("1 2", 2)},
        {"1,,2", 64, false, false, 2, "", 0, syntaxError("1,,2", 2)},
        {"08", 64, false, false, 1, "", 0, syntaxError("08", 1)},
        {"3, 123456789012345678901", 64, false, false, 3, "", 0,
         syntaxError("3, 123456789012345678901", 3)},
        {"10-2", 64, false, false, npos, "", 0,
         rangeError("10-2", "10-2 is not an ascending range.\n")},
        {"1-3, 10-2, 5", 64, false, false, npos, "", 0,
         rangeError("1-3, 10-2, 5", "10-2 is not an ascending range.\n")},
        {"70", 64, true, false, npos, "", 0,
         rangeError("70", "70 specifies a maximum greater than 64.\n")},
        {"9-8, 60-70", 64, true, false, npos, "", 0,
         rangeError("9-8, 60-70", "9-8 is not an ascending range.\n") +
             rangeError("9-8, 60-70", "60-70 specifies a maximum greater than 64.\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<bool> bits(3, true);
        std::ostringstream errors;
        const ParseResult r =
            parseNumberRangeSet(bits, errors, "parameter p", c.text, c.maximum, c.failAbove);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(setBits(bits), c.bits);
        EXPECT_EQ(bits.size(), c.size);
        EXPECT_EQ(errors.str(), c.errors);
    }
}

TEST(ParseNumberRangeSet, SpanPositionsAreIndicesIntoWholeText)
{
    // The excerpt is the span only; the caret counts from the span's start, the position from
    // the text's start.
    const std::string text = "id=4,x;rest";
    std::vector<bool> bits;
    std::ostringstream errors;
    const ParseResult r = parseNumberRangeSet(bits, errors, "parameter p", text, 10, false, 3, 6);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.position, 5u);
    EXPECT_EQ(errors.str(), syntaxError("4,x", 2));

    errors.str("");
    const ParseResult whole = parseNumberRangeSet(bits, errors, "parameter p", text, 10, false, 3, 4);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.position, 4u);
    EXPECT_EQ(setBits(bits), "4");
}

TEST(SilentListParsers, StopPositionsAndRecordedItems)
{
    std::vector<std::uint64_t> numbers{99};
    EXPECT_EQ(parseNumberList("1,2,3", numbers), npos);
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{99, 1, 2, 3})); // appends, never clears
    numbers.clear();
    EXPECT_EQ(parseNumberList("1,2;3", numbers), 3u);
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2}));
    numbers.clear();
    EXPECT_EQ(parseNumberList("7, ", numbers, 0, 10), 1u);
    EXPECT_EQ(parseNumberList("1-2", numbers), 1u);

    std::vector<NumberRange> ranges;
    EXPECT_EQ(parseRangeList("3-1, 9, 0x10 - 0x11", ranges), npos);
    EXPECT_EQ(ranges, (std::vector<NumberRange>{{3, 1}, {9, 9}, {16, 17}}));
    ranges.clear();
    EXPECT_EQ(parseRangeList("4-x", ranges), 1u);
    EXPECT_EQ(ranges, (std::vector<NumberRange>{{4, 4}}));

    std::vector<NumberPair> pairs;
    EXPECT_EQ(parsePairList("4:5,6", ':', pairs), npos);
    EXPECT_EQ(pairs, (std::vector<NumberPair>{{4, true, 5}, {6, false, 0}}));
    pairs.clear();
    EXPECT_EQ(parsePairList("4-5", ':', pairs, 0, 3), 1u);
}
