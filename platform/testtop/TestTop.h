#pragma once
// The platform the library builds until the real top exists: a composite named
// "Tovo4_RD_Halvard" of what exists so far. A master clock feeds a clock divider; the top's
// bus port "devud_s" reaches a bus decoder, which maps the memory at kTestMemoryBase; the
// memory "memory" also shows its bytes as a debug memory space from address 0.

namespace zt {
class ComponentFactory;
}

namespace platform {

// A new factory reference; the caller releases it.
zt::ComponentFactory* makeTestTopFactory();

inline constexpr unsigned long long kTestMemoryBase = 0;
inline constexpr unsigned long long kTestMemorySize = 0x10000;

} // namespace platform
