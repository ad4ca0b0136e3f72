#include "framework/component/Params.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>

namespace {

using zt::Params;

TEST(ParamsProxy, WritesStoreTheirTextForm) {
  Params set{{"x", "old"}};
  set["x"] = std::string("text");
  EXPECT_EQ(set.getValue("x"), "text");
  set["x"] = "chars";
  EXPECT_EQ(set.getValue("x"), "chars");
  set["x"] = -5;
  EXPECT_EQ(set.getValue("x"), "-5");
  set["x"] = 4294967295u;
  EXPECT_EQ(set.getValue("x"), "4294967295");
  set["x"] = INT64_MIN;
  EXPECT_EQ(set.getValue("x"), "-9223372036854775808");
  set["x"] = UINT64_MAX;
  EXPECT_EQ(set.getValue("x"), "18446744073709551615");
  set["x"] = true;
  EXPECT_EQ(set.getValue("x"), "1");
  set["y"] = false;
  EXPECT_EQ(set.getValue("y"), "0");
  EXPECT_EQ(set.size(), 2u);
}

// Every typed read of one entry, into outputs preset to marker values.
struct Reads {
  std::string s = "keep";
  bool b;
  int i = 77;
  unsigned u = 77;
  long long ll = 77;
  unsigned long long ull = 77;
  int found;

  Reads(const Params::Proxy& p, bool presetBool) : b(presetBool) {
    found = p.get(s) + p.get(b) + p.get(i) + p.get(u) + p.get(ll) + p.get(ull);
  }
};

struct ReadCase {
  const char* text;
  bool asBool;
  int asInt;
  unsigned asUnsigned;
  long long asLongLong;
  unsigned long long asULongLong;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParamsProxyRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ParamsProxyRead, ConvertsWithAutomaticBase) {
  const ReadCase& c = GetParam();
  Params set{{"p", c.text}};
  const Reads r(set["p"], !c.asBool);
  EXPECT_EQ(r.found, 6);
  EXPECT_EQ(r.s, c.text);
  EXPECT_EQ(r.b, c.asBool);
  EXPECT_EQ(r.i, c.asInt);
  EXPECT_EQ(r.u, c.asUnsigned);
  EXPECT_EQ(r.ll, c.asLongLong);
  EXPECT_EQ(r.ull, c.asULongLong);
  EXPECT_EQ(static_cast<unsigned long long>(set["p"]), c.asULongLong);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParamsProxyRead,
    ::testing::Values(
        ReadCase{"", false, 0, 0, 0, 0},
        ReadCase{"0", false, 0, 0, 0, 0},
        ReadCase{"FALSE", false, 0, 0, 0, 0},
        ReadCase{"00", true, 0, 0, 0, 0},
        ReadCase{"no", false, 0, 0, 0, 0},
        ReadCase{"off", false, 0, 0, 0, 0},
        ReadCase{"N", false, 0, 0, 0, 0},
        ReadCase{"yes", true, 0, 0, 0, 0},
        ReadCase{"0x0", true, 0, 0, 0, 0},
        ReadCase{"TrUe", true, 1, 1, 1, 1},
        ReadCase{"0x10", true, 16, 16, 16, 16},
        ReadCase{"010", true, 8, 8, 8, 8},
        ReadCase{"  +12abc", true, 12, 12, 12, 12},
        ReadCase{"-1", true, -1, UINT32_MAX, -1, UINT64_MAX},
        ReadCase{"-4294967295", true, 1, 1, -4294967295LL, 18446744069414584321ULL},
        // Above 32 bits: the int read keeps the low word, the unsigned read saturates.
        ReadCase{"4294967296", true, 0, UINT32_MAX, 4294967296LL, 4294967296ULL},
        ReadCase{"-4294967296", true, 0, UINT32_MAX, -4294967296LL, 18446744069414584320ULL},
        ReadCase{"99999999999999999999", true, -1, UINT32_MAX, LLONG_MAX, ULLONG_MAX},
        ReadCase{"-99999999999999999999", true, -1, UINT32_MAX, LLONG_MIN, ULLONG_MAX},
        ReadCase{"- 5", true, 0, 0, 0, 0}));

TEST(ParamsProxy, ReadsOfAnAbsentNameLeaveTheOutputAlone) {
  Params set{{"other", "1"}};
  const Reads r(set["p"], true);
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(r.s, "keep");
  EXPECT_TRUE(r.b);
  EXPECT_EQ(r.i + r.u + r.ll + r.ull, 4 * 77u);
  EXPECT_EQ(static_cast<unsigned long long>(set["p"]), 0u);
  EXPECT_FALSE(set.contains("p")) << "a read must not insert the name";
}

TEST(Params, GetValueOfAnAbsentNameIsTheSharedEmptyText) {
  Params a{{"x", "1"}};
  Params b;
  EXPECT_EQ(a.getValue("x"), "1");
  EXPECT_EQ(a.getValue("y"), "");
  EXPECT_EQ(&a.getValue("y"), &b.getValue("z"));
}

TEST(Params, ChildParamsTakesOnlyTheChildsEntriesWithoutThePrefix) {
  const Params set{{"cpu.a", "1"},  {"cpu0.b", "2"}, {"cpu.x.y", "3"},
                   {".z", "4"},     {"cpu", "5"},    {"cp.c", "6"},
                   {"cpu.", "7"}};
  EXPECT_EQ(set.childParams("cpu"), (Params{{"a", "1"}, {"x.y", "3"}, {"", "7"}}));
  // Deeper levels are split again by the child.
  EXPECT_EQ(set.childParams("cpu").childParams("x"), (Params{{"y", "3"}}));
  EXPECT_TRUE(set.childParams("").empty());
}

TEST(Params, MergeOverwritesExistingNames) {
  Params set{{"a", "1"}, {"b", "2"}};
  set.merge(Params{{"b", "20"}, {"c", "30"}});
  EXPECT_EQ(set, (Params{{"a", "1"}, {"b", "20"}, {"c", "30"}}));
}

TEST(Params, NamesAreOrderedByUnsignedBytes) {
  const Params set{{"\xc3\xa9", "1"}, {"z", "2"}, {"A", "3"}};
  std::string order;
  for (const auto& [name, value] : set) order += value;
  EXPECT_EQ(order, "321");
}

struct SubstituteCase {
  const char* text;
  std::size_t start;
  std::size_t end;
  const char* expected;
  std::vector<Params::UnresolvedReference> unresolved;
};

void PrintTo(const SubstituteCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" [" << c.start << ", " << c.end << ")";
}

class ParamsSubstitute : public ::testing::TestWithParam<SubstituteCase> {};

TEST_P(ParamsSubstitute, ReplacesReferencesAndReportsTheUnresolved) {
  const SubstituteCase& c = GetParam();
  const Params set{{"b", "B"}, {"name_1", "N"}, {"empty", ""}, {"x", "$b"}};
  std::vector<Params::UnresolvedReference> unresolved;
  EXPECT_EQ(Params::substitute(set, c.text, c.start, c.end, unresolved), c.expected);
  EXPECT_EQ(unresolved, c.unresolved);
}

constexpr std::size_t kToEnd = SIZE_MAX;

INSTANTIATE_TEST_SUITE_P(
    Texts, ParamsSubstitute,
    ::testing::Values(
        SubstituteCase{"$$a-${b}-$c", 0, kToEnd, "$a-B-$c", {{"c", 10}}},
        SubstituteCase{"$name_1.x ${empty}|", 0, kToEnd, "N.x |", {}},
        // Replaced values are not scanned again.
        SubstituteCase{"$x$x", 0, kToEnd, "$b$b", {}},
        SubstituteCase{"a$ $1 $", 0, kToEnd, "a$ $1 $", {{"", 2}, {"", 4}, {"", 7}}},
        SubstituteCase{"${nope}${b}", 0, kToEnd, "${nope}B", {{"nope", 2}}},
        SubstituteCase{"x${", 0, kToEnd, "x${", {{"", 3}}},
        SubstituteCase{"x${b", 0, kToEnd, "x${b", {{"b", 3}}},
        // Only the span is scanned; the rest is copied.
        SubstituteCase{"$b$b$b", 2, 4, "$bB$b", {}},
        SubstituteCase{"${b}", 0, 3, "${b}", {{"b", 2}}}));

struct IntCase {
  const char* text;  // null: name absent
  int64_t defaultValue, minimum, maximum, expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
  *os << (c.text ? c.text : "(absent)") << " default " << c.defaultValue << " in [" << c.minimum
      << ", " << c.maximum << "]";
}

class GetIntParameter : public ::testing::TestWithParam<IntCase> {};

TEST_P(GetIntParameter, ConvertsThenClamps) {
  const IntCase& c = GetParam();
  Params set;
  if (c.text) set["p"] = c.text;
  EXPECT_EQ(zt::getIntParameter(set, "p", c.defaultValue, c.minimum, c.maximum), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetIntParameter,
    ::testing::Values(IntCase{nullptr, 7, 0, 10, 7},
                      IntCase{"", 70, 0, 10, 10},    // the default is clamped too
                      IntCase{nullptr, -3, 0, 10, 0},
                      IntCase{"True", 5, 0, 10, 1},
                      IntCase{"True", 5, 2, 10, 2},
                      IntCase{"0x10", 0, 0, 100, 16},
                      IntCase{"010", 0, 0, 100, 8},
                      IntCase{"12abc", 0, 0, 100, 12},
                      IntCase{"-5", 0, -10, 10, -5},
                      IntCase{"99999999999999999999", 0, -10, 10, -1},
                      IntCase{"100", 0, 10, 5, 100},  // maximum < minimum: no clamping
                      IntCase{nullptr, 1, 10, 5, 1},
                      IntCase{"0xFFFFFFFFFFFFFFFF", 0, 0, -1, -1}));

TEST(TypedReaders, StringAndBoolTellPresentFromAbsent) {
  const Params set{{"s", ""}, {"b", "off"}, {"f", "False"}};
  std::string s;
  zt::getStringParameter(s, set, "s", "dflt");
  EXPECT_EQ(s, "");
  zt::getStringParameter(s, set, "t", "dflt");
  EXPECT_EQ(s, "dflt");

  bool b = true;
  EXPECT_TRUE(zt::getBoolParameter(set, "b", b));
  EXPECT_FALSE(b) << "\"off\" is one of parseBool's false words";
  b = true;
  EXPECT_TRUE(zt::getBoolParameter(set, "f", b));
  EXPECT_FALSE(b);
  b = true;
  EXPECT_FALSE(zt::getBoolParameter(set, "none", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(zt::getBoolParameter(set, "s", b));
  EXPECT_FALSE(b);
}

}  // namespace
