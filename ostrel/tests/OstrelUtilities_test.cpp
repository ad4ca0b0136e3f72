// The exact acceptance rules of the helpers that read option texts.
#include "ostrel/OstrelUtilities.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdlib>
#include <thread>

namespace {

using namespace ostrel::r0main;

TEST(OstrelUtilities, ParseBooleanWordsNumbersAndRefusals) {
    struct Case {
        const char* text;
        bool value;
        bool error;
    } cases[] = {
        {"  Enabled ", true, false}, {"Yes", true, false}, {"t", true, false}, {"1", true, false},
        {"0x10", true, false},       {"2.5", true, false}, {"no", false, false}, {"0", false, false},
        {"0.0", false, false},       {"DISABLE", false, false}, {"", false, true}, {"on", false, true},
        {"off", false, true},        {"1x", false, true},
    };
    for (const Case& c : cases) {
        bool error = !c.error;
        EXPECT_EQ(parseBoolean(c.text, &error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(OstrelUtilities, ParseSizeTakesLowerCaseKiloOnly) {
    struct Case {
        const char* text;
        uint64_t value;
        bool error;
    } cases[] = {{"4k", 4096, false}, {"3G", 3221225472ull, false}, {"0x10", 16, false}, {"1E", 1ull << 60, false},
                 {"4K", 0, true},     {"4kB", 0, true},             {"", 0, true}};
    for (const Case& c : cases) {
        bool error = !c.error;
        EXPECT_EQ(parseSize(c.text, error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(OstrelUtilities, TrimSplitJoin) {
    EXPECT_EQ(trim(" \t \t"), "");
    EXPECT_EQ(trim("\fa\f"), "\fa\f") << "form feed is no white space here";
    EXPECT_EQ(trim("\v a \r\n"), "a");
    using V = std::vector<std::string>;
    EXPECT_EQ(split("a,,b", ','), (V{"a", "", "b"}));
    EXPECT_EQ(split("a,,b", ',', 0, false, true), (V{"a", "b"}));
    EXPECT_EQ(split("a,b,c", ',', 1), (V{"a,b,c"}));
    EXPECT_EQ(split("a,b,c", ',', 2), (V{"a", "b,c"}));
    EXPECT_EQ(split("a,", ','), (V{"a", ""}));
    EXPECT_EQ(split("", ','), V{});
    EXPECT_EQ(split(" a , b ", ',', 0, true), (V{"a", "b"}));
    EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join({}, ","), "");
}

TEST(OstrelUtilities, GlobMatch) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"a*c", "abc", true},   {"a*c", "ac", true},    {"a*c", "abd", false}, {"[!a]", "b", true},
        {"[!a]", "a", false},   {"[!a]", "", false},    {"[]]", "]", true},     {"\\*", "*", true},
        {"\\*", "a", false},    {"\\", "", false},      {"[a-c]x", "bx", true}, {"[a-]", "-", true},
        {"[a-c", "a", false},   {"?", "", false},       {"*", "", true},        {"A", "a", false},
        {"*.*.x", "a.b.x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(globMatch(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
}

TEST(OstrelUtilities, NamesHexAndEnvironment) {
    EXPECT_EQ(makeIdentifier("3d-view"), "_3d_view");
    EXPECT_TRUE(isNameOrChildOf("component.cpu0", "component"));
    EXPECT_FALSE(isNameOrChildOf("components", "component"));
    EXPECT_TRUE(isNameOrChildOf("anything", ""));
    EXPECT_TRUE(equalsIgnoreCase("AbC", "aBc"));
    EXPECT_TRUE(startsWithIgnoreCase("Content-Length", "content-"));
    EXPECT_TRUE(startsWithIgnoreCase("x", ""));
    EXPECT_EQ(toHexBytes({0x0A, 0xFF}, " ", true), "0A FF");
    EXPECT_EQ(toHexWords({0x1A}, ",", false), "1A");
    EXPECT_EQ(toHex(0xAB, 6, true, true), "  0xab");
    EXPECT_EQ(formatU64(255, "%#llx"), "0xff");

    ::setenv("OSTREL_UTILITIES_TEST", "0x10zz", 1);
    EXPECT_EQ(getEnvU64("OSTREL_UTILITIES_TEST", 7), 16u);
    ::setenv("OSTREL_UTILITIES_TEST", "010", 1);
    EXPECT_EQ(getEnvU64("OSTREL_UTILITIES_TEST", 7), 8u);
    ::setenv("OSTREL_UTILITIES_TEST", "yes", 1);
    EXPECT_EQ(getEnvU64("OSTREL_UTILITIES_TEST", 7), 0u);
    ::unsetenv("OSTREL_UTILITIES_TEST");
    EXPECT_EQ(getEnvU64("OSTREL_UTILITIES_TEST", 7), 7u);
}

TEST(OstrelUtilities, JsonStringsEscapeEveryByteOutsidePrintableAscii) {
    EXPECT_EQ(writeJsonString("\t\xE9"), "\"\\t\\u00e9\"");
    EXPECT_EQ(writeJsonString("a\"b\\c\x7f", false), "a\\\"b\\\\c\\u007f");
    EXPECT_EQ(writeJsonString(std::string("\0", 1)), "\"\\u0000\"");
}

TEST(OstrelUtilities, ThreadNameIsCutToFifteenCharacters) {
    std::thread worker([] {
        setCurrentThreadName("abcdefghijklmnopqrst");
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        EXPECT_STREQ(name, "abcdefghijklmno");
    });
    worker.join();
}

} // namespace
