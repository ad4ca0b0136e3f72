#pragma once

#include <sstream>
#include <string>

#include "framework/component/JSONReader.h"
#include "framework/component/JSONValue.h"

namespace jsontest {

// The message of the exception of type E that f raises, or a marker when it raises none.
template <typename E, typename F>
std::string thrownMessage(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

struct Parsed {
    bool ok;
    zt::JSONValue value;
    std::string errors;
};

inline Parsed parseStream(const std::string& text, bool allowTrailing = false) {
    std::istringstream in(text);
    zt::JSONStreamReader reader(in);
    Parsed p{false, zt::JSONValue(), ""};
    p.ok = reader.parse(p.value, allowTrailing);
    p.errors = reader.errorText();
    return p;
}

inline Parsed parseString(const std::string& text, bool allowTrailing = false) {
    zt::JSONStringReader reader(text);
    Parsed p{false, zt::JSONValue(), ""};
    p.ok = reader.parse(p.value, allowTrailing);
    p.errors = reader.errorText();
    return p;
}

}  // namespace jsontest
