#include "framework/debug/DoviParameterStore.h"

#include "framework/component/StringUtils.h"

#include <cerrno>
#include <cstdlib>

namespace zt {

namespace {

// Decimal, 0x hexadecimal or 0 octal, with an optional sign; the whole text must be the number.
bool parseInteger(const std::string& text, int64_t& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 0);
    if (errno == ERANGE) {
        errno = 0;
        unsigned long long wide = std::strtoull(text.c_str(), &end, 0);
        if (errno == ERANGE)
            return false;
        parsed = static_cast<long long>(wide);
    }
    if (*end != '\0')
        return false;
    value = parsed;
    return true;
}

} // namespace

DoviParameterStore::DoviParameterStore(const vuruvi::DoviParameterInfo_t* descriptions, uint32_t count,
                                       const std::map<std::string, std::string>& instanceValues) {
    for (uint32_t i = 0; descriptions && i < count; ++i) {
        const vuruvi::DoviParameterInfo_t& d = descriptions[i];
        auto given = instanceValues.find(d.name);
        if (d.dataType == vuruvi::DOVI_PARAM_STRING) {
            texts_.emplace(d.id, given != instanceValues.end() ? given->second : std::string(d.defaultString));
        } else {
            int64_t value = d.defaultValue;
            // Booleans are written as words ("true", "off") as often as numbers.
            if (given != instanceValues.end() && !parseInteger(given->second, value) &&
                d.dataType == vuruvi::DOVI_PARAM_BOOL) {
                bool bad = false;
                const bool on = zt::parseBool(given->second, &bad);
                if (!bad)
                    value = on ? 1 : 0;
            }
            integers_.emplace(d.id, value);
        }
        accessors_.push_back({d.id, this, &readInteger, &readText, &refuse, &refuse});
    }
}

int32_t DoviParameterStore::readInteger(void* store, uint32_t id, void* value) {
    auto& integers = static_cast<DoviParameterStore*>(store)->integers_;
    auto found = integers.find(id);
    if (found == integers.end())
        return vuruvi::DOVI_STATUS_GeneralError;
    *static_cast<int64_t*>(value) = found->second;
    return vuruvi::DOVI_STATUS_OK;
}

int32_t DoviParameterStore::readText(void* store, uint32_t id, void* value) {
    auto& texts = static_cast<DoviParameterStore*>(store)->texts_;
    auto found = texts.find(id);
    if (found == texts.end())
        return vuruvi::DOVI_STATUS_GeneralError;
    *static_cast<std::string*>(value) = found->second;
    return vuruvi::DOVI_STATUS_OK;
}

int32_t DoviParameterStore::refuse(void*, uint32_t, void*) { return vuruvi::DOVI_STATUS_IllegalArgument; }

} // namespace zt
