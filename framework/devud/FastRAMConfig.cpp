#include "framework/devud/FastRAMConfig.h"

#include "framework/component/EnvironmentVariables.h"
#include "framework/component/ProcessSingleton.h"
#include "framework/component/StringUtils.h"

#include <cstring>
#include <string>

namespace FastRAM {

FastRAMConfig::FastRAMConfig() : fileName{}, enabled(false) {
    std::string value;
    QZEnvironmentVariables::try_get_env("ZARARAD_FASTRAM", value);
    bool notBoolean = false;
    const bool on = zt::parseBool(value, &notBoolean);
    if (notBoolean) {
        if (value.empty())
            return;
        std::strncpy(fileName, value.c_str(), sizeof fileName - 1);
        enabled = true;
    } else if (on) {
        std::strcpy(fileName, "FastRAM.cfg");
        enabled = true;
    }
}

FastRAMConfig& FastRAMConfig::instance() {
    struct Held {
        Held() { record.acquire("FastRAMConfig"); }
        ProcessSingleton::Pointer<FastRAMConfig> record;
    };
    static Held held;
    return *held.record;
}

FastRAMConfig& fastRAMConfig() { return FastRAMConfig::instance(); }

} // namespace FastRAM
