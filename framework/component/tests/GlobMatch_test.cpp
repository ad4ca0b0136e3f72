#include "framework/component/GlobMatch.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using zt::GlobStyleMatch;

namespace {

const char* const kRunaway = "In GlobStyleMatch(): Runaway ']' in pattern";
const char* const kTrailing = "In GlobStyleMatch(): '' must not be last char in pattern.";

// "1" match, "0" no match, else the exception's message.
std::string outcome(const std::string& pattern, const std::string& text,
                    bool (*match)(const std::string&, const std::string&))
{
    try {
        return match(pattern, text) ? "1" : "0";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// Straightforward backtracking matcher, used as the reference for the matcher under test.
bool referenceMatch(const std::string& p, const std::string& t)
{
    if (p.empty()) return t.empty();
    switch (p[0]) {
    case '*':
        return referenceMatch(p.substr(1), t) || (!t.empty() && referenceMatch(p, t.substr(1)));
    case '?':
        return !t.empty() && referenceMatch(p.substr(1), t.substr(1));
    case '[': {
        if (t.empty()) return false;
        bool member[256] = {};
        std::size_t i = 1;
        const bool negated = i < p.size() && p[i] == '!';
        if (negated) ++i;
        unsigned prev = 0;
        if (i < p.size() && (p[i] == ']' || p[i] == '-')) member[prev = static_cast<unsigned char>(p[i++])] = true;
        for (; i < p.size() && p[i] != ']'; ++i) {
            if (p[i] == '-' && i + 1 < p.size() && p[i + 1] != ']') {
                const unsigned last = static_cast<unsigned char>(p[++i]);
                for (unsigned b = prev; b <= last; ++b) member[b] = true;
                prev = last;
            } else {
                member[prev = static_cast<unsigned char>(p[i])] = true;
            }
        }
        if (i >= p.size()) throw std::runtime_error(kRunaway);
        if (member[static_cast<unsigned char>(t[0])] == negated) return false;
        return referenceMatch(p.substr(i + 1), t.substr(1));
    }
    case '\\':
        if (p.size() == 1) throw std::runtime_error(kTrailing);
        return !t.empty() && p[1] == t[0] && referenceMatch(p.substr(2), t.substr(1));
    default:
        return !t.empty() && p[0] == t[0] && referenceMatch(p.substr(1), t.substr(1));
    }
}

} // namespace

TEST(GlobStyleMatch, Table)
{
    struct Case {
        std::string pattern, text, want;
    } cases[] = {
        {"*", "", "1"},          {"*", "abc", "1"},       {"", "", "1"},
        {"", "a", "0"},          {"?", "", "0"},          {"?", "x", "1"},
        {"a*", "a", "1"},        {"a*", "abc", "1"},      {"a*", "ba", "0"},
        {"*c", "abc", "1"},      {"a*b*c", "aXbYbc", "1"}, {"a*b*c", "aXbYbcd", "0"},
        {"[!a]", "a", "0"},      {"[!a]", "b", "1"},      {"[!a]", "", "0"},
        {"[]a]", "]", "1"},      {"[]a]", "a", "1"},      {"[!]a]", "b", "1"},
        {"[!]a]", "]", "0"},     {"[-a]", "-", "1"},      {"[-a]", "a", "1"},
        {"[a-]", "-", "1"},      {"[a-]", "a", "1"},      {"[!-a]", "b", "1"},
        {"[!-a]", "-", "0"},     {"[!-a]", "a", "0"},     {"[z-a]", "z", "1"},
        {"[z-a]", "a", "0"},     {"[z-a]", "m", "0"},     {"[a-c-e]", "d", "1"},
        {"[a-c-e]", "f", "0"},   {"[\\]", "\\", "1"},     {"[*?[]", "[", "1"},
        {"a[b", "x", "0"},       {"a[b", "a", "0"},       {"a[b", "ab", kRunaway},
        {"*[b", "", "0"},        {"*[b", "zz", kRunaway}, {"a\\", "b", "0"},
        {"a\\", "a", kTrailing}, {"\\", "", kTrailing},   {"*\\", "xyz", kTrailing},
        {"\\*", "*", "1"},       {"\\*", "a", "0"},       {"A", "a", "0"},
        {"*.*", "a/b.c", "1"},   {"x*y", "xy", "1"},      {"x**y", "x12y", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pattern '" + c.pattern + "' text '" + c.text + "'");
        EXPECT_EQ(outcome(c.pattern, c.text, GlobStyleMatch), c.want);
    }
}

TEST(GlobStyleMatch, RangeOfHighBytesHoldsExactlyThoseBytes)
{
    const std::string pattern = std::string("[") + char(0xE0) + "-" + char(0xEF) + "]";
    int members = 0;
    for (int b = 0; b < 256; ++b) members += GlobStyleMatch(pattern, std::string(1, char(b)));
    EXPECT_EQ(members, 16);
    EXPECT_TRUE(GlobStyleMatch(pattern, std::string(1, char(0xE7))));
    EXPECT_FALSE(GlobStyleMatch(pattern, std::string(1, char(0xF0))));
}

// Results and raised errors agree with a plain backtracking matcher on every small pattern
// and text drawn from an alphabet rich in special characters.
TEST(GlobStyleMatch, AgreesWithBacktrackingReference)
{
    const std::string patternChars = "ab*?[]!-\\";
    const std::string textChars = "ab-]\\!";
    std::mt19937 random(12345);
    for (int n = 0; n < 200000; ++n) {
        std::string pattern, text;
        for (int i = random() % 8; i > 0; --i) pattern += patternChars[random() % patternChars.size()];
        for (int i = random() % 6; i > 0; --i) text += textChars[random() % textChars.size()];
        ASSERT_EQ(outcome(pattern, text, GlobStyleMatch), outcome(pattern, text, referenceMatch))
            << "pattern '" << pattern << "' text '" << text << "'";
    }
}

TEST(GlobStyleMatch, ManyStarsAgainstLongTextFinishQuickly)
{
    std::string pattern;
    for (int i = 0; i < 40; ++i) pattern += "*a";
    pattern += "*b";
    const std::string text(100000, 'a');
    EXPECT_FALSE(GlobStyleMatch(pattern, text));
    EXPECT_TRUE(GlobStyleMatch(pattern, text + "b"));
}
