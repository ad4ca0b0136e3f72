#include "framework/component/TraceField.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace trace_source_details {
namespace {

// Value names outlive every trace source that points at them: the store is never destroyed,
// so no static destructor can pull a name from under a source that is still alive at exit.
const char* keepForProcess(const char* text) {
  static std::mutex& lock = *new std::mutex;
  static std::deque<std::string>& store = *new std::deque<std::string>;
  std::lock_guard<std::mutex> guard(lock);
  return store.emplace_back(text ? text : "").c_str();
}

}  // namespace

enum_names_t& enum_names_t::add(int32_t value, const char* name) {
  values.push_back({value, keepForProcess(name)});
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
