#pragma once
// The platform the library builds until the real top exists: a composite named
// "Tovo4_RD_Halvard" of what exists so far, a memory with its debug view.

namespace zt {
class ComponentFactory;
}

namespace platform {

// A new factory reference; the caller releases it.
zt::ComponentFactory* makeTestTopFactory();

inline constexpr unsigned long long kTestMemorySize = 0x10000;

} // namespace platform
