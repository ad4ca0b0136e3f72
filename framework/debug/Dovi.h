#pragma once
#include "vuruvi/Dovi.h"
