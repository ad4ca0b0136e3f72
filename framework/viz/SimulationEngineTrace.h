#pragma once
// The engine's call traces, shared by the files that implement the engine.

#include "framework/viz/GlobalAccessors.h"

namespace viz::engine_trace {
inline constexpr char kId[] = "SimulationEngine";
inline constexpr char kFile[] = "Framework/viz/VIZSimulationEngine";
inline const char* yesNo(bool value) { return value ? "true" : "false"; }
} // namespace viz::engine_trace

#define ENGINE_TRACE(...) VIZ_TRACE(::viz::engine_trace::kId, ::viz::engine_trace::kFile, __VA_ARGS__)
