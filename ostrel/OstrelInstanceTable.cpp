#include "ostrel/OstrelInstanceTable.h"

#include "ostrel/OstrelFunctionRows.h"
#include "ostrel/OstrelInstance.h"

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kDescription = makeU64JsonKey("description");
constexpr OstrelU64JsonKey kTableId = makeU64JsonKey("tableId");
constexpr OstrelU64JsonKey kColumns = makeU64JsonKey("columns");
constexpr OstrelU64JsonKey kMinIndex = makeU64JsonKey("minIndex");
constexpr OstrelU64JsonKey kMaxIndex = makeU64JsonKey("maxIndex");
constexpr OstrelU64JsonKey kIndexFormatHint = makeU64JsonKey("indexFormatHint");
constexpr OstrelU64JsonKey kFormatShort = makeU64JsonKey("formatShort");
constexpr OstrelU64JsonKey kFormatLong = makeU64JsonKey("formatLong");
constexpr OstrelU64JsonKey kType = makeU64JsonKey("type");
constexpr OstrelU64JsonKey kBitWidth = makeU64JsonKey("bitWidth");
constexpr OstrelU64JsonKey kRwMode = makeU64JsonKey("rwMode");
constexpr OstrelU64JsonKey kFormat = makeU64JsonKey("format");
constexpr OstrelU64JsonKey kIndex = makeU64JsonKey("index");
constexpr OstrelU64JsonKey kCount = makeU64JsonKey("count");
constexpr OstrelU64JsonKey kRow = makeU64JsonKey("row");
constexpr OstrelU64JsonKey kRecords = makeU64JsonKey("records");
constexpr OstrelU64JsonKey kData = makeU64JsonKey("data");
constexpr OstrelU64JsonKey kError = makeU64JsonKey("error");
constexpr OstrelU64JsonKey kErrorCode = makeU64JsonKey("errorCode");

const char kClass[] = "OstrelInstanceTable";

struct Failure {
    int32_t code;
    const char* message;
};
const Failure kUnknownTable{E_unknown_table_id, "Unknown table id."};
const Failure kBelowMin{E_index_out_of_range, "Index is smaller than minIndex."};
const Failure kOverflow{E_index_out_of_range, "Index plus count is overflowed."};
const Failure kAboveMax{E_index_out_of_range, "Index plus count is larger than maxIndex."};
const char kReadFailed[] = "Cannot read table";
const char kWriteFailed[] = "Cannot write table";

[[noreturn]] void fail(const Failure& failure) { throw OstrelErrorExceptionString(failure.code, failure.message); }

void writeOptional(OstrelU64JsonObjectWriter& object, const OstrelU64JsonKey& key, const std::string& text) {
    if (!text.empty())
        object.writeMember(key, text);
}

void writeColumn(OstrelU64JsonWriter& writer, const TableColumnInfo& c) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    object.writeMember(kName, c.name);
    object.writeMember(kDescription, c.description);
    object.writeMember(kType, c.type);
    object.writeMember(kBitWidth, c.bitWidth);
    writeOptional(object, kRwMode, c.rwMode);
    writeOptional(object, kFormat, c.format);
    writeOptional(object, kFormatShort, c.formatShort);
    writeOptional(object, kFormatLong, c.formatLong);
}

void writeTable(OstrelU64JsonWriter& writer, const TableInfo& t) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    object.writeMember(kName, t.name);
    object.writeMember(kDescription, t.description);
    object.writeMember(kTableId, t.tableId);
    object.member(kColumns, [&](OstrelU64JsonWriter& w) {
        OstrelU64JsonArrayWriter array = w.openArray();
        for (const TableColumnInfo& column : t.columns) {
            writeColumn(array.writer(), column);
            array.count();
        }
    });
    object.writeMember(kMinIndex, t.minIndex);
    object.writeMember(kMaxIndex, t.maxIndex);
    writeOptional(object, kIndexFormatHint, t.indexFormatHint);
    writeOptional(object, kFormatShort, t.formatShort);
    writeOptional(object, kFormatLong, t.formatLong);
}

void writeErrors(OstrelU64JsonObjectWriter& object, const std::vector<TableCellError>& errors) {
    if (errors.empty())
        return;
    object.member(kError, [&](OstrelU64JsonWriter& w) {
        OstrelU64JsonArrayWriter array = w.openArray();
        for (const TableCellError& e : errors) {
            OstrelU64JsonObjectWriter cell = array.writer().openObject();
            cell.writeMember(kIndex, e.index);
            cell.writeMember(kName, e.name);
            cell.writeMember(kErrorCode, OstrelValue::numberS64(e.errorCode));
            array.count();
        }
    });
}

using Row = AddOnFunctionRow<OstrelInstanceTable>;
const FunctionArgumentRow kTargetInstId{"instId", "NumberU64", false,
                                        "Opaque number uniquely identifying the target instance."};

} // namespace

OstrelInstanceTable::OstrelInstanceTable(OstrelInstance* instance) {
    if (instance)
        attachTo(instance);
}

void OstrelInstanceTable::attachTo(OstrelInstance* instance) {
    instance_ = instance;
    static const Row kRows[] = {
        {"table_getList",
         &OstrelInstanceTable::getList,
         "Gets the static meta information of all tables exposed by an instance. This information can be used to "
         "retrieve the actual volatile data and render this data in a client in a suitable form.",
         {kTargetInstId},
         {"E_unknown_instance_id"},
         "TableInfo[]",
         "List of tables that are exposed by this instance. The client should honor the order of this list when "
         "displaying a list of tables."},
        {"table_read",
         &OstrelInstanceTable::read,
         "Reads data from a table in order to display it to the user. The semantics are 'peek' rather than 'bus "
         "read'. This must be as free of side effects as possible.",
         {{"count", "NumberU64", true,
           "Number of records to read, starting at 'index'. Default is 1. The index 'index'+'count'-1 must be in the "
           "range minIndex to maxIndex, else E_index_out_of_range is returned."},
          {"index", "NumberU64", false,
           "The row number from which to start reading. This must be in the range minIndex to maxIndex, else "
           "E_index_out_of_range is returned."},
          kTargetInstId,
          {"tableId", "NumberU64", false, "Opaque table id of the table to read from."}},
         {"E_unknown_instance_id", "E_unknown_table_id", "E_index_out_of_range"},
         "TableReadResult",
         "List of table records that were read from the table. This is an array even if only one record was read. "
         "The size of the array is always the same as 'count'."},
        {"table_write",
         &OstrelInstanceTable::write,
         "Writes individual fields in individual table records. The semantics are 'poke' rather than 'bus write'. "
         "This should be as free of side effects as possible while keeping all simulation state consistent.",
         {kTargetInstId,
          {"records", "TableRecord[]", false,
           "List of table records to be written. This is an array even if only one record is written. The size of "
           "the array determines how many records are written. It is valid to specify a subset of the values of a "
           "record to write a subset of table cells, potentially only one."},
          {"tableId", "NumberU64", false, "Opaque table id of the table to write to."}},
         {"E_unknown_instance_id", "E_unknown_table_id", "E_index_out_of_range"},
         "TableWriteResult",
         "An object that contains errors, if any occurred when writing cells."},
    };
    registerFunctionRows(instance->getDecoder(), this, kRows, kClass);
}

TableInfo& OstrelInstanceTable::addTable(const std::string& name) {
    TableInfo& table = tables_.emplace_back();
    table.name = name;
    table.tableId = tables_.size() - 1;
    return table;
}

TableInfo& OstrelInstanceTable::table(OstrelU64JsonRequestReader& request) {
    const uint64_t tableId = readArgument<uint64_t>(request, kTableId);
    if (tableId >= tables_.size())
        fail(kUnknownTable);
    return tables_[tableId];
}

void OstrelInstanceTable::getList(OstrelU64JsonRequestReader& request) {
    OstrelU64JsonArrayWriter array = request.beginResult().openArray();
    for (const TableInfo& t : tables_) {
        writeTable(array.writer(), t);
        array.count();
    }
}

void OstrelInstanceTable::read(OstrelU64JsonRequestReader& request) {
    const TableInfo& t = table(request);
    const uint64_t index = readArgument<uint64_t>(request, kIndex);
    const uint64_t count = readOptionalArgument<uint64_t>(request, kCount, 1);
    TableReadResult result;
    if (count != 0) {
        if (index < t.minIndex)
            fail(kBelowMin);
        if (index > ~uint64_t(0) - count)
            fail(kOverflow);
        if (index + count - 1 > t.maxIndex)
            fail(kAboveMax);
        if (const int32_t code = t.read(t, index, count, result))
            throw OstrelErrorExceptionString(code, kReadFailed);
    }
    OstrelU64JsonObjectWriter object = request.beginResult().openObject();
    object.member(kData, [&](OstrelU64JsonWriter& w) {
        OstrelU64JsonArrayWriter array = w.openArray();
        for (const TableRecord& record : result.data) {
            OstrelU64JsonObjectWriter row = array.writer().openObject();
            row.writeMember(kIndex, record.index);
            row.member(kRow, [&](OstrelU64JsonWriter& r) { writeMapValue(r, record.row); });
            array.count();
        }
    });
    writeErrors(object, result.error);
}

void OstrelInstanceTable::write(OstrelU64JsonRequestReader& request) {
    const TableInfo& t = table(request);
    std::vector<TableRecord> records;
    OstrelU64JsonArrayReader array = readArrayArgument(request, kRecords);
    records.resize(array.count());
    for (TableRecord& record : records) {
        OstrelU64JsonObjectReader element = array.reader().openObject();
        element.readMember(kIndex, record.index);
        element.readMember(kRow, record.row);
    }
    TableWriteResult result;
    if (!records.empty())
        if (const int32_t code = t.write(t, records, result))
            throw OstrelErrorExceptionString(code, kWriteFailed);
    OstrelU64JsonObjectWriter object = request.beginResult().openObject();
    writeErrors(object, result.error);
}

} // namespace ostrel::r0main
