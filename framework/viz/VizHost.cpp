#include "framework/viz/VizHost.h"

#include "framework/component/EnvironmentVariables.h"

#include <cstdlib>
#include <string>

namespace viz {

int envInt(const char* name, int fallback) {
    std::string v;
    return QZEnvironmentVariables::try_get_env(name, v) ? std::atoi(v.c_str()) : fallback;
}

} // namespace viz
