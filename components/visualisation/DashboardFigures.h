// The live figures of the dashboard as texts, and the relative mouse steps sent to the platform.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace visualisation {

// Run time of `seconds` as "59s", "1m 01s", " 1:01:01" or "1d, 1:1:1", cut at 10 characters.
std::string runTimeText(uint32_t seconds);
// Simulated per real time with two decimals, cut at 10 characters.
std::string perfIndexText(float perfIndex);
// A relative motion split into steps of at most 100 in each axis.
std::vector<std::pair<int, int>> mouseSteps(int dx, int dy);

}  // namespace visualisation
