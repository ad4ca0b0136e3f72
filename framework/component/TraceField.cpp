#include "framework/component/TraceField.h"

#include <cstring>

#include "framework/component/EventSource.h"

namespace trace_source_details {
const char* keepEnumName(const char* name) { return zt::keepTraceString(name); }

enum_names_t& enum_names_t::add(int32_t value, const char* name) {
  values.push_back({value, keepEnumName(name)});
  return *this;
}

const char* enum_names_t::find(int32_t value) const {
  for (const auto& v : values)
    if (v.value == value) return v.name;
  return nullptr;
}

base::~base() = default;

void base::setFieldEnumNames(const std::string& fieldName, const std::vector<enum_value_t>& values) {
  if (!overrides_) overrides_ = std::make_unique<std::map<std::string, std::vector<enum_value_t>>>();
  (*overrides_)[fieldName] = values;
}

const char* base::keepCopy(const char* name) {
  if (!name) name = "";
  const std::size_t size = std::strlen(name) + 1;
  nameCopies_.push_back(std::make_unique<char[]>(size));
  std::memcpy(nameCopies_.back().get(), name, size);
  return nameCopies_.back().get();
}

base::Field base::resolveField(const std::string& name, const enum_names_t& declared,
                               int32_t type) {
  Field field{name, declared.description, type, {}};
  const std::vector<enum_value_t>* replacement = nullptr;
  if (overrides_) {
    auto it = overrides_->find(name);
    if (it != overrides_->end()) replacement = &it->second;
  }
  // Value names are handed to the source as copies owned here, in declaration order; the
  // source sorts them and ignores a repeated value.
  if (replacement) {
    for (const auto& v : *replacement) field.values.push_back({v.value, keepCopy(v.name.c_str())});
  } else {
    for (const auto& v : declared.values) field.values.push_back({v.value, keepCopy(v.name)});
  }
  if (!field.values.empty()) field.type = kEnumFieldType;
  return field;
}

}  // namespace trace_source_details
