#pragma once
// The texts that configure user-mode networking: the options, the virtual subnet, the forwarded
// ports, and the host's resolver configuration. Pure parsers: the warnings come back as texts for
// the bridge to report.

#include <cstdint>
#include <string>
#include <vector>

namespace usernet {

// Keys and values alternately: pieces between commas, trimmed at both ends, in small letters,
// split at the first "=" or ":".
std::vector<std::string> parseOptions(const std::string& text);

struct Subnet {
    uint32_t network = 0; // host byte order, host bits clear
    int prefix = 24;
};
constexpr const char* kDefaultSubnet = "172.20.51.0/24";
// a.b.c.d/n, a.b.c/n, a.b/n or a/n; the prefix is kept to 1..29 (24 for n <= 0). A text that
// matches none gives the default and a warning.
Subnet parseSubnet(const std::string& text, std::string* warning);

struct PortForward {
    uint32_t hostAddress = 0; // host byte order
    int hostPort = 0;
    uint32_t guestAddress = 0;
    int guestPort = 0;
    std::string guestText; // the guest part as written
};
// Entries "[ADDRESS:]PORT=[ADDRESS:]PORT" separated by commas. Without a host address the
// listener binds 127.0.0.1 (only "0.0.0.0:" opens it to every interface); without a guest
// address the guest is the network's first address. Bad entries are skipped with a warning.
std::vector<PortForward> parsePorts(const std::string& text, const Subnet& subnet, std::vector<std::string>& warnings);

struct Resolver {
    std::vector<uint32_t> servers; // IPv4 only, in order, host byte order
    std::vector<std::string> searchDomains;
};
// The text of a resolv.conf: "nameserver", "search" and "domain" lines; the last "search" or
// "domain" line wins, as the system's resolver has it.
Resolver parseResolvConf(const std::string& text);

} // namespace usernet
