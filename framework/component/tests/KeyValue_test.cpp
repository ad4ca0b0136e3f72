#include "framework/component/KeyValue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr std::size_t npos = std::string::npos;

struct TokenCase {
  const char* text;
  const char* delimiters;
  std::size_t start, end;
  bool hasKey, hasEquals;
  std::size_t keyStart, keyLength, valueStart, valueLength, next;
  char delimiter;
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class KeyValueToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(KeyValueToken, ReadsOneItem) {
  const TokenCase& c = GetParam();
  const zt::KeyValueToken t = zt::parseKeyValueToken(c.text, c.delimiters, c.start, c.end);
  EXPECT_EQ(t.hasKey, c.hasKey);
  EXPECT_EQ(t.hasEquals, c.hasEquals);
  if (c.hasKey) {
    EXPECT_EQ(t.keyStart, c.keyStart);
    EXPECT_EQ(t.keyLength, c.keyLength);
    EXPECT_EQ(t.valueStart, c.valueStart);
  }
  EXPECT_EQ(t.valueLength, c.valueLength);
  EXPECT_EQ(t.next, c.next);
  EXPECT_EQ(t.delimiter, c.delimiter);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KeyValueToken,
    ::testing::Values(
        //        text           delims start end   key   eq    kS kL vS    vL next  delim
        TokenCase{"a = 1 , b=2", ",", 0, npos, true, true, 0, 1, 4, 1, 7, ','},
        TokenCase{"a=1 x,b=2", ",", 0, npos, true, true, 0, 1, 2, 1, 4, 0},
        TokenCase{"a=1, b=2", ",", 4, npos, true, true, 5, 1, 7, 1, npos, 0},
        TokenCase{"a=1,", ",;", 0, npos, true, true, 0, 1, 2, 1, npos, ','},
        TokenCase{"flag", nullptr, 0, npos, true, false, 0, 4, npos, 0, npos, 0},
        TokenCase{"flag  ", "", 0, npos, true, false, 0, 4, npos, 0, npos, 0},
        TokenCase{"  ", ",", 0, npos, false, false, 0, 0, 0, 0, npos, 0},
        TokenCase{"k=", nullptr, 0, npos, true, true, 0, 1, npos, 0, npos, 0},
        TokenCase{"k= ,x", ",", 0, npos, true, true, 0, 1, 2, 0, 4, ','},
        TokenCase{"k =b=c d", nullptr, 0, npos, true, true, 0, 1, 3, 3, 7, 0},
        TokenCase{"a=1;b=2", nullptr, 0, 3, true, true, 0, 1, 2, 1, 3, 0}));

}  // namespace
