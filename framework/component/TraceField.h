#pragma once
// Field registration shared by every generated trace-source class: a define() body describes
// each field (text plus optional value names) and registers it on the trace source; the owning
// component may override a field's value names before define() runs.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <cstddef>
#include <vector>

#include "framework/component/EventSource.h"

namespace trace_source_details {

// Copies a value name for the rest of the process.
const char* keepEnumName(const char* name);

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


// A source declared as data: its name, description and, per value of its signature, the field's
// name, description, value names and (texts) room. Declarations are static tables that outlive
// the sources made from them.
struct field_decl {
  const char* name;
  const char* description;
  std::vector<std::pair<int32_t, const char*>> values = {};
  uint16_t maxSize = 0;  // texts and byte blocks; 0 takes the type's own
};

struct source_decl {
  const char* name;
  const char* description;
  std::vector<field_decl> fields;
};

// Kind, size and room of a field by its value type.
template <class T>
struct field_type;
template <> struct field_type<bool> { static constexpr uint32_t kind = zt::kFieldBool, size = 1, room = 0; };
template <> struct field_type<uint8_t> { static constexpr uint32_t kind = zt::kFieldUnsigned, size = 1, room = 0; };
template <> struct field_type<uint16_t> { static constexpr uint32_t kind = zt::kFieldUnsigned, size = 2, room = 0; };
template <> struct field_type<uint32_t> { static constexpr uint32_t kind = zt::kFieldUnsigned, size = 4, room = 0; };
template <> struct field_type<uint64_t> { static constexpr uint32_t kind = zt::kFieldUnsigned, size = 8, room = 0; };
template <> struct field_type<int32_t> { static constexpr uint32_t kind = zt::kFieldSigned, size = 4, room = 0; };
template <> struct field_type<const char*> { static constexpr uint32_t kind = zt::kFieldText, size = 0, room = 120; };
template <unsigned N>
struct field_type<trace_fixed_length_string<N>> {
  static constexpr uint32_t kind = zt::kFieldText, size = 0, room = N + 1;
};
template <unsigned N>
struct field_type<zt::size_and_pointer<N>> {
  static constexpr uint32_t kind = zt::kFieldUnsigned, size = 0, room = N;
};

struct default_allocator;
struct smmu_allocator_t;

// How a source of an allocator kind fires; sources that may defer specialise it.
template <class Allocator>
struct fire_policy {
  template <class Source, class... Ts>
  static void fire(Source& source, Allocator*, Ts... values) {
    source.fireNow(values...);
  }
};

}  // namespace trace_source_details

template <class Signature, class Allocator = trace_source_details::default_allocator>
class trace_source_t;

// Every component's trace source: the typed firing front-end plus its definition, either from a
// declaration or from a define() of a derived class.
template <class... Ts, class Allocator>
class trace_source_t<void(Ts...), Allocator> : public trace_source_details::base,
                                                public zt::EventSource<Ts...> {
 public:
  trace_source_t() : zt::EventSource<Ts...>("", "") {}
  explicit trace_source_t(const trace_source_details::source_decl& decl)
      : zt::EventSource<Ts...>("", ""), decl_(&decl) {}

  // Only an empty name or description is filled in: the owner may set its own first.
  void define() override {
    if (!decl_) return;
    if (!*this->getName()) this->setName(decl_->name);
    if (!*this->getDescription()) this->setDescription(decl_->description);
    defineFields(std::index_sequence_for<Ts...>{});
  }

  void fire(Ts... values) { trace_source_details::fire_policy<Allocator>::fire(*this, allocator, values...); }
  void fireNow(Ts... values) { zt::EventSource<Ts...>::fire(values...); }

  // The owner's allocator object; only sources that may defer use it.
  Allocator* allocator = nullptr;

 private:
  template <std::size_t... I>
  void defineFields(std::index_sequence<I...>) {
    (defineField<Ts>(I), ...);
  }
  template <class T>
  void defineField(std::size_t i) {
    using F = trace_source_details::field_type<T>;
    if (i >= decl_->fields.size()) return;
    const trace_source_details::field_decl& f = decl_->fields[i];
    trace_source_details::enum_names_t names(f.description ? f.description : "");
    for (const auto& [value, name] : f.values) names.add(value, name);
    const auto room = static_cast<uint16_t>(F::size ? F::size : (f.maxSize ? f.maxSize : F::room));
    registerField(*this, f.name ? f.name : "", names, F::kind, static_cast<uint16_t>(F::size), room);
  }

  const trace_source_details::source_decl* decl_ = nullptr;
};
