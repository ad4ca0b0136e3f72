#include "framework/component/HexDump.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>

namespace {
const unsigned char kBytes[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0xab};
} // namespace

TEST(HexDump, LinesPrefixOrderAndLineEnd)
{
    const std::string first16 = " 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f";
    struct Case {
        const char* name;
        std::size_t count;
        bool reverse, lineEnd;
        std::string text;
    } cases[] = {
        {"nothing", 0, false, false, ""},
        {"nothing, line end", 0, false, true, "\n"},
        {"one line", 16, false, false, first16},
        {"second line gets the prefix", 17, false, false, first16 + "\n> ab"},
        {"reverse", 17, true, true,
         " ab 0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01\n> 00\n"},
        {"reverse, one byte", 1, true, false, " 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        EXPECT_EQ(&hexDump(out, kBytes, c.count, ">", c.reverse, c.lineEnd), &out);
        EXPECT_EQ(out.str(), c.text);
    }
}

TEST(HexDump, StreamInsertionUsesNoPrefix)
{
    std::ostringstream out;
    out << HexDumpRequest{kBytes, 17, false, false};
    EXPECT_EQ(out.str(), " 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n ab");
}

TEST(HexDump, KeepsStreamStateAndHonoursUpperCaseOnly)
{
    std::ostringstream out;
    out << std::setfill('*') << std::left << std::showbase << std::uppercase;
    const auto flags = out.flags();
    out << std::setw(5);
    hexDump(out, kBytes + 10, 2, "", false, false);
    hexDump(out, kBytes + 16, 1, "", false, false);
    EXPECT_EQ(out.str(), " 0A 0B AB");
    EXPECT_EQ(out.flags(), flags);
    EXPECT_EQ(out.fill(), '*');
    EXPECT_EQ(out.width(), 5);
    out << 12;
    EXPECT_EQ(out.str(), " 0A 0B AB12***");
}
