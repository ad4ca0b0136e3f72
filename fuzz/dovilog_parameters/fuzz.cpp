// The call logger's parameter file: call names and the call window, line by line.
#include "debug/logger/DoviLogger.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const Dovi2Logger::LoggerParameters parameters = Dovi2Logger::parseLoggerParameters(in);
    for (const uint32_t id : parameters.callsOff)
        if (id >= 52)
            __builtin_trap();
    return 0;
}
