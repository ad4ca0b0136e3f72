// The call log with the platform library and the Dovi server in the loop: the engine and the
// remote-connection plug-in share one proxy per target, so one file per target holds both sides'
// calls, and the plug-in's last calls at the end of the run go through a live proxy.
#include "debug/server/tests/LoopbackClient.h"
#include "host/tests/HostFixture.h"

#include <gmock/gmock.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

using namespace testing_dovi;

class CallLogHost : public host_test::LibraryHost {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dovilogendXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        host_test::LibraryHost::SetUp();
    }
    void TearDown() override {
        host_test::LibraryHost::TearDown();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    int startWithServer(const char* loggingOption) {
        std::string error;
        EXPECT_TRUE(library.applyEngineOption("dovi-server", "", error)) << error;
        if (loggingOption) {
            EXPECT_TRUE(library.applyEngineOption(loggingOption, "", error)) << error;
        }
        testing::internal::CaptureStdout();
        simulation = instantiate();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = "Dovi server started listening to port ";
        const size_t at = out.find(line);
        return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + line.size());
    }
    std::vector<std::filesystem::path> logs() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        return files;
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
    vuruvi::DoviSimulation* simulation = nullptr;
};

void checkRun(CallLogHost& host, const std::function<int()>& start,
              const std::function<std::vector<std::filesystem::path>()>& logs, const std::filesystem::path& dir,
              vuruvi::DoviBroker*& broker) {
    const int port = start();
    ASSERT_GT(port, 0);
    LoopbackClient client;
    ASSERT_TRUE(client.connect(port));
    ASSERT_TRUE(client.read());
    ASSERT_TRUE(client.send(words({7}) + text("memory")));
    EXPECT_EQ(client.read(), words({7, 0}));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.send(words({0, 14})));  // DoviExecGetMode
        ASSERT_TRUE(client.read(5000));
    }
    // The file can be read while the simulation runs.
    const std::string pid = std::to_string(::getpid());
    const std::string memoryLog = "Dovilog-memory-" + pid + ".xml";
    pugi::xml_document running;
    EXPECT_TRUE(running.load_file((dir / memoryLog).c_str()));
    broker->Release();
    broker = nullptr;
    EXPECT_TRUE(client.closedWithin(5000));
    (void)host;

    const auto files = logs();
    EXPECT_THAT(files, testing::Contains(std::filesystem::path(memoryLog)));
    std::set<std::string> names;
    for (const auto& file : files) {
        EXPECT_TRUE(names.insert(file.string()).second);
        EXPECT_EQ(file.string().rfind("Dovilog-", 0), 0u) << file;
        pugi::xml_document document;
        const pugi::xml_parse_result parsed = document.load_file((dir / file).c_str());
        ASSERT_TRUE(parsed) << file << ": " << parsed.description();
        uint32_t last = 0;
        int adds = 0, modes = 0;
        for (const pugi::xml_node call : document.document_element().children()) {
            const uint32_t number = call.attribute("call_num").as_uint();
            EXPECT_GE(number, last) << file << " " << call.name();
            last = number;
            adds += std::string(call.name()) == "DoviXfaceAddCallback";
            modes += std::string(call.name()) == "DoviExecGetMode";
        }
        EXPECT_GE(adds, 1) << file;
        if (file == memoryLog) {
            // The engine's callback and the plug-in's, and the debugger's calls, in one numbering.
            EXPECT_GE(adds, 2);
            EXPECT_EQ(modes, 3);
        }
    }
}

TEST_F(CallLogHost, EngineAndRemoteDebuggerShareOneWellFormedFilePerTarget) {
    setenv("ZT_ENABLE_DOVI_LOG", "", 1);
    checkRun(*this, [&] { return startWithServer(nullptr); }, [&] { return logs(); }, dir_, broker);
    unsetenv("ZT_ENABLE_DOVI_LOG");
}

TEST_F(CallLogHost, TheOptionTurnsLoggingOnLikeTheVariable) {
    unsetenv("ZT_ENABLE_DOVI_LOG");
    checkRun(*this, [&] { return startWithServer("dovi-log"); }, [&] { return logs(); }, dir_, broker);
}

} // namespace
