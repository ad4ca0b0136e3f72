#pragma once
// The description of a resource (register or parameter) as clients receive it, and its writer.

#include "ostrel/OstrelValue.h"
#include "ostrel/U64Json.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ostrel::r0main {

struct EnumElementInfo {
    OstrelValue value;
    std::string symbol;
    std::string description;
};

struct ParameterInfo {
    std::vector<uint64_t> defaultData;
    std::string defaultString;
    std::vector<uint64_t> min;
    std::vector<uint64_t> max;
    bool initOnly = false;
    bool topology = false;
};

struct RegisterInfo {
    uint64_t canonicalRn = 0;
    bool hasCanonicalRn = false;
    uint64_t lsbOffset = kNoId;
    std::vector<uint64_t> writeMask;
    std::vector<uint64_t> resetData;
    std::string resetString;
    uint64_t addressOffset = 0;
    bool hasAddressOffset = false;
};

struct ResourceInfo {
    uint64_t rscId = kNoId;
    std::string name;
    std::string cname;
    std::string description;
    std::string format;
    uint64_t bitWidth = 0;
    std::string type;
    std::vector<EnumElementInfo> enums;
    std::string rwMode;
    uint64_t subRscId = kNoId;
    std::map<std::string, OstrelValue> tags;
    uint64_t parentRscId = kNoId;
    bool isParameter = false;
    ParameterInfo parameterInfo;
    bool isRegister = false;
    RegisterInfo registerInfo;
};

// One object; members in their fixed order, each only when it carries something.
void writeResourceInfo(OstrelU64JsonWriter& writer, const ResourceInfo& info);
void writeResourceInfoList(OstrelU64JsonWriter& writer, const std::vector<ResourceInfo>& infos);

// The optional "enums" member of a field or option description: nothing unless `present`,
// otherwise the member holding an array of the elements.
void writeEnumsMember(OstrelU64JsonObjectWriter& object, const std::string& name,
                      const std::vector<EnumElementInfo>& enums, bool present);

// An identifier form of a name: every character that is no letter, digit or '_' becomes '_'.
std::string makeCName(const std::string& name);

} // namespace ostrel::r0main
