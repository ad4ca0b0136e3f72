#include "framework/component/CallList.h"

#include <gtest/gtest.h>

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using zt::Call;
using zt::ParseResult;

constexpr std::size_t npos = std::string::npos;

std::string describe(const std::vector<Call>& calls) {
  std::string out;
  for (const auto& call : calls) {
    out += call.name.text + "[";
    for (std::size_t i = 0; i < call.args.size(); ++i) out += (i ? "|" : "") + call.args[i].text;
    out += "]";
  }
  return out;
}

TEST(CallList, ReadsNamesAndNestedArgumentsWithPositions) {
  const std::string text = " f(a, b(c,d) ), g( ) ";
  std::vector<Call> calls;
  ParseResult result;
  std::ostringstream errors;
  zt::parseCallList(result, text, calls, &errors);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.position, npos);
  EXPECT_EQ(errors.str(), "");
  ASSERT_EQ(describe(calls), "f[a|b(c,d)]g[]");
  ASSERT_EQ(calls[1].args.size(), 1u);
  EXPECT_EQ(calls[0].name.first, 1u);
  EXPECT_EQ(calls[0].name.last, 2u);
  EXPECT_EQ(calls[0].args[1].first, 6u);
  EXPECT_EQ(calls[0].args[1].last, 12u);
  EXPECT_EQ(calls[1].args[0].first, calls[1].args[0].last);
}

TEST(CallList, BlankSpanSucceedsWithoutCalls) {
  std::vector<Call> calls;
  ParseResult result;
  zt::parseCallList(result, "xx  \t yy", calls, nullptr, 2, 6);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.position, 6u);
  EXPECT_TRUE(calls.empty());
}

struct ErrorCase {
  const char* text;
  std::size_t start;
  std::size_t position;
  const char* calls;
  const char* report;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class CallListError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CallListError, ReportsWithACaretUnderTheProblem) {
  const ErrorCase& c = GetParam();
  std::vector<Call> calls;
  ParseResult result{true, 0};
  std::ostringstream errors;
  zt::parseCallList(result, c.text, calls, &errors, c.start);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.position, c.position);
  EXPECT_EQ(describe(calls), c.calls);
  EXPECT_EQ(errors.str(), c.report);

  // Without a stream the outcome is the same.
  std::vector<Call> quiet;
  ParseResult silent;
  zt::parseCallList(silent, c.text, quiet, nullptr, c.start);
  EXPECT_EQ(silent.position, c.position);
  EXPECT_EQ(describe(quiet), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CallListError,
    ::testing::Values(
        ErrorCase{"f", 0, npos, "", "Expected to find '(' : f\n                        ^--- HERE\n"},
        ErrorCase{"(a)", 0, 0, "", "Expected to find name : (a)\n                        ^--- HERE\n"},
        ErrorCase{"f(a", 0, npos, "", "Expected ')': f(a\n                 ^--- HERE\n"},
        ErrorCase{"f(a) g(b)", 0, 5, "f[a]", "Expected ',': f(a) g(b)\n                   ^--- HERE\n"},
        ErrorCase{"f(a),", 0, npos, "f[a]",
                  "Expected more after ',': f(a),\n                              ^--- HERE\n"},
        // The caret counts from the start of the span.
        ErrorCase{"## f(a) g", 3, 8, "f[a]", "Expected ',': f(a) g\n                   ^--- HERE\n"}));

}  // namespace
