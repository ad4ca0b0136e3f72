#include "framework/component/TraceField.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using trace_source_details::enum_names_t;

// Records what a trace source is asked to do.
struct RecordingSource {
  struct Field {
    std::string name, description;
    int32_t type;
    uint16_t size, maxSize;
    std::vector<std::pair<int32_t, std::string>> values;
  };
  std::vector<Field> fields;

  uint32_t addField(const char* name, const char* description, int32_t type, uint16_t size,
                    uint16_t maxSize) {
    fields.push_back({name, description, type, size, maxSize, {}});
    return static_cast<uint32_t>(fields.size() - 1);
  }
  void addEnumElement(uint32_t field, int32_t value, const char* name) {
    fields.at(field).values.emplace_back(value, name);
  }
};

using Values = std::vector<std::pair<int32_t, std::string>>;

// A source with an "opcode" field whose value names the owner may override.
class OpcodeSource : public trace_source_details::base {
 public:
  explicit OpcodeSource(RecordingSource& source) : source_(source) {}
  void define() override {
    registerField(source_, "pc", "Program counter", 0, 8, 8);
    registerField(source_, "opcode", enum_names_t("Instruction").add(14, "ADD").add(18, "SUB"), 0, 4, 4);
    registerField(source_, "text", "Disassembly", 5, 1, 64);
  }

 private:
  RecordingSource& source_;
};

TEST(TraceField, DeclaredValueNamesMakeAnEnumerationField) {
  RecordingSource source;
  OpcodeSource(source).define();
  ASSERT_EQ(source.fields.size(), 3u);
  EXPECT_EQ(source.fields[0].type, 0);
  EXPECT_TRUE(source.fields[0].values.empty());
  EXPECT_EQ(source.fields[1].name, "opcode");
  EXPECT_EQ(source.fields[1].description, "Instruction");
  EXPECT_EQ(source.fields[1].type, 3);
  EXPECT_EQ(source.fields[1].size, 4);
  EXPECT_EQ(source.fields[1].values, (Values{{14, "ADD"}, {18, "SUB"}}));
  EXPECT_EQ(source.fields[2].type, 5);
  EXPECT_EQ(source.fields[2].maxSize, 64);
}

TEST(TraceField, OverriddenValueNamesReplaceTheDeclaredOnes) {
  RecordingSource source;
  OpcodeSource owner(source);
  owner.setFieldEnumNames("opcode", {{18, "X"}});
  owner.setFieldEnumNames("pc", {{0, "reset"}});
  owner.define();
  EXPECT_EQ(source.fields[0].type, 3);
  EXPECT_EQ(source.fields[0].values, (Values{{0, "reset"}}));
  EXPECT_EQ(source.fields[1].values, (Values{{18, "X"}}));

  // An empty override removes the enumeration.
  RecordingSource plain;
  OpcodeSource bare(plain);
  bare.setFieldEnumNames("opcode", {});
  bare.define();
  EXPECT_EQ(plain.fields[1].type, 0);
  EXPECT_TRUE(plain.fields[1].values.empty());
}

TEST(TraceField, NamesHandedToTheSourceOutliveTheDescription) {
  std::vector<const char*> handed;
  struct KeepingSource : RecordingSource {
    std::vector<const char*>* handed;
    void addEnumElement(uint32_t, int32_t, const char* name) { handed->push_back(name); }
  } source;
  source.handed = &handed;
  struct Owner : trace_source_details::base {
    KeepingSource* source;
    void define() override {
      std::string temporary = "transient";
      registerField(*source, "f", enum_names_t("d").add(1, temporary.c_str()).add(1, "again"), 0, 4, 4);
    }
  } owner;
  owner.source = &source;
  owner.define();
  ASSERT_EQ(handed.size(), 2u);  // a repeated value is the source's to ignore
  EXPECT_STREQ(handed[0], "transient");
  EXPECT_STREQ(handed[1], "again");
}

TEST(TraceField, EnumNamesFindAndAt) {
  enum_names_t names("d");
  names.add(-1, "minus").add(7, "first").add(7, "second");
  EXPECT_STREQ(names.find(7), "first");
  EXPECT_STREQ(names.find(-1), "minus");
  EXPECT_EQ(names.find(8), nullptr);
  EXPECT_EQ(names.at(2).value, 7);
  EXPECT_STREQ(names.at(2).name, "second");
  EXPECT_THROW(names.at(3), std::out_of_range);
}

}  // namespace

namespace {

const trace_source_details::source_decl kRegisterRead{
    "register_read",
    "A register read occurred.",
    {{"ns", "Security state"},
     {"offset", "Register offset", {{0x10, "CTRL"}, {0x0, "ID"}}},
     {"error", "Access failed"},
     {"data", "Value read"}}};

using RegisterReadTrace = trace_source_t<void(bool, uint32_t, bool, uint32_t)>;

void keepRecord(void* out, const Zub::v1::EventClass* c, const uint8_t* record) {
  static_cast<std::vector<uint8_t>*>(out)->assign(record, record + c->getRecordSize());
}

TEST(TraceSourceTemplate, DeclarationDefinesNameFieldsAndValueNames) {
  RegisterReadTrace source(kRegisterRead);
  source.define();
  EXPECT_STREQ(source.getName(), "register_read");
  EXPECT_STREQ(source.getDescription(), "A register read occurred.");
  ASSERT_EQ(source.getNumberOfFields(), 4u);
  struct Row {
    const char* name;
    uint32_t kind;
    uint16_t size;
  } rows[] = {{"ns", 2, 1}, {"offset", 3, 4}, {"error", 2, 1}, {"data", 0, 4}};
  for (uint32_t i = 0; i < 4; ++i) {
    const Zub::v1::EventFieldType* f = source.getFieldByIndex(i);
    EXPECT_STREQ(f->getName(), rows[i].name);
    EXPECT_EQ(f->getType(), rows[i].kind);
    EXPECT_EQ(f->getSize(), rows[i].size);
  }
  EXPECT_STREQ(source.getFieldByIndex(1)->lookupEnum(0x10), "CTRL");

  std::vector<uint8_t> record;
  source.createEventClass(0xf)->registerCallback(&keepRecord, &record);
  source.fire(true, 0x10, false, 0xcafe);
  ASSERT_EQ(record.size(), 2u + 1 + 4 + 1 + 4);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 2, record.end()),
            (std::vector<uint8_t>{1, 0x10, 0, 0, 0, 0, 0xfe, 0xca, 0, 0}));
}

TEST(TraceSourceTemplate, ANameGivenBeforeDefineIsKept) {
  RegisterReadTrace source(kRegisterRead);
  source.setName("renamed");
  source.define();
  EXPECT_STREQ(source.getName(), "renamed");
  EXPECT_STREQ(source.getDescription(), "A register read occurred.");

  // Firing before define finds no fields and records nothing beyond the class id.
  trace_source_t<void(uint32_t)> bare;
  std::vector<uint8_t> record;
  bare.createEventClass(1)->registerCallback(&keepRecord, &record);
  bare.fire(5);
  EXPECT_EQ(record.size(), 2u);
}

}  // namespace
