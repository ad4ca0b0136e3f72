#include "ostrel/ResourceInfo.h"

#include <cctype>

namespace ostrel::r0main {

namespace {

constexpr OstrelU64JsonKey kRscId = makeU64JsonKey("rscId");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kCName = makeU64JsonKey("cname");
constexpr OstrelU64JsonKey kDescription = makeU64JsonKey("description");
constexpr OstrelU64JsonKey kFormat = makeU64JsonKey("format");
constexpr OstrelU64JsonKey kBitWidth = makeU64JsonKey("bitWidth");
constexpr OstrelU64JsonKey kType = makeU64JsonKey("type");
constexpr OstrelU64JsonKey kEnums = makeU64JsonKey("enums");
constexpr OstrelU64JsonKey kRwMode = makeU64JsonKey("rwMode");
constexpr OstrelU64JsonKey kSubRscId = makeU64JsonKey("subRscId");
constexpr OstrelU64JsonKey kTags = makeU64JsonKey("tags");
constexpr OstrelU64JsonKey kParentRscId = makeU64JsonKey("parentRscId");
constexpr OstrelU64JsonKey kParameterInfo = makeU64JsonKey("parameterInfo");
constexpr OstrelU64JsonKey kRegisterInfo = makeU64JsonKey("registerInfo");
constexpr OstrelU64JsonKey kDefaultData = makeU64JsonKey("defaultData");
constexpr OstrelU64JsonKey kDefaultString = makeU64JsonKey("defaultString");
constexpr OstrelU64JsonKey kMin = makeU64JsonKey("min");
constexpr OstrelU64JsonKey kMax = makeU64JsonKey("max");
constexpr OstrelU64JsonKey kInitOnly = makeU64JsonKey("initOnly");
constexpr OstrelU64JsonKey kTopology = makeU64JsonKey("topology");
constexpr OstrelU64JsonKey kCanonicalRn = makeU64JsonKey("canonicalRn");
constexpr OstrelU64JsonKey kLsbOffset = makeU64JsonKey("lsbOffset");
constexpr OstrelU64JsonKey kWriteMask = makeU64JsonKey("writeMask");
constexpr OstrelU64JsonKey kResetData = makeU64JsonKey("resetData");
constexpr OstrelU64JsonKey kResetString = makeU64JsonKey("resetString");
constexpr OstrelU64JsonKey kAddressOffset = makeU64JsonKey("addressOffset");
constexpr OstrelU64JsonKey kValue = makeU64JsonKey("value");
constexpr OstrelU64JsonKey kSymbol = makeU64JsonKey("symbol");

// Members written only when they carry something.
void optional(OstrelU64JsonObjectWriter& object, const OstrelU64JsonKey& key, const std::string& text) {
    if (!text.empty())
        object.writeMember(key, text);
}
void optional(OstrelU64JsonObjectWriter& object, const OstrelU64JsonKey& key, const std::vector<uint64_t>& words) {
    if (!words.empty())
        object.writeMember(key, words);
}
void optionalId(OstrelU64JsonObjectWriter& object, const OstrelU64JsonKey& key, uint64_t id) {
    if (id != kNoId)
        object.writeMember(key, id);
}
void optionalTrue(OstrelU64JsonObjectWriter& object, const OstrelU64JsonKey& key, bool on) {
    if (on)
        object.writeMember(key, true);
}

} // namespace

void writeEnumsMember(OstrelU64JsonObjectWriter& object, const std::string& name,
                      const std::vector<EnumElementInfo>& enums, bool present) {
    if (!present)
        return;
    object.member(name, [&](OstrelU64JsonWriter& w) {
        OstrelU64JsonArrayWriter array = w.openArray();
        for (const EnumElementInfo& element : enums) {
            OstrelU64JsonObjectWriter item = w.openObject();
            item.writeMember(kValue, element.value);
            optional(item, kSymbol, element.symbol);
            optional(item, kDescription, element.description);
            item.close();
            array.count();
        }
    });
}

void writeResourceInfo(OstrelU64JsonWriter& writer, const ResourceInfo& info) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    if (!(info.isParameter && info.rscId == kNoId))
        object.writeMember(kRscId, info.rscId);
    object.writeMember(kName, info.name);
    object.writeMember(kCName, info.cname);
    optional(object, kDescription, info.description);
    optional(object, kFormat, info.format);
    object.writeMember(kBitWidth, info.bitWidth);
    optional(object, kType, info.type);
    writeEnumsMember(object, kEnums.name(), info.enums, !info.enums.empty());
    optional(object, kRwMode, info.rwMode);
    optionalId(object, kSubRscId, info.subRscId);
    if (!info.tags.empty())
        object.member(kTags, [&](OstrelU64JsonWriter& w) {
            OstrelU64JsonObjectWriter tags = w.openObject();
            for (const auto& [name, value] : info.tags)
                tags.writeMember(name, value);
        });
    optionalId(object, kParentRscId, info.parentRscId);
    if (info.isParameter)
        object.member(kParameterInfo, [&](OstrelU64JsonWriter& w) {
            const ParameterInfo& p = info.parameterInfo;
            OstrelU64JsonObjectWriter parameter = w.openObject();
            optional(parameter, kDefaultData, p.defaultData);
            optional(parameter, kDefaultString, p.defaultString);
            optional(parameter, kMin, p.min);
            optional(parameter, kMax, p.max);
            optionalTrue(parameter, kInitOnly, p.initOnly);
            optionalTrue(parameter, kTopology, p.topology);
        });
    if (info.isRegister)
        object.member(kRegisterInfo, [&](OstrelU64JsonWriter& w) {
            const RegisterInfo& r = info.registerInfo;
            OstrelU64JsonObjectWriter reg = w.openObject();
            if (r.hasCanonicalRn)
                reg.writeMember(kCanonicalRn, r.canonicalRn);
            optionalId(reg, kLsbOffset, r.lsbOffset);
            optional(reg, kWriteMask, r.writeMask);
            optional(reg, kResetData, r.resetData);
            optional(reg, kResetString, r.resetString);
            if (r.hasAddressOffset)
                reg.writeMember(kAddressOffset, r.addressOffset);
        });
}

void writeResourceInfoList(OstrelU64JsonWriter& writer, const std::vector<ResourceInfo>& infos) {
    OstrelU64JsonArrayWriter array = writer.openArray();
    for (const ResourceInfo& info : infos) {
        writeResourceInfo(writer, info);
        array.count();
    }
}

std::string makeCName(const std::string& name) {
    std::string cname = name;
    for (char& c : cname)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            c = '_';
    // A C identifier cannot begin with a digit.
    if (!cname.empty() && std::isdigit(static_cast<unsigned char>(cname[0])))
        cname.insert(cname.begin(), '_');
    return cname;
}

} // namespace ostrel::r0main
