#include "framework/component/DiagnosticStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using zt::indenting_qzstream_buf;

namespace {

// Feeds each text as one flush.
std::string laidOut(const std::vector<std::string>& flushes) {
    std::ostringstream target;
    indenting_qzstream_buf buffer(&target);
    std::ostream out(&buffer);
    for (const std::string& text : flushes)
        out << text << std::flush;
    return target.str();
}

std::string guides(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "|   ";
    return text;
}

} // namespace

TEST(IndentingStream, AlignsBodiesAndDrawsGuides)
{
    // Forty nested levels: the guides stop at 144 characters.
    std::string deep, deepText;
    for (int i = 0; i < 40; ++i) {
        deep += "[a] +\n";
        deepText += "[a] " + guides(std::min(i, 36)) + "+\n";
    }
    deep += "[a] z\n";
    deepText += "[a] " + guides(36) + "z\n";

    struct Case {
        const char* name;
        std::vector<std::string> flushes;
        std::string text;
    } cases[] = {
        {"widest prefix sets the column", {"[a] x\n[abc] +y\n[a] z\n"},
         "[a] x\n[abc] +y\n[a]   |   z\n"},
        {"one line per flush", {"[a] x\n", "[abc] +y\n", "[a] z\n"},
         "[a] x\n[abc] +y\n[a]   |   z\n"},
        {"levels open and close",
         {"[a] +open\n[a] +inner\n[a] body\n[a] -close\n[a] -done\n[a] -extra\n[a] after\n"},
         "[a] +open\n[a] |   +inner\n[a] |   |   body\n[a] |   -close\n[a] -done\n[a] -extra\n"
         "[a] after\n"},
        {"lines without prefix align with the bodies", {"[abcd] +x\nplain\n\n[ab] y\n"},
         "[abcd] +x\n       |   plain\n       \n[ab]   |   y\n"},
        {"prefix and spaces split across flushes", {"[ab", "c]", "  ", " +y\n", "[a] z\n"},
         "[abc]   +y\n[a]   |   z\n"},
        {"text before a line feed kept across flushes", {"[a] +x\n", "  +", "y\n", "[a] z\n"},
         "[a] +x\n    |     +y\n[a] |   |   z\n"},
        {"body right after the prefix", {"[a]x\n[ab]y\n"}, "[a] x\n[ab] y\n"},
        {"guides stop at 36 levels", {deep}, deepText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(laidOut(c.flushes), c.text);
    }
}

TEST(IndentingStream, WithoutTargetWritesNothingButKeepsLayout)
{
    std::ostringstream target;
    indenting_qzstream_buf buffer;
    std::ostream out(&buffer);
    out << "[abcdef] +x\n" << std::flush;
    buffer.setTarget(&target);
    out << "[a] y\n" << std::flush;
    EXPECT_EQ(target.str(), "[a]      |   y\n");
}
