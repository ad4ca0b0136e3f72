#include "framework/viz/MemorySpaces.h"

#include "framework/component/StringUtils.h"

namespace viz {

const vuruvi::DoviMemSpaceInfo_t* findMemorySpace(const std::vector<vuruvi::DoviMemSpaceInfo_t>& spaces,
                                                  const std::string& text) {
    size_t end = 0;
    const uint64_t id = static_cast<uint64_t>(zt::parseNumberText(text.c_str(), &end));
    const bool isNumber = !text.empty() && end == text.size();
    for (const vuruvi::DoviMemSpaceInfo_t& space : spaces)
        if (text == space.memSpaceName || (isNumber && space.memSpaceId == id))
            return &space;
    return nullptr;
}

} // namespace viz
