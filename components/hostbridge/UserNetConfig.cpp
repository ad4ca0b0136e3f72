#include "components/hostbridge/UserNetConfig.h"

#include <arpa/inet.h>

#include <climits>
#include <sstream>

namespace usernet {

namespace {

bool isTrimmed(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// A decimal as "%d" reads it: blanks, a sign, digits; out-of-range values saturate.
bool readInt(const char*& p, long long& value) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value > INT_MAX ? value : value * 10 + (*p - '0');
    if (value > INT_MAX)
        value = INT_MAX;
    if (negative)
        value = -value;
    return true;
}

// Numbers separated by the given literals, e.g. ".../" for a.b.c.d/n; trailing text is ignored.
bool readNumbers(const std::string& text, const char* separators, std::vector<long long>& numbers) {
    const char* p = text.c_str();
    numbers.clear();
    for (const char* s = separators;; ++s) {
        long long value = 0;
        if (!readInt(p, value))
            return false;
        numbers.push_back(value);
        if (*s == '\0')
            return true;
        if (*p++ != *s)
            return false;
    }
}

// atoi: the leading number, 0 when there is none.
long long leadingNumber(const std::string& text) {
    const char* p = text.c_str();
    long long value = 0;
    return readInt(p, value) ? value : 0;
}

bool parseAddress(const std::string& text, uint32_t& address) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

// "[ADDRESS:]PORT", split at the last ":".
bool parsePart(const std::string& part, bool& hasAddress, uint32_t& address, int& port) {
    const size_t colon = part.rfind(':');
    hasAddress = colon != std::string::npos;
    if (hasAddress && !parseAddress(part.substr(0, colon), address))
        return false;
    const long long value = leadingNumber(hasAddress ? part.substr(colon + 1) : part);
    if (value < 1 || value > 65535)
        return false;
    port = int(value);
    return true;
}

} // namespace

std::vector<std::string> parseOptions(const std::string& text) {
    std::vector<std::string> list;
    for (std::string piece : split(text, ',')) {
        size_t first = 0, last = piece.size();
        while (first < last && isTrimmed(piece[first]))
            ++first;
        while (last > first && isTrimmed(piece[last - 1]))
            --last;
        if (first == last)
            continue;
        piece = piece.substr(first, last - first);
        for (char& c : piece)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        const size_t at = piece.find_first_of("=:");
        list.push_back(at == std::string::npos ? piece : piece.substr(0, at));
        list.push_back(at == std::string::npos ? std::string() : piece.substr(at + 1));
    }
    return list;
}

Subnet parseSubnet(const std::string& text, std::string* warning) {
    std::vector<long long> n;
    long long a = 172, b = 20, c = 51, d = 0, prefix = 24;
    if (readNumbers(text, ".../", n)) {
        a = n[0], b = n[1], c = n[2], d = n[3], prefix = n[4];
    } else if (readNumbers(text, "../", n)) {
        a = n[0], b = n[1], c = n[2], d = 0, prefix = n[3];
    } else if (readNumbers(text, "./", n)) {
        a = n[0], b = n[1], c = d = 0, prefix = n[2];
    } else if (readNumbers(text, "/", n)) {
        a = n[0], b = c = d = 0, prefix = n[1];
    } else if (warning) {
        *warning = "Unable to parse subnet specifier '" + text + "', using default '" + kDefaultSubnet + "'.";
    }
    Subnet subnet;
    subnet.prefix = prefix <= 0 ? 24 : prefix > 29 ? 29 : int(prefix);
    const uint32_t address = uint32_t(uint64_t(a) << 24) | uint32_t(b & 0xFF) << 16 | uint32_t(c & 0xFF) << 8 |
                             uint32_t(d & 0xFF);
    subnet.network = address & ~((uint32_t(1) << (32 - subnet.prefix)) - 1);
    return subnet;
}

std::vector<PortForward> parsePorts(const std::string& text, const Subnet& subnet,
                                    std::vector<std::string>& warnings) {
    std::vector<PortForward> forwards;
    std::vector<std::string> entries = split(text, ',');
    if (!entries.empty() && entries.back().empty())
        entries.pop_back();
    for (const std::string& entry : entries) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            warnings.push_back("Unable to find '=' in port specification '" + entry + "'");
            continue;
        }
        const std::string hostPart = entry.substr(0, equals), guestPart = entry.substr(equals + 1);
        PortForward forward;
        bool hasAddress = false;
        if (!parsePart(hostPart, hasAddress, forward.hostAddress, forward.hostPort)) {
            warnings.push_back("Unable to parse IP & Port specification '" + hostPart + "'");
            continue;
        }
        if (!hasAddress)
            forward.hostAddress = INADDR_LOOPBACK;
        if (!parsePart(guestPart, hasAddress, forward.guestAddress, forward.guestPort)) {
            warnings.push_back("Unable to parse IP & Port specification '" + guestPart + "'");
            continue;
        }
        if (!hasAddress)
            forward.guestAddress = subnet.network + 1;
        forward.guestText = guestPart;
        forwards.push_back(forward);
    }
    return forwards;
}

Resolver parseResolvConf(const std::string& text) {
    Resolver resolver;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t comment = line.find_first_of("#;");
        std::istringstream words(line.substr(0, comment));
        std::string keyword;
        if (!(words >> keyword))
            continue;
        if (keyword == "nameserver") {
            std::string server;
            uint32_t address = 0;
            if (words >> server && parseAddress(server, address))
                resolver.servers.push_back(address);
        } else if (keyword == "search" || keyword == "domain") {
            resolver.searchDomains.clear();
            for (std::string domain; words >> domain;)
                resolver.searchDomains.push_back(domain);
            if (keyword == "domain" && resolver.searchDomains.size() > 1)
                resolver.searchDomains.resize(1);
        }
    }
    return resolver;
}

} // namespace usernet
