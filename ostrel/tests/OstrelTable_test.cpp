// Tables of a component instance as a tool reads and writes them: the range checks come before
// the delegates, which see exactly the rows they are asked for.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/tests/JsonCall.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::r0main;
using namespace ostrel::r0main::testing_support;

struct Tables : testing::Test {
    Tables() {
        TableInfo& cache = target.getAddOns().getTableAddOn().addTable("Cache Content");
        cache.description = "Table view for the cache content";
        cache.maxIndex = 15;
        cache.columns.push_back({"Valid", "Line holds data", "", "Boolean", 1, "", "", "r"});
        cache.read = [this](const TableInfo&, uint64_t index, uint64_t count, TableReadResult& result) {
            reads.push_back({index, count});
            for (uint64_t i = 0; i < count; ++i)
                result.data.push_back({index + i, {{"Valid", OstrelValue::boolean(i == 0)}}});
            if (index == 3)
                result.error.push_back({3, "Valid", E_not_implemented});
            return int32_t(index == 7 ? E_internal_error : E_ok);
        };
        cache.write = [this](const TableInfo&, const std::vector<TableRecord>& records, TableWriteResult& result) {
            writes += records.size();
            result.error.push_back({records[0].index, "Valid", E_index_out_of_range});
            return int32_t(E_ok);
        };
        TableInfo& monitor = target.getAddOns().getTableAddOn().addTable("Monitor");
        monitor.minIndex = 2;
        monitor.read = target.getAddOns().getTableAddOn().tables()[0].read;
    }
    std::string call(const std::string& method, const std::string& params = "{}") {
        return jsonResult(*jsonCall(tool, method, target.getInstId(), params));
    }
    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", OSTREL_REGISTER_UNIQUIFY};
    OstrelInstance target{&global, "component.target", OSTREL_REGISTER_THROW};
    std::vector<std::pair<uint64_t, uint64_t>> reads;
    size_t writes = 0;
};

TEST_F(Tables, AreListedInCreationOrderWithOnlyTheFormatsGiven) {
    EXPECT_EQ(call("table_getList"),
              "[{\"name\":\"Cache Content\",\"description\":\"Table view for the cache content\",\"tableId\":0,"
              "\"columns\":[{\"name\":\"Valid\",\"description\":\"Line holds data\",\"type\":\"Boolean\","
              "\"bitWidth\":1,\"rwMode\":\"r\"}],\"minIndex\":0,\"maxIndex\":15},"
              "{\"name\":\"Monitor\",\"description\":\"\",\"tableId\":1,\"columns\":[],\"minIndex\":2,"
              "\"maxIndex\":18446744073709551615}]");
}

TEST(TableAddOn, ExistsOnlyOnceAComponentAddsATable) {
    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", 0};
    OstrelInstance target{&global, "component.target", 0};
    EXPECT_EQ(jsonCall(tool, "table_getList", target.getInstId())->getErrorCode(), E_function_not_supported_by_instance);
    target.getAddOns().getTableAddOn().addTable("Empty");
    EXPECT_EQ(jsonResult(*jsonCall(tool, "table_read", target.getInstId(), "{tableId:0,index:0}")),
              "error E_not_implemented: Cannot read table");
    EXPECT_EQ(jsonResult(*jsonCall(tool, "table_write", target.getInstId(), "{tableId:0,records:[{index:0,row:{}}]}")),
              "error E_not_implemented: Cannot write table");
}

struct ReadCase {
    const char* params;
    const char* answer;  // null: the delegate's rows
};

class TableReads : public Tables, public testing::WithParamInterface<ReadCase> {};

TEST_P(TableReads, CheckTheTableThenTheRangeInOrder) {
    const std::string answer = call("table_read", GetParam().params);
    if (GetParam().answer) {
        EXPECT_EQ(answer, GetParam().answer);
        EXPECT_TRUE(reads.empty()) << "no delegate call";
    } else {
        EXPECT_EQ(reads.size(), 1u) << answer;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableReads,
    testing::Values(ReadCase{"{tableId:2,index:99999,count:0}", "error E_unknown_table_id: Unknown table id."},
                    ReadCase{"{tableId:0,index:99,count:0}", "{\"data\":[]}"},
                    ReadCase{"{tableId:1,index:1}", "error E_index_out_of_range: Index is smaller than minIndex."},
                    ReadCase{"{tableId:1,index:18446744073709551615,count:2}",
                             "error E_index_out_of_range: Index plus count is overflowed."},
                    ReadCase{"{tableId:1,index:18446744073709551614,count:1}", nullptr},
                    ReadCase{"{tableId:0,index:15,count:2}",
                             "error E_index_out_of_range: Index plus count is larger than maxIndex."},
                    ReadCase{"{tableId:0,index:15}", nullptr}),
    [](const testing::TestParamInfo<ReadCase>& info) { return "row" + std::to_string(info.index); });

TEST_F(Tables, RowsAndCellErrorsComeBackAsTheDelegateGaveThem) {
    EXPECT_EQ(call("table_read", "{tableId:0,index:3,count:2}"),
              "{\"data\":[{\"index\":3,\"row\":{\"Valid\":true}},{\"index\":4,\"row\":{\"Valid\":false}}],"
              "\"error\":[{\"index\":3,\"name\":\"Valid\",\"errorCode\":" + std::to_string(E_not_implemented) + "}]}");
    EXPECT_EQ(call("table_read", "{tableId:0,index:7}"), "error E_internal_error: Cannot read table");
}

TEST_F(Tables, WritesGoToTheDelegateUnlessThereAreNoRecords) {
    EXPECT_EQ(call("table_write", "{tableId:0,records:[]}"), "{}");
    EXPECT_EQ(writes, 0u);
    EXPECT_EQ(call("table_write", "{tableId:0,records:[{index:99,row:{Valid:true}}]}"),
              "{\"error\":[{\"index\":99,\"name\":\"Valid\",\"errorCode\":" + std::to_string(E_index_out_of_range) +
                  "}]}");
    EXPECT_EQ(writes, 1u);
    EXPECT_EQ(jsonCall(tool, "table_write", target.getInstId(), "{tableId:0,records:[{index:1}]}")->getErrorCode() == E_ok,
              false) << "a record needs its row";
    EXPECT_EQ(writes, 1u);
    EXPECT_EQ(call("table_write", "{tableId:5,records:[]}"), "error E_unknown_table_id: Unknown table id.");
}

} // namespace
