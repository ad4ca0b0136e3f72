#pragma once
// The platform-wide numbering of parameter names: a generated component's parameter has the
// id 0x10000000 plus its name's number, the same in every component type that has it. Also the
// platform's list of secret parameters, which every log and listing shows masked.

#include <cstdint>
#include <string>

namespace zt {

constexpr uint32_t kParameterIdBase = 0x10000000u;

// The id of the name, or 0 for a name the numbering does not hold.
uint32_t platformParameterId(const std::string& name);
// As above, except where the component type keeps an id of its own for the name.
uint32_t platformParameterId(const std::string& type, const std::string& name);

// Whether a parameter's value must never be shown: its name, or the last part of a dotted
// instance path ("rootkeys.private_key"), is on the platform's secret list.
bool isSecretParameter(const std::string& nameOrPath);
// The same rule for a value that carries only its platform-wide id.
bool isSecretParameterId(uint32_t id);
// What logs and listings show in place of a secret value.
extern const char* const kMaskedParameterValue;
// The text itself, or the mask when the parameter is secret.
std::string shownParameterValue(const std::string& nameOrPath, const std::string& text);

} // namespace zt

namespace Tovo4_RD_Halvard_NMS {

// The name lookup of the power-integration components, whose only parameters are
// "diagnostics" and "ppu_revision": 0 for another name, 0xFFFFFFFF for the empty one. Names
// match case and all; the component is not used.
uint32_t lookupPpuParameterId(const void* component, const std::string& name);

} // namespace Tovo4_RD_Halvard_NMS
