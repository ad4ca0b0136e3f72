#pragma once

#include "framework/component/BitTransform.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zt {

// Both checks take compiled transforms, only report, and leave the decision to the caller.

// True when some destination bit is written by more than one of the transforms.
bool checkDestinationConflicts(std::ostream& errors, const std::vector<const BitTransform*>& transforms);

struct SourceConflictEntry {
    const BitTransform* transform = nullptr;
    std::set<std::string> destinations; // only the assignments to these; empty = all
};

// True when some source bit is read by more than one of the transforms.
bool checkSourceConflicts(std::ostream& errors, const std::vector<SourceConflictEntry>& entries);

} // namespace zt
