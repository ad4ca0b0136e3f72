#include "framework/component/ParameterFilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vuruvi::DOVI_PARAM_BOOL;
using vuruvi::DOVI_PARAM_INT;
using vuruvi::DOVI_PARAM_STRING;
using vuruvi::DoviParameterInfo_t;
using vuruvi::DoviParameterValue_t;
using zt::Params;

constexpr uint32_t kBaud = 0x10000020;
constexpr uint32_t kClock = 0x10000010;
constexpr uint32_t kRevision = 0x10000046;
constexpr uint32_t kBanner = 0x10000050;
constexpr uint32_t kParity = 0x10000051;
constexpr uint32_t kDepth = 0x10000060;

// A composite "soc" with a child "uart0": it fixes the child's clock, binds the child's
// revision to its own "uart_revision" and re-defaults the baud rate, the banner and the
// depth of the child's "fifo" subcomponent.
class UartFilter : public ParameterFilter {
 public:
  UartFilter()
      : ParameterFilter{
            {ParameterFilter::kFixed | kClock, "clock", DOVI_PARAM_INT, "Clock", 0, 0, -1, 24000000, ""},
            {ParameterFilter::kBound | kRevision, "revision", DOVI_PARAM_INT, "Rev", 0, 0, 3, 0, ""},
            {kBaud, "baud", DOVI_PARAM_INT, "Baud rate of the console", 1, 300, 115200, 38400, "38400"},
            {kBanner, "banner", DOVI_PARAM_STRING, "Greeting", 0, 0, 0, 0, "soc console"},
            {kDepth, "fifo.depth", DOVI_PARAM_INT, "FIFO depth", 0, 1, 64, 16, ""},
        } {}
};

// The child's own definitions, as its factory publishes them.
const DoviParameterInfo_t kUartInfos[] = {
    {kBaud, "baud", DOVI_PARAM_INT, "Baud rate", 0, 0, 1000000, 9600, ""},
    {kClock, "clock", DOVI_PARAM_INT, "Clock", 0, 0, -1, 1000000, ""},
    {kRevision, "revision", DOVI_PARAM_INT, "Revision", 0, 0, 3, 0, ""},
    {kBanner, "banner", DOVI_PARAM_STRING, "Banner", 0, 0, 0, 0, "hello"},
    {kParity, "parity", DOVI_PARAM_BOOL, "Parity", 0, 0, 1, 1, ""},
};
const DoviParameterInfo_t kFifoInfos[] = {
    {kDepth, "depth", DOVI_PARAM_INT, "Depth", 0, 1, 1024, 8, ""},
    {kParity, "parity", DOVI_PARAM_BOOL, "Parity", 0, 0, 1, 1, ""},
};

// What a generated composite does for its child: split its map, write fixed and bound values
// over whatever the host gave, and fill in re-defaulted values the host left unset.
Params uartShare(const Params& composite, const ParameterFilter& filter) {
  Params share = composite.childParams("uart0");
  share["clock"] = 24000000;
  share["revision"] = composite.getValue("uart_revision");
  for (const char* name : {"baud", "banner", "fifo.depth"})
    if (!share.contains(name)) filter.applyFixedValue(share[name], name);
  return share;
}

TEST(ParameterFilter, ChildShareGetsFixedBoundAndRedefaultedValues) {
  const UartFilter filter;
  const Params composite{{"uart0.clock", "1"},     {"uart0.baud", "19200"},
                         {"uart0.parity", "0"},    {"uart_revision", "2"},
                         {"uart1.baud", "300"},    {"diagnostics", "1"}};
  EXPECT_EQ(uartShare(composite, filter),
            (Params{{"clock", "24000000"},  // fixed: replaces the host's value
                    {"revision", "2"},      // bound to the composite's parameter
                    {"baud", "19200"},      // re-defaulted, but the host's value stays
                    {"banner", "soc console"},
                    {"fifo.depth", "16"},
                    {"parity", "0"}}));
}

TEST(ParameterFilter, ApplyFixedValueIgnoresNamesItDoesNotHold) {
  const UartFilter filter;
  Params share{{"parity", "1"}};
  filter.applyFixedValue(share["parity"], "parity");
  filter.applyFixedValue(share["other"], "other");
  EXPECT_EQ(share, (Params{{"parity", "1"}}));
}

std::vector<std::string> names(const std::vector<DoviParameterInfo_t>& infos) {
  std::vector<std::string> result;
  for (const auto& info : infos) result.emplace_back(info.name);
  return result;
}

TEST(ParameterFilter, PublishedListHidesFixedAndBoundAndRedefinesTheRest) {
  const UartFilter filter;
  std::vector<DoviParameterInfo_t> out;
  filter.filterParameterInfos(kUartInfos, 5, "", out);
  ASSERT_EQ(names(out), (std::vector<std::string>{"baud", "banner", "parity"}));

  // The definition is the filter's, under the child's id and name.
  const DoviParameterInfo_t& baud = out[0];
  EXPECT_EQ(baud.id, kBaud);
  EXPECT_EQ(baud.dataType, DOVI_PARAM_INT);
  EXPECT_STREQ(baud.description, "Baud rate of the console");
  EXPECT_EQ(baud.isRunTime, 1u);
  EXPECT_EQ(baud.minValue, 300);
  EXPECT_EQ(baud.maxValue, 115200);
  EXPECT_EQ(baud.defaultValue, 38400);
  EXPECT_STREQ(out[1].defaultString, "soc console");
  EXPECT_EQ(std::memcmp(&out[2], &kUartInfos[4], sizeof out[2]), 0) << "unnamed: unchanged";

  // A subcomponent's list is looked up under its path; out is appended to.
  filter.filterParameterInfos(kFifoInfos, 2, "fifo", out);
  ASSERT_EQ(names(out), (std::vector<std::string>{"baud", "banner", "parity", "depth", "parity"}));
  EXPECT_EQ(out[3].id, kDepth);
  // The filter's key "fifo.depth" must not show through behind the child's shorter name.
  for (std::size_t i = std::strlen("depth"); i < sizeof out[3].name; ++i)
    ASSERT_EQ(out[3].name[i], 0) << i;
  EXPECT_EQ(out[3].maxValue, 64);
  EXPECT_EQ(out[3].defaultValue, 16);
}

struct ClampCase {
  uint32_t id;
  uint32_t dataType;
  int64_t value;
  int64_t expected;
};

void PrintTo(const ClampCase& c, std::ostream* os) {
  *os << std::hex << "id 0x" << c.id << " type " << c.dataType << std::dec << " value " << c.value;
}

class ParameterFilterClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ParameterFilterClamp, ValueRecordIsClampedByTheEntryWithItsId) {
  const ClampCase& c = GetParam();
  const ParameterFilter filter{
      {0x90000099, "hidden", DOVI_PARAM_INT, "", 0, 10, 20, 0, ""},
      {0x10000042, "open", DOVI_PARAM_INT, "", 0, 0, -1, 0, ""},  // max < min: unbounded
      {0x50000007, "bound", DOVI_PARAM_INT, "", 0, -5, 5, 0, ""},
  };
  DoviParameterValue_t value{c.id, c.dataType, c.value, "text"};
  filter.clampValue(value);
  EXPECT_EQ(value.intValue, c.expected);
  EXPECT_STREQ(value.stringValue, "text");
}

INSTANTIATE_TEST_SUITE_P(Cases, ParameterFilterClamp,
                         ::testing::Values(ClampCase{0x10000099, DOVI_PARAM_INT, 100, 20},
                                           ClampCase{0x10000099, DOVI_PARAM_INT, -1, 10},
                                           ClampCase{0x10000099, DOVI_PARAM_INT, 15, 15},
                                           ClampCase{0x10000099, DOVI_PARAM_BOOL, 100, 100},
                                           ClampCase{0x10000042, DOVI_PARAM_INT, -9, -9},
                                           ClampCase{0x10000007, DOVI_PARAM_INT, 9, 5},
                                           ClampCase{0x10000008, DOVI_PARAM_INT, 9, 9}));

TEST(ParameterFilter, NamedEntryIsClampedAndWrittenBackAsSignedText) {
  const ParameterFilter filter{
      {0x10000001, "level", DOVI_PARAM_INT, "", 0, -4, 4, 0, ""},
      {0x10000002, "open", DOVI_PARAM_INT, "", 0, 0, -1, 0, ""},
      {0x10000003, "name", DOVI_PARAM_STRING, "", 0, 1, 2, 0, ""},
  };
  Params share{{"level", "0x10"}, {"open", "-1"}, {"name", "999"}, {"other", "999"}};
  filter.clampValue(share["level"], "level");
  filter.clampValue(share["open"], "open");
  filter.clampValue(share["name"], "name");
  filter.clampValue(share["other"], "other");
  EXPECT_EQ(share, (Params{{"level", "4"}, {"open", "-1"}, {"name", "999"}, {"other", "999"}}));

  share["level"] = "-100";
  filter.clampValue(share["level"], "level");
  EXPECT_EQ(share.getValue("level"), "-4");
  share["level"] = "TRUE";
  filter.clampValue(share["level"], "level");
  EXPECT_EQ(share.getValue("level"), "1");
}

}  // namespace
