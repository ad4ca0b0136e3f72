#pragma once
// The engine's two execution-control ports share their protocol classes with the debug adaptors
// that connect to them, so there is one definition of each.

#include "framework/debug/DoviPorts.h"
#include "framework/debug/Runnable.h"
