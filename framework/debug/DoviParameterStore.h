#pragma once

#include "framework/debug/DoviTables.h"

#include <map>
#include <string>
#include <vector>

namespace zt {

// Parameter values of a hand-written component as its instance was configured; read-only
// through the debug interface.
class DoviParameterStore {
public:
    DoviParameterStore(const vuruvi::DoviParameterInfo_t* descriptions, uint32_t count,
                       const std::map<std::string, std::string>& instanceValues);

    const std::vector<DoviParameterAccessor>& accessors() const { return accessors_; }

private:
    static int32_t readInteger(void* store, uint32_t id, void* value);
    static int32_t readText(void* store, uint32_t id, void* value);
    static int32_t refuse(void* store, uint32_t id, void* value);

    std::map<uint32_t, int64_t> integers_;
    std::map<uint32_t, std::string> texts_;
    std::vector<DoviParameterAccessor> accessors_;
};

} // namespace zt
