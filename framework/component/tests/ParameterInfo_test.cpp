#include "vuruvi/DoviParameterInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vuruvi::DoviParameterInfo_t;

TEST(DoviParameterInfo, TextFieldsKeepAtMost1023CharactersAndAreZeroFilled) {
  const std::string longText(1500, 'x');
  DoviParameterInfo_t info{7, longText.c_str(), vuruvi::DOVI_PARAM_STRING, nullptr, 1, -1, 1, 0,
                           "short"};
  EXPECT_EQ(std::string(info.name), std::string(1023, 'x'));
  EXPECT_EQ(info.name[1023], 0);
  EXPECT_STREQ(info.description, "");
  EXPECT_STREQ(info.defaultString, "short");

  // Rewriting a field with a shorter text leaves none of the old one behind.
  vuruvi::setDoviText(info.name, "ab");
  for (std::size_t i = 2; i < sizeof info.name; ++i) ASSERT_EQ(info.name[i], 0) << i;

  vuruvi::DoviParameterValue_t value{3, vuruvi::DOVI_PARAM_STRING, 0, longText.c_str()};
  EXPECT_EQ(std::string(value.stringValue).size(), 1023u);
}

}  // namespace
