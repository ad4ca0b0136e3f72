#include "framework/component/ParameterFilter.h"

using vuruvi::DoviParameterInfo_t;

namespace {

// A range whose maximum lies below its minimum means "unbounded", not "empty".
int64_t clampInto(int64_t value, const DoviParameterInfo_t& range) {
  if (range.maxValue < range.minValue) return value;
  if (value > range.maxValue) value = range.maxValue;
  if (value < range.minValue) value = range.minValue;
  return value;
}

}  // namespace

ParameterFilter::ParameterFilter(std::initializer_list<DoviParameterInfo_t> entries) {
  for (const auto& entry : entries) add(entry);
}

ParameterFilter::ParameterFilter(const ParameterFilterRow& row) {
  for (const ParameterFilterEntry& entry : row.entries) {
    DoviParameterInfo_t definition = entry.definition;
    const uint32_t kind = entry.kind == ParameterFilterEntry::Kind::Fixed   ? kFixed
                          : entry.kind == ParameterFilterEntry::Kind::Bound ? kBound
                                                                            : 0;
    definition.id = (definition.id & kIdMask) | kind;
    // Keyed by the path below the child, which a deeper entry's name carries.
    vuruvi::setDoviText(definition.name, entry.name);
    add(definition);
  }
}

ParameterFilter::~ParameterFilter() = default;

void ParameterFilter::add(const DoviParameterInfo_t& entry) {
  filterMap_.insert_or_assign(entry.name, entry);
}

void ParameterFilter::filterParameterInfos(const DoviParameterInfo_t* infos, uint32_t count,
                                           const std::string& path,
                                           std::vector<DoviParameterInfo_t>& out) const {
  const std::string prefix = path.empty() ? std::string() : path + ".";
  for (uint32_t i = 0; i < count; ++i) {
    const DoviParameterInfo_t& info = infos[i];
    auto it = filterMap_.find(prefix + info.name);
    if (it == filterMap_.end()) {
      out.push_back(info);
    } else if (it->second.id < kBound) {
      DoviParameterInfo_t replaced = it->second;
      replaced.id = info.id;
      vuruvi::setDoviText(replaced.name, info.name);
      out.push_back(replaced);
    }
  }
}

void ParameterFilter::applyFixedValue(zt::Params::Proxy entry, const std::string& name) const {
  auto it = filterMap_.find(name);
  if (it == filterMap_.end()) return;
  if (it->second.dataType == vuruvi::DOVI_PARAM_STRING)
    entry = it->second.defaultString;
  else
    entry = it->second.defaultValue;
}

void ParameterFilter::clampValue(vuruvi::DoviParameterValue_t& value) const {
  if (value.dataType != vuruvi::DOVI_PARAM_INT) return;
  for (const auto& [name, entry] : filterMap_)
    if ((entry.id & kIdMask) == value.parameterID) value.intValue = clampInto(value.intValue, entry);
}

void ParameterFilter::clampValue(zt::Params::Proxy entry, const std::string& name) const {
  auto it = filterMap_.find(name);
  if (it == filterMap_.end() || it->second.dataType != vuruvi::DOVI_PARAM_INT) return;
  const auto value = static_cast<int64_t>(static_cast<unsigned long long>(entry));
  entry = clampInto(value, it->second);
}
