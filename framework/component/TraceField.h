#pragma once
// Field registration shared by every generated trace-source class: a define() body describes
// each field (text plus optional value names) and registers it on the trace source; the owning
// component may override a field's value names before define() runs.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace trace_source_details {

// The description of one field as a define() body writes it, with chained add() calls.
class enum_names_t {
 public:
  struct value_t {
    int32_t value;
    const char* name;
  };

  enum_names_t(const char* description = "") : description(description ? description : "") {}
  enum_names_t(std::string description) : description(std::move(description)) {}

  // The name is copied into storage that lives as long as the process: trace sources keep
  // pointers to value names beyond the life of any one description.
  enum_names_t& add(int32_t value, const char* name);
  // The name of the first pair with that value, or null.
  const char* find(int32_t value) const;
  // Throws std::out_of_range beyond the list.
  value_t at(std::size_t index) const { return values.at(index); }

  std::string description;
  std::vector<value_t> values;
};

struct enum_value_t {
  int32_t value;
  std::string name;
};

class base {
 public:
  static constexpr int32_t kEnumFieldType = 3;

  virtual ~base();
  // Names the source, sets its description and registers its fields.
  virtual void define() = 0;

  // Registers one field on the source (any type with addField(name, description, type, size,
  // maxSize) returning the index, and addEnumElement(index, value, name)) and returns its index.
  // A field with value names becomes an enumeration field whatever type it was declared with.
  template <class Source>
  uint32_t registerField(Source& source, const std::string& name, const enum_names_t& description,
                         int32_t type, uint16_t size, uint16_t maxSize) {
    const Field field = resolveField(name, description, type);
    const uint32_t index = static_cast<uint32_t>(
        source.addField(field.name.c_str(), field.description.c_str(), field.type, size, maxSize));
    for (const auto& v : field.values) source.addEnumElement(index, v.value, v.name);
    return index;
  }

  // Replaces the declared value names of a field; must be called before define().
  void setFieldEnumNames(const std::string& fieldName, const std::vector<enum_value_t>& values);

 private:
  struct Field {
    std::string name;
    std::string description;
    int32_t type;
    std::vector<enum_names_t::value_t> values;  // names owned by nameCopies_
  };

  Field resolveField(const std::string& name, const enum_names_t& declared, int32_t type);
  const char* keepCopy(const char* name);

  std::vector<std::unique_ptr<char[]>> nameCopies_;
  // Per field name, value names that replace the declared ones; null until the first is set.
  std::unique_ptr<std::map<std::string, std::vector<enum_value_t>>> overrides_;
};

}  // namespace trace_source_details
