#pragma once
// The table add-on: views of a component's state as rows of typed columns. table_getList,
// table_read and table_write check the table id and row range; the component's two delegates per
// table produce and take the rows.

#include "ostrel/OstrelDelegate.h"
#include "ostrel/OstrelValue.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace ostrel::r0main {

class OstrelInstance;
class OstrelU64JsonRequestReader;

struct TableColumnInfo {
    std::string name;
    std::string description;
    std::string format;
    std::string type;
    uint64_t bitWidth = 0;
    std::string formatShort;
    std::string formatLong;
    std::string rwMode;
};

struct TableRecord {
    uint64_t index = 0;
    // Any subset of the columns.
    std::map<std::string, OstrelValue> row;
};

struct TableCellError {
    uint64_t index = 0;
    std::string name;
    int64_t errorCode = 0;
};

struct TableReadResult {
    std::vector<TableRecord> data;
    std::vector<TableCellError> error;
};

struct TableWriteResult {
    std::vector<TableCellError> error;
};

struct TableInfo;
using TableReadDelegate = OstrelDelegate<const TableInfo&, uint64_t, uint64_t, TableReadResult&>;
using TableWriteDelegate = OstrelDelegate<const TableInfo&, const std::vector<TableRecord>&, TableWriteResult&>;

struct TableInfo {
    std::string name;
    std::string description;
    uint64_t tableId = 0;
    std::vector<TableColumnInfo> columns;
    uint64_t minIndex = 0;
    uint64_t maxIndex = ~uint64_t(0);
    std::string indexFormatHint;
    std::string formatShort;
    std::string formatLong;
    TableReadDelegate read;
    TableWriteDelegate write;
};

class OstrelInstanceTable {
public:
    explicit OstrelInstanceTable(OstrelInstance* instance = nullptr);
    void attachTo(OstrelInstance* instance);
    // The caller fills in the rest; the reference holds until the next addTable.
    TableInfo& addTable(const std::string& name);
    const std::deque<TableInfo>& tables() const { return tables_; }

private:
    void getList(OstrelU64JsonRequestReader& request);
    void read(OstrelU64JsonRequestReader& request);
    void write(OstrelU64JsonRequestReader& request);
    TableInfo& table(OstrelU64JsonRequestReader& request);

    OstrelInstance* instance_ = nullptr;
    std::deque<TableInfo> tables_;
};

} // namespace ostrel::r0main
