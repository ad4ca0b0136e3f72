// The user-mode networking texts: options, subnet, forwarded ports and resolv.conf, each from
// its own line of the input.
#include "components/hostbridge/UserNetConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines{""};
    for (char c : text) {
        if (c == '\n' && lines.size() < 3)
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    lines.resize(3);
    usernet::parseOptions(lines[0]);
    std::string warning;
    const usernet::Subnet subnet = usernet::parseSubnet(lines[1], &warning);
    std::vector<std::string> warnings;
    usernet::parsePorts(lines[2], subnet, warnings);
    usernet::parseResolvConf(text);
    return 0;
}
