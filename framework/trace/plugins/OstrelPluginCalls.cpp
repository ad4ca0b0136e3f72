#include "framework/trace/plugins/OstrelPluginCalls.h"

#include <cerrno>
#include <cstdlib>

#include "ostrel/OstrelRecords.h"

namespace zt::ostrelplugin {

using namespace ostrel::r0main;

namespace {

constexpr OstrelU64JsonKey kPath = makeU64JsonKey("path");
constexpr OstrelU64JsonKey kFunctions = makeU64JsonKey("functions");
constexpr OstrelU64JsonKey kName = makeU64JsonKey("name");
constexpr OstrelU64JsonKey kInstName = makeU64JsonKey("instName");
constexpr OstrelU64JsonKey kParamValues = makeU64JsonKey("paramValues");
constexpr OstrelU64JsonKey kValue = makeU64JsonKey("value");
constexpr OstrelU64JsonKey kSuccess = makeU64JsonKey("success");
constexpr OstrelU64JsonKey kErrors = makeU64JsonKey("errors");
constexpr OstrelU64JsonKey kCode = makeU64JsonKey("code");
constexpr OstrelU64JsonKey kMessage = makeU64JsonKey("message");
constexpr OstrelU64JsonKey kParameterName = makeU64JsonKey("parameterName");
constexpr OstrelU64JsonKey kSeverity = makeU64JsonKey("severity");

// One request from `caller` to `target`; on a success answer `read` takes the result apart.
template <class WriteArgs, class ReadResult>
bool callFunction(OstrelInstance& caller, const char* method, uint64_t target, WriteArgs writeArgs,
                  ReadResult readResult) {
    try {
        OstrelPendingRequest request(method, target);
        writeArgs(request.params());
        if (caller.call(request) != E_ok) return false;
        OstrelU64JsonReader result = request.getResult();
        readResult(result);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void readError(OstrelU64JsonReader& reader, InstantiationError& error) {
    OstrelU64JsonObjectReader object = reader.openObject();
    object.readMember(kCode, error.code);
    object.readMember(kMessage, error.message);
    object.readOptionalMember(kParameterName, error.parameterName, std::string());
    object.readMember(kSeverity, error.severity);
}

// A text that is no number of the parameter's type goes as the text ("true" for a one-bit
// parameter, say), for the plug-in to read or refuse.
int32_t unreadable(InstantiationParameterValue& value, const std::string& text) {
    value.value = OstrelValue::string(text);
    return E_invalid_numeric_value;
}

}  // namespace

void readInstantiationResult(OstrelU64JsonReader& reader, InstantiationResult& result) {
    OstrelU64JsonObjectReader object = reader.openObject();
    object.readMember(kSuccess, result.success);
    if (!object.findMember(kErrors)) throw OstrelErrorUnknownMember(kErrors.name());
    OstrelU64JsonArrayReader errors = object.reader().openArray();
    result.errors.clear();
    while (!errors.atEnd()) {
        result.errors.emplace_back();
        readError(reader, result.errors.back());
    }
}

void writeInstantiationParameterValue(OstrelU64JsonWriter& writer, const InstantiationParameterValue& value) {
    OstrelU64JsonObjectWriter object = writer.openObject();
    object.writeMember(kName, value.name);
    object.writeMember(kValue, value.value);
}

bool pluginLoad(OstrelInstance& caller, const std::string& path, std::vector<InstanceInfo>& instances) {
    return callFunction(
        caller, "plugin_load", 0, [&](OstrelU64JsonObjectWriter& args) { args.writeMember(kPath, path); },
        [&](OstrelU64JsonReader& result) { readRecordList(result, instances); });
}

bool supportsFunction(OstrelInstance& caller, uint64_t target, const std::string& function) {
    bool supported = false;
    const bool answered = callFunction(
        caller, "instance_checkFunctionSupport", target,
        [&](OstrelU64JsonObjectWriter& args) {
            args.member(kFunctions, [&](OstrelU64JsonWriter& w) {
                OstrelU64JsonArrayWriter list = w.openArray();
                OstrelU64JsonObjectWriter request = w.openObject();
                request.writeMember(kName, function);
                request.close();
                list.count();
            });
        },
        [&](OstrelU64JsonReader& result) { supported = result.readBool(); });
    return answered && supported;
}

bool getInstantiationParameterInfo(OstrelInstance& caller, uint64_t target, std::vector<ResourceInfo>& infos) {
    std::vector<ResourceInfo> read;
    if (!callFunction(
            caller, "plugin_getInstantiationParameterInfo", target, [](OstrelU64JsonObjectWriter&) {},
            [&](OstrelU64JsonReader& result) { readRecordList(result, read); }))
        return false;
    infos = std::move(read);
    return true;
}

bool instantiate(OstrelInstance& caller, uint64_t target, const std::string& instName,
                 const std::vector<InstantiationParameterValue>& values, InstantiationResult& result) {
    return callFunction(
        caller, "plugin_instantiate", target,
        [&](OstrelU64JsonObjectWriter& args) {
            args.writeMember(kInstName, instName);
            args.member(kParamValues, [&](OstrelU64JsonWriter& w) {
                OstrelU64JsonArrayWriter list = w.openArray();
                for (const InstantiationParameterValue& value : values) {
                    writeInstantiationParameterValue(w, value);
                    list.count();
                }
            });
        },
        [&](OstrelU64JsonReader& reader) { readInstantiationResult(reader, result); });
}

vuruvi::DoviParameterInfo_t toDoviParameterInfo(const ResourceInfo& info, const std::string& instance) {
    vuruvi::DoviParameterInfo_t out;
    out.id = static_cast<uint32_t>(info.rscId);
    vuruvi::setDoviText(out.name, (instance + "." + info.name).c_str());
    if (info.type == "string")
        out.dataType = vuruvi::DOVI_PARAM_STRING;
    else if (info.type == "numeric" || info.type.empty())
        out.dataType = info.bitWidth == 1 ? vuruvi::DOVI_PARAM_BOOL : vuruvi::DOVI_PARAM_INT;
    else
        out.dataType = vuruvi::DOVI_PARAM_INVALID;  // "noValue" and types Dovi has no form for
    vuruvi::setDoviText(out.description, (instance + "." + info.description).c_str());
    const ParameterInfo& parameter = info.parameterInfo;
    out.isRunTime = !(info.isParameter && parameter.initOnly);
    auto first = [](const std::vector<uint64_t>& words) {
        return words.empty() ? int64_t(0) : static_cast<int64_t>(words.front());
    };
    out.minValue = first(parameter.min);
    out.maxValue = first(parameter.max);
    out.defaultValue = first(parameter.defaultData);
    vuruvi::setDoviText(out.defaultString, parameter.defaultString.c_str());
    return out;
}

int32_t setFromText(InstantiationParameterValue& value, const std::string& text, const ResourceInfo& info) {
    value.name = info.name;
    for (const EnumElementInfo& element : info.enums)
        if (element.symbol == text) {
            value.value = element.value;
            return E_ok;
        }
    if (info.type == "string") {
        value.value = OstrelValue::string(text);
        return E_ok;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (info.type == "numericFp") {
        const double number = std::strtod(begin, &end);
        if (end == begin || *end || errno == ERANGE) return unreadable(value, text);
        value.value = OstrelValue::numberDouble(number);
        return E_ok;
    }
    if (info.type == "numericSigned") {
        const long long number = std::strtoll(begin, &end, 0);
        if (end == begin || *end || errno == ERANGE) return unreadable(value, text);
        value.value = OstrelValue::numberS64(number);
        return E_ok;
    }
    // strtoull would wrap a minus sign into a huge number.
    if (text.find('-') != std::string::npos) return unreadable(value, text);
    const unsigned long long number = std::strtoull(begin, &end, 0);
    if (end == begin || *end || errno == ERANGE) return unreadable(value, text);
    value.value = OstrelValue::numberU64(number);
    return E_ok;
}

bool doviValueText(const vuruvi::DoviParameterValue_t& value, std::string& text) {
    switch (value.dataType) {
    case vuruvi::DOVI_PARAM_STRING:
        text = value.stringValue;
        return true;
    case vuruvi::DOVI_PARAM_BOOL:
        text = value.intValue ? "true" : "false";
        return true;
    case vuruvi::DOVI_PARAM_INT:
        text = std::to_string(value.intValue);
        return true;
    default:
        text.clear();
        return false;
    }
}

}  // namespace zt::ostrelplugin
