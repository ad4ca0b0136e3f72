#pragma once
// Choosing one of a target's memory spaces by the text a user wrote.

#include "framework/debug/Dovi.h"

#include <string>
#include <vector>

namespace viz {

// The first space, in the target's order, whose name is the text or, when the whole text is a
// number, whose id is that number; null when none is.
const vuruvi::DoviMemSpaceInfo_t* findMemorySpace(const std::vector<vuruvi::DoviMemSpaceInfo_t>& spaces,
                                                  const std::string& text);

} // namespace viz
