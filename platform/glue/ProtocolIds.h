#pragma once
// The only protocols whose ports carry an identifier. Ports compare identifiers as text, so
// every user spells them from here.

namespace glue::ids {

inline constexpr const char* kControl = "Vyx::Builtin.ControlProtocol";
inline constexpr const char* kAddressablePort = "Vyx::Builtin.AddressablePortProtocol";
inline constexpr const char* kDEVud = "Vyx::pv.DEVud";
inline constexpr const char* kPVDevice = "Vyx::pv.PVDevice";
inline constexpr const char* kSignal = "Vyx::zt.Signal";
inline constexpr const char* kStateSignal = "Vyx::zt.StateSignal";

inline constexpr const char* kAll[] = {kControl, kAddressablePort, kDEVud, kPVDevice, kSignal, kStateSignal};

} // namespace glue::ids
