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

class ParameterFilter {
 public:
  static constexpr uint32_t kFixed = 0x80000000u;
  static constexpr uint32_t kBound = 0x40000000u;
  static constexpr uint32_t kIdMask = 0x3FFFFFFFu;

  ParameterFilter() = default;
  // Generated filters are tables: one definition per entry, keyed by its name.
  ParameterFilter(std::initializer_list<vuruvi::DoviParameterInfo_t> entries);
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

 protected:
  void add(const vuruvi::DoviParameterInfo_t& entry);

 private:
  std::map<std::string, vuruvi::DoviParameterInfo_t> filterMap_;
};
