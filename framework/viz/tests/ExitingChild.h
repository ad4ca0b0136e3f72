#pragma once
// A death-test child that exits on purpose leaves the test framework's own objects behind;
// only that is not a leak, so the leak check stands down once the child says so.

#include <cstdlib>

extern "C" int __lsan_is_turned_off() { return std::getenv("TOVO_TEST_EXITS_EARLY") != nullptr; }

inline void childExitsEarly() { setenv("TOVO_TEST_EXITS_EARLY", "1", 1); }
