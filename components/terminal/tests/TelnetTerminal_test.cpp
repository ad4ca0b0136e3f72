#include "components/terminal/tests/TerminalTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

extern "C" int sc_main(int, char**) { return 0; }

namespace {

using namespace terminal_test;

const std::string kNegotiation("\xFF\xFD\x03\xFF\xFB\x03\xFF\xFD\x00\xFF\xFB\x00\xFF\xFB\x01", 15);
const std::string kAnswers("\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00\xFF\xFD\x01", 15);

class TelnetTerminalTest : public testing::Test {
protected:
    void SetUp() override { setTerminalLauncher(&launcher); }
    void TearDown() override { setTerminalLauncher(nullptr); }
    RecordingLauncher launcher;
};

// Each request waits for the answer to the one before; a client that answers at once gets all
// five within moments, and its answers never reach the device.
TEST_F(TelnetTerminalTest, NegotiatesAndKeepsTheAnswersFromTheDevice) {
    Line line({});
    Client client(line.port());
    std::string seen;
    for (size_t k = 0; k < 5; ++k) {
        seen += client.read(3, 1500);
        client.write(kAnswers.substr(3 * k, 3));
    }
    EXPECT_EQ(seen, kNegotiation);
    ASSERT_TRUE(eventually([&] { return line.terminal->ctsFlowControl(); }));
    client.write("k");
    EXPECT_EQ(line.receiveAll(1), "k");
}

TEST_F(TelnetTerminalTest, OtherModesNegotiateNothing) {
    for (const char* mode : {"raw", "Telnet"}) {
        Line line({{"mode", mode}, {"start_telnet", "0"}});
        EXPECT_FALSE(line.terminal->telnetMode());
        Client client(line.port());
        line.send('a');
        EXPECT_EQ(client.read(1), "a") << mode;
    }
}

// Telnet commands the client sends are taken out, IAC IAC becomes one 0xFF, also when a command
// is split between two reads; 0xFF from the device goes out doubled.
TEST_F(TelnetTerminalTest, IacIsEscapedBothWays) {
    Line line({});
    Client client(line.port());
    for (size_t k = 0; k < 5; ++k) {
        client.read(3, 1500);
        client.write(kAnswers.substr(3 * k, 3));
    }
    ASSERT_TRUE(eventually([&] { return line.terminal->ctsFlowControl(); }));
    client.write(std::string("a\xFF\xFF" "b\xFF\xF1" "c\xFF\xFD\x18" "d\xFF\xFA\x18\x01\xFF\xFF\xFF\xF0" "e\xFF", 21));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.write(std::string("\xFB\x01" "f", 3));
    EXPECT_EQ(line.receiveAll(7), std::string("a\xFF" "bcdef", 7));
    for (uint8_t c : {uint8_t('x'), uint8_t(0xFF), uint8_t('y')})
        line.send(c);
    EXPECT_EQ(client.read(4), std::string("x\xFF\xFFy", 4));
}

TEST_F(TelnetTerminalTest, StartPortIsCutTo16Bits) {
    Line line(std::map<std::string, std::string>{{"start_port", "70000"}, {"start_telnet", "0"}});
    EXPECT_GE(line.port(), 4464);
    EXPECT_LT(line.port(), 4464 + 1000);
}

TEST_F(TelnetTerminalTest, PortRegisterReadsTheBoundPortLowByteFirst) {
    Line line(std::map<std::string, std::string>{{"start_telnet", "0"}});
    const uint16_t port = line.port();
    ASSERT_EQ(line.terminal->dovi().registerMap().size(), 1u);
    EXPECT_EQ(line.terminal->dovi().registerMap()[0].name, "Port");
    uint64_t value = 0;
    EXPECT_EQ(line.terminal->dovi().RegisterRead(0, &value, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(value, port);  // bytes low, high
}

// What the first use of the line starts, if anything.
TEST_F(TelnetTerminalTest, FirstUseOfTheLineLaunchesOnceWithTheBoundPort) {
    struct Case {
        std::map<std::string, std::string> values;
        bool clientFirst;
        std::vector<std::string> (*expected)(const std::string& port);
    };
    const Case cases[] = {
        {{}, false,
         [](const std::string& p) { return std::vector<std::string>{"xterm", "-T", "terminal_0", "-e", "telnet", "127.0.0.1", p}; }},
        {{{"terminal_command", "myterm --title '%title win' -p %port %port"}}, false,
         [](const std::string& p) { return std::vector<std::string>{"myterm", "--title", "terminal_0 win", "-p", p, "%port"}; }},
        {{{"terminal_command", "myterm %title"}}, false,
         [](const std::string& p) { return std::vector<std::string>{"xterm", "-T", "terminal_0", "-e", "telnet", "127.0.0.1", p}; }},
        // Nothing in the command runs as a command of its own.
        {{{"terminal_command", "sh -c \"$(touch /tmp/x)\" %port"}}, false, nullptr},
        {{{"start_telnet", "0"}}, false, nullptr},
        {{}, true, nullptr},
    };
    for (const Case& c : cases) {
        launcher.launches.clear();
        Line line(c.values);
        const std::string port = std::to_string(line.port());
        std::unique_ptr<Client> client;
        if (c.clientFirst) {
            client = std::make_unique<Client>(line.port());
            ASSERT_TRUE(eventually([&] { return line.terminal->isConnected(); }));
        }
        line.send('a');
        line.receive();
        line.send('b');
        if (c.expected) {
            ASSERT_EQ(launcher.launches.size(), 1u);
            EXPECT_EQ(launcher.launches[0], c.expected(port));
        } else {
            EXPECT_TRUE(launcher.launches.empty());
        }
    }
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// No socket can be had (the descriptor limit is reached): the search for a port pauses instead
// of spinning, and the first use of the line launches nothing with port 0 but launches once the
// real port is bound.
TEST_F(TelnetTerminalTest, WithoutAPortNothingSpinsAndTheLaunchWaitsForTheRealPort) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks need descriptors this test takes away";
#endif
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = dup(0);
    close(lowestFree);
    const rlimit tight{rlim_t(lowestFree + 1), old.rlim_max};  // room for the terminal's wake-up descriptor only
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    Line line({});
    const double before = cpuSeconds();
    line.send('a');
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_EQ(line.terminal->getPort(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_LT(cpuSeconds() - before, 0.3);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    ASSERT_TRUE(eventually([&] { return line.terminal->getPort() != 0; }));
    line.send('b');
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0].back(), std::to_string(line.terminal->getPort()));
}

TEST_F(TelnetTerminalTest, FlowControlStartsOffWithoutStartTelnetUntilAClientComes) {
    Line line({{"mode", "raw"}, {"start_telnet", "0"}});
    EXPECT_FALSE(line.terminal->ctsFlowControl());
    Client client(line.port());
    EXPECT_TRUE(eventually([&] { return line.terminal->ctsFlowControl(); }));
}

TEST(TelnetTerminalFactory, PublishesTheTargetAndItsFiveParameters) {
    zt::ComponentFactory* factory = createTelnetTerminalFactory();
    ASSERT_EQ(factory->getNumberOfTargetInfos(), 1u);
    const zt::ComponentFactory::TargetEntry& entry = *factory->getTargetInfo(0);
    EXPECT_STREQ(entry.targetInfo->targetName, "TelnetTerminal");
    EXPECT_STREQ(entry.targetInfo->description, "Telnet terminal interface");
    EXPECT_STREQ(entry.targetInfo->componentType, "Target");
    ASSERT_EQ(entry.parameterCount, 5u);
    const char* names[] = {"mode", "start_telnet", "start_port", "quiet", "terminal_command"};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(entry.parameterInfos[i].name, names[i]);
    EXPECT_STREQ(entry.parameterInfos[0].description, "Terminal initialisation mode");
    EXPECT_EQ(entry.parameterInfos[2].defaultValue, 5000);
    EXPECT_EQ(entry.parameterInfos[2].maxValue, 0xFFFFFFFF);
    factory->release();
}

} // namespace
