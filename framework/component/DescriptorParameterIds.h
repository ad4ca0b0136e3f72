#pragma once
// The platform-wide numbering of parameter names: a generated component's parameter has the
// id 0x10000000 plus its name's number, the same in every component type that has it.

#include <cstdint>
#include <string>

namespace zt {

constexpr uint32_t kParameterIdBase = 0x10000000u;

// The id of the name, or 0 for a name the numbering does not hold yet.
uint32_t platformParameterId(const std::string& name);

} // namespace zt
