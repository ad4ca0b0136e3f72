#pragma once
// What the test trace plug-in saw, read by the tests through its exported testTracePluginStats.

#include <cstdint>
#include <string>
#include <vector>

struct TestTracePluginStats {
    int instantiated = 0;
    int released = 0;
    int registrations = 0;
    int sourcesFound = 0;
    int events = 0;
    uint32_t lastValue = 0;
    std::string lastInstanceName;
    std::string watchedSource;
    int64_t limit = 0;
    bool verbose = false;
};
