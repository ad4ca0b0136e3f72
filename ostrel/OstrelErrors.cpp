#include "ostrel/OstrelErrors.h"

#include "ostrel/OstrelUtilities.h"

#include <cstdio>

namespace ostrel::r0main {

namespace {

struct CodeName {
    int32_t code;
    const char* name;
};

#define OSTREL_ERROR_ROW(name, value) {value, #name},
const CodeName kCodeNames[] = {OSTREL_ERROR_CODES(OSTREL_ERROR_ROW)};
#undef OSTREL_ERROR_ROW

} // namespace

const char* getOstrelErrorCodeName(int32_t code) {
    for (const CodeName& row : kCodeNames)
        if (row.code == code)
            return row.name;
    return "(unknown error code)";
}

std::string getOstrelErrorCodeText(int32_t code) {
    for (const CodeName& row : kCodeNames)
        if (row.code == code)
            return row.name;
    char text[128];
    if (code < 0)
        std::snprintf(text, sizeof(text), "(unknown error code -0x%04llx)", -static_cast<long long>(code));
    else
        std::snprintf(text, sizeof(text), "(unknown error code 0x%04llx)", static_cast<long long>(code));
    return text;
}

OstrelErrorException::~OstrelErrorException() = default;

const char* OstrelErrorException::what() const noexcept {
    if (whatCache_.empty()) {
        std::string text = std::string(getClassName()) + "(errorCode=" + getOstrelErrorCodeText(code_);
        const std::pair<const char*, std::string> parts[] = {
            {", message=", getMessage()}, {", data=", getData()}, {", call=", getCall()}};
        for (const auto& [label, value] : parts)
            if (!value.empty())
                text += label + value;
        whatCache_ = text + ")";
    }
    return whatCache_.c_str();
}

std::string OstrelErrorException::toString() const {
    std::string text = getOstrelErrorCodeText(code_);
    if (std::string message = getMessage(); !message.empty())
        text += ": " + message;
    if (std::string data = getData(); !data.empty())
        text += " (data=" + data + ")";
    if (std::string call = getCall(); !call.empty())
        text += " (call=" + call + ")";
    return text;
}

void OstrelErrorExceptionString::setMemberName(const std::string& name) { data_ = "{name:" + quoteJsonString(name) + "}"; }

std::string quoteJsonString(const std::string& text) { return writeJsonString(text, true); }

} // namespace ostrel::r0main
