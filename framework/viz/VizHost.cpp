#include "framework/viz/VizHost.h"

#include "framework/component/EnvironmentVariables.h"

#include <climits>
#include <cstdio>
#include <string>

namespace viz {

int leadingInt(const std::string& text, std::string& problem) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    const size_t digits = at;
    long long value = 0;
    bool clamped = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Past int's range atoi is undefined; the value stops at the nearest end of the range.
        if (!clamped)
            value = value * 10 + (text[at] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            clamped = true;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN) {
        clamped = true;
        value = negative ? INT_MIN : INT_MAX;
    }
    problem.clear();
    if (at == digits)
        problem = "is not a number";
    else if (clamped)
        problem = "does not fit an int";
    else if (at != text.size())
        problem = "has text after the number";
    return static_cast<int>(value);
}

int envInt(const char* name, int fallback) {
    std::string text;
    if (!QZEnvironmentVariables::try_get_env(name, text))
        return fallback;
    std::string problem;
    const int value = leadingInt(text, problem);
    if (!problem.empty())
        std::fprintf(stderr, "Warning: environment variable %s=\"%s\" %s; it is read as %d\n", name, text.c_str(),
                     problem.c_str(), value);
    return value;
}

} // namespace viz
