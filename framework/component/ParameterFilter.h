#pragma once
// Per child of a composite: fixes, binds or re-defaults the child's parameters. Entries are
// keyed by the parameter's path below the child; an entry's id carries the kind in its top two
// bits (bit 31 fixed, bit 30 bound, neither re-defaulted) and the child's own id below them.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/component/Params.h"
#include "vuruvi/DoviParameterInfo.h"

// One entry of a composite's filter on a child: the parameter's path below the child, what
// the composite does with it and the definition it publishes (the id is the child's own; the
// kind's bit is added when the filter is built).
struct ParameterFilterEntry {
  enum class Kind { Fixed, Bound, Redefaulted };
  const char* name;
  Kind kind;
  vuruvi::DoviParameterInfo_t definition;
  // Fixed: the text the composite writes; Bound: the composite's own parameter whose value it
  // writes; Redefaulted: unused.
  const char* source = nullptr;
};

// A composite type's filter on one child, named by instance.
struct ParameterFilterRow {
  const char* parent;
  const char* child;
  std::vector<ParameterFilterEntry> entries;
};

class ParameterFilter {
 public:
  static constexpr uint32_t kFixed = 0x80000000u;
  static constexpr uint32_t kBound = 0x40000000u;
  static constexpr uint32_t kIdMask = 0x3FFFFFFFu;

  ParameterFilter() = default;
  // Generated filters are tables: one definition per entry, keyed by its name.
  ParameterFilter(std::initializer_list<vuruvi::DoviParameterInfo_t> entries);
  explicit ParameterFilter(const ParameterFilterRow& row);
  virtual ~ParameterFilter();

  // Appends the child's definitions as the composite publishes them: unnamed ones unchanged,
  // re-defaulted ones with the filter's definition under the child's id and name, and neither
  // fixed nor bound ones. path is the target's instance path within the child, empty for its own.
  virtual void filterParameterInfos(const vuruvi::DoviParameterInfo_t* infos, uint32_t count,
                                    const std::string& path,
                                    std::vector<vuruvi::DoviParameterInfo_t>& out) const;
  // Writes the entry's default into the child's share when the filter names the parameter.
  virtual void applyFixedValue(zt::Params::Proxy entry, const std::string& name) const;
  // Clamps an integer value into the range of every entry with the value's id.
  virtual void clampValue(vuruvi::DoviParameterValue_t& value) const;
  // Clamps the integer entry of the child's share into the named entry's range.
  virtual void clampValue(zt::Params::Proxy entry, const std::string& name) const;

  bool empty() const { return filterMap_.empty(); }
  // Keyed by the parameter's path below the child.
  const std::map<std::string, vuruvi::DoviParameterInfo_t>& entries() const { return filterMap_; }

 protected:
  void add(const vuruvi::DoviParameterInfo_t& entry);

 private:
  std::map<std::string, vuruvi::DoviParameterInfo_t> filterMap_;
};
