#pragma once
// Target descriptions and parameter records of the hand-written components and of the
// built-in plug-in factories: constant rows, expanded at load into the fixed-size records a
// debugger reads. The records stay writable: a factory may rewrite a default before the first
// query. Nothing here starts a thread or loads a library.

#include "framework/corvan/ComponentDescriptor.h"
#include "framework/component/ComponentFactory.h"
#include "vuruvi/Dovi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zt {

enum class RecordVersion { Unreleased, OneZeroZero, Product };

struct StaticComponentRow {
    const char* targetName;
    const char* componentType;
    RecordVersion version;
    const char* description;
    std::vector<ParameterRow> parameters;
    uint32_t firstId = 0;  // records are numbered from here in table order
};

const std::vector<StaticComponentRow>& staticComponentRows();

// The entry a component's factory copies; null for an unknown name.
const ComponentFactory::TargetEntry* staticTargetEntry(const std::string& targetName);
// The writable record of one parameter, or null.
vuruvi::DoviParameterInfo_t* staticParameterRecord(const std::string& targetName, const std::string& parameter);

// Tables a factory combines with others and renumbers; every record carries id 0. Three each.
const vuruvi::DoviParameterInfo_t* virtioNetParameters();
const vuruvi::DoviParameterInfo_t* entropyDeviceParameters();
constexpr uint32_t kVirtioClassParameterCount = 3;

// Parameters of the built-in plug-in factories.
const std::vector<vuruvi::DoviParameterInfo_t>& remoteConnectionParameters();
const std::vector<vuruvi::DoviParameterInfo_t>& archMsgTraceParameters();
const std::vector<vuruvi::DoviParameterInfo_t>& cpiPerClassParameters();
const std::vector<vuruvi::DoviParameterInfo_t>& unpredArchMsgParameters();

// ZARARAD_PVCACHE_VERBOSE as read at load: decimal, "0x" hexadecimal or leading-zero octal;
// 0 when absent or not a number.
int32_t pvCacheVerbosity();
// The same rule applied to a text; for callers that read the variable again.
int32_t parseCacheVerbosity(const char* text);

} // namespace zt
