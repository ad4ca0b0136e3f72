#include "framework/component/Banner.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zt;

TEST(Banner, BuildDateAndNoticeYear)
{
    const std::string date = buildDate();
    // "Mmm dd yyyy"
    const std::string shape = "Aaa 00 0000";
    ASSERT_EQ(date.size(), shape.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const char c = date[i];
        const bool fits = shape[i] == 'A' ? c >= 'A' && c <= 'Z' : shape[i] == 'a' ? c >= 'a' && c <= 'z'
                        : shape[i] == '0' ? c >= '0' && c <= '9' : c == ' ';
        EXPECT_TRUE(fits) << date;
    }
    const std::string notice = legalNotice();
    ASSERT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1);
    EXPECT_NE(notice.back(), '\n');
    EXPECT_NE(notice.find(date.substr(date.size() - 4)), std::string::npos);
    EXPECT_EQ(productBanner(), "Zararad [" + versionText() + " (" + date + ")]\n" + notice + "\n");
}

TEST(Banner, UnpatchedExtensionIsEmpty)
{
    EXPECT_EQ(versionExtension(), "");
    EXPECT_EQ(platformTitleLine("T", "1.0", false, "default"), "Zararad\n\nT 1.0  (" + buildDate() + ")");
}

TEST(Banner, DecodesPatchedField)
{
    EXPECT_EQ(decodeVersionExtension("MARKER_anything"), "");
    EXPECT_EQ(decodeVersionExtension("build 7\0MARKER"), "build 7");
    const std::string full(101, 'x');
    const std::string overlong = full + "yyy";
    EXPECT_EQ(decodeVersionExtension(overlong.c_str()), full);
}

TEST(Banner, TitleLineParts)
{
    struct Case {
        std::string extension;
        bool platform;
        std::string date;
        std::string want;
    } cases[] = {
        {"build 7", false, "default", "Zararad\n\nT 1.0 build 7  (" + buildDate() + ")"},
        {"", true, "default", "Zararad\n\nT 1.0 - Win32  (" + buildDate() + ")"},
        {"build 7", true, "Mar 01 2020", "Zararad\n\nT 1.0 build 7 - Win32  (Mar 01 2020)"},
        {"", false, "", "Zararad\n\nT 1.0"},
        {"", true, "", "Zararad\n\nT 1.0 - Win32"},
    };
    for (const Case& c : cases) EXPECT_EQ(platformTitleLine("T", "1.0", c.platform, c.date, c.extension), c.want);
    EXPECT_EQ(validationBanner("V", "2.1", true, ""), "Zararad\n\nV 2.1 - Win32\n" + legalNotice() + "\n\n");
}
