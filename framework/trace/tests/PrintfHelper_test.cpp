#include "framework/trace/PrintfHelper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(PrintfHelperTest, GrowsOnceForALongTextAndAppends) {
    qz::QzPrintfHelper helper;
    const std::string long300(300, 'x');
    EXPECT_EQ(std::string(helper.appendf("%s", long300.c_str())), long300);
    EXPECT_EQ(helper.capacity(), 256u + 2 * 2 * 300);
    EXPECT_EQ(std::string(helper.appendf("-%d", 5)), long300 + "-5");
    helper.reset();
    EXPECT_EQ(std::string(helper.appendf("%u", 7u)), "7");
}

TEST(PrintfHelperTest, FormatStringAnswersTheWholeText) {
    const std::string big(5000, 'y');
    EXPECT_EQ(qz::formatString("%s=%d", big.c_str(), 3), big + "=3");
}

TEST(PrintfHelperTest, SystemErrorText) {
    EXPECT_EQ(qz::systemErrorText(ENOENT), "No such file or directory");
}

}  // namespace
