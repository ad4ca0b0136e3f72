#pragma once
// A trace consumer that keeps each event as a row "NAME=value,...": numbers in decimal, byte
// blocks in hex.

#include "framework/component/EventSource.h"

#include <cstdio>
#include <string>
#include <vector>

namespace pv {
namespace testing {

struct EventRows : zt::EventSourceBase::Consumer {
    void onEvent(const zt::EventSourceBase& source, const std::vector<std::string>& values) override {
        std::string row;
        for (uint32_t i = 0; i < values.size(); ++i) {
            std::string value = values[i];
            if (source.field(i).getSize() == 0) {
                value.clear();
                for (unsigned char c : values[i]) {
                    char hex[3];
                    std::snprintf(hex, sizeof(hex), "%02x", c);
                    value += hex;
                }
            }
            row += (row.empty() ? "" : ",") + std::string(source.getFieldName(i)) + "=" + value;
        }
        rows.push_back(row);
    }
    // The value of a field in one row, or "?" when the row has no such field.
    std::string field(size_t row, const std::string& name) const {
        const std::string& r = rows.at(row);
        const size_t at = ("," + r).find("," + name + "=");
        if (at == std::string::npos)
            return "?";
        const size_t start = at + name.size() + 1;
        return r.substr(start, r.find(',', start) - start);
    }
    std::vector<std::string> rows;
};

} // namespace testing
} // namespace pv
