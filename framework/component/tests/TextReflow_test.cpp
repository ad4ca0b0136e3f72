#include "framework/component/TextReflow.h"

#include <gtest/gtest.h>

using namespace zt;

namespace {

std::string reflow(const std::string& text, std::uint32_t width, std::uint32_t split,
                   std::uint32_t indent = 0, std::string out = "")
{
    reflowText(text.data(), text.data() + text.size(), {width, split, indent}, out);
    return out;
}

} // namespace

TEST(ReflowText, Table)
{
    struct Case {
        const char* what;
        std::string text;
        std::uint32_t width, split, indent;
        std::string want;
    } cases[] = {
        {"words wrap at blanks", "the quick brown fox jumps over the lazy dog", 20, 10, 0,
         "the quick brown fox\njumps over the lazy\ndog"},
        {"word longer than a line", "abcdefghijklmnopqrstuvwxyz", 10, 3, 0,
         "abcdefghi\njklmnopqr\nstuvwxyz"},
        {"split when much room is left", "abcd abcdefghijklmnop", 20, 10, 0,
         "abcd abcdefghijklmn\nop"},
        {"move when little room is left", "abcdefghijk abcdefghijklmnop", 20, 10, 0,
         "abcdefghijk\nabcdefghijklmnop"},
        {"bullet", "* item text that is long enough to wrap", 20, 10, 0,
         "* item text that is\n  long enough to\n  wrap"},
        {"double-star bullet", "** item text that is long enough to wrap", 20, 10, 0,
         "** item text that\n   is long enough\n   to wrap"},
        {"indented bullet", "  * item text that is long enough to wrap", 20, 10, 0,
         "  * item text that\n    is long enough\n    to wrap"},
        {"star and two blanks is no bullet", "*  ab cd ef gh", 8, 5, 0, "*  ab\ncd ef\ngh"},
        {"leading blanks are kept and hang", "  aaaa bbbb cccc dddd eeee", 12, 10, 0,
         "  aaaa bbbb\n  cccc dddd\n  eeee"},
        {"empty lines and trailing blanks", "ab  \n\ncd \t", 20, 10, 0, "ab\n\ncd"},
        {"newline resets the indent", "  ab\ncd ef gh ij", 6, 4, 0, "  ab\ncd ef\ngh ij"},
        {"width below 2 acts as 2", "ab c", 0, 10, 0, "a\nb\nc"},
        {"indent and threshold clamp to width - 2", "abcdefgh", 5, 100, 100,
         "abcd\n   e\n   f\n   g\n   h"},
        {"initial indent hangs the first line", "aaa bbb ccc", 8, 5, 2, "aaa bbb\n  ccc"},
        {"trailing punctuation stays with its word", "abc defgh, hi", 10, 8, 0, "abc\ndefgh, hi"},
        {"opening bracket stands alone", "abcdef (ghij", 10, 8, 0, "abcdef (\nghij"},
        {"other character at the last column", "abcdefghi=", 10, 8, 0, "abcdefghi\n="},
        {"tabs inside a line are copied", "a\tb", 10, 8, 0, "a\tb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reflow(c.text, c.width, c.split, c.indent), c.want);
    }
}

TEST(ReflowText, AppendsToOutputAndKeepsLinesWithinWidth)
{
    EXPECT_EQ(reflow("ab cd", 20, 10, 0, "X:"), "X:ab cd");
    std::string text;
    for (int i = 0; i < 200; ++i) text += std::string(1 + i % 23, char('a' + i % 26)) + (i % 7 ? " " : ",\n  * ");
    const std::string out = reflow(text, 30, 8);
    std::size_t lineStart = 0;
    for (std::size_t nl = out.find('\n'); lineStart < out.size(); nl = out.find('\n', lineStart)) {
        const std::string line = out.substr(lineStart, nl == std::string::npos ? std::string::npos : nl - lineStart);
        EXPECT_LE(line.size(), 29u) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << line;
        if (nl == std::string::npos) break;
        lineStart = nl + 1;
    }
}
