#include "components/hostbridge/UserNetConfig.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

using namespace usernet;

uint32_t ip(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return ntohl(a.s_addr);
}

TEST(UserNetConfig, Options) {
    struct Case {
        const char* text;
        std::vector<std::string> list;
    };
    const Case cases[] = {
        {"", {}},
        {"TCP.DACK=off, tcp.recv_buffer:1m", {"tcp.dack", "off", "tcp.recv_buffer", "1m"}},
        // Only the two ends of each piece are trimmed; empty pieces are skipped.
        {" , TCP.DACK = off , ,,tcp.send_buffer", {"tcp.dack ", " off", "tcp.send_buffer", ""}},
        {"a=b=c,k:v=w,\t\r\n", {"a", "b=c", "k", "v=w"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseOptions(c.text), c.list) << c.text;
}

TEST(UserNetConfig, Subnet) {
    struct Case {
        const char* text;
        const char* network;
        int prefix;
        bool warns;
    };
    const Case cases[] = {
        {"172.20.51.0/24", "172.20.51.0", 24, false},
        {"10.0/16", "10.0.0.0", 16, false},
        {"10.1.2.3/30", "10.1.2.0", 29, false},
        {"10.1.2/0", "10.1.2.0", 24, false},
        {"10/-3", "10.0.0.0", 24, false},
        {"192.168.7.200/28", "192.168.7.192", 28, false},
        {"1.300.2.3/8", "1.0.0.0", 8, false},
        {"10.1.2.3/99999999999999", "10.1.2.0", 29, false},
        {"subnet", "172.20.51.0", 24, true},
        {"", "172.20.51.0", 24, true},
        {"10.0.0.0", "172.20.51.0", 24, true},
    };
    for (const Case& c : cases) {
        std::string warning;
        const Subnet s = parseSubnet(c.text, &warning);
        EXPECT_EQ(s.network, ip(c.network)) << c.text;
        EXPECT_EQ(s.prefix, c.prefix) << c.text;
        EXPECT_EQ(warning.empty(), !c.warns) << c.text;
        if (c.warns) {
            EXPECT_EQ(warning, std::string("Unable to parse subnet specifier '") + c.text +
                                   "', using default '172.20.51.0/24'.");
        }
    }
}

TEST(UserNetConfig, ForwardedPorts) {
    const Subnet subnet = parseSubnet("172.20.51.0/24", nullptr);
    std::vector<std::string> warnings;
    const auto forwards = parsePorts("8022=22,127.0.0.1:8080=172.20.51.5:80,0.0.0.0:8443=443,", subnet, warnings);
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(forwards.size(), 3u);
    // Without an address the listener stays on the loopback interface.
    EXPECT_EQ(forwards[0].hostAddress, ip("127.0.0.1"));
    EXPECT_EQ(forwards[0].hostPort, 8022);
    EXPECT_EQ(forwards[0].guestAddress, ip("172.20.51.1"));
    EXPECT_EQ(forwards[0].guestPort, 22);
    EXPECT_EQ(forwards[0].guestText, "22");
    EXPECT_EQ(forwards[1].guestAddress, ip("172.20.51.5"));
    EXPECT_EQ(forwards[1].guestText, "172.20.51.5:80");
    EXPECT_EQ(forwards[2].hostAddress, 0u);
    EXPECT_EQ(forwards[2].hostPort, 8443);
}

TEST(UserNetConfig, BadPortEntriesAreSkippedWithAWarning) {
    struct Case {
        const char* text;
        const char* warning;
    };
    const Case cases[] = {
        {"8022", "Unable to find '=' in port specification '8022'"},
        {"8022=172.20.51:22", "Unable to parse IP & Port specification '172.20.51:22'"},
        {"localhost:80=80", "Unable to parse IP & Port specification 'localhost:80'"},
        {"0=22", "Unable to parse IP & Port specification '0'"},
        {"70000=22", "Unable to parse IP & Port specification '70000'"},
        {"8022=-1", "Unable to parse IP & Port specification '-1'"},
        {"http=80", "Unable to parse IP & Port specification 'http'"},
        {",8022=22", "Unable to find '=' in port specification ''"},
    };
    const Subnet subnet = parseSubnet("10.0.0.0/8", nullptr);
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        const auto forwards = parsePorts(c.text, subnet, warnings);
        ASSERT_EQ(warnings.size(), 1u) << c.text;
        EXPECT_EQ(warnings[0], c.warning);
        EXPECT_EQ(forwards.size(), std::string(c.text)[0] == ',' ? 1u : 0u) << c.text;
    }
}

TEST(UserNetConfig, ResolvConf) {
    const Resolver r = parseResolvConf("# generated\n"
                                       "nameserver 10.0.0.53\n"
                                       "nameserver fe80::1\n"
                                       "nameserver 8.8.8.8 ; second\n"
                                       "domain old.example\n"
                                       "search corp.example lab.example\n"
                                       "options ndots:2\n");
    EXPECT_EQ(r.servers, (std::vector<uint32_t>{ip("10.0.0.53"), ip("8.8.8.8")}));
    EXPECT_EQ(r.searchDomains, (std::vector<std::string>{"corp.example", "lab.example"}));
    EXPECT_EQ(parseResolvConf("search a b\ndomain c\n").searchDomains, std::vector<std::string>{"c"});
    EXPECT_TRUE(parseResolvConf("").servers.empty());
}

} // namespace
