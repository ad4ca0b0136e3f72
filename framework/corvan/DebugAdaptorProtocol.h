#pragma once

#include "framework/debug/DoviPorts.h"
