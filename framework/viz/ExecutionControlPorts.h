#pragma once
// The engine's execution-control ports are declared with the debug adaptor that connects to them.

#include "framework/debug/DoviPorts.h"
