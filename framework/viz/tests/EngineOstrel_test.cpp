// Ostrel messages proxied onto the simulation thread.
#include "framework/viz/tests/EngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

int sc_main(int, char**) { return 0; }

namespace {

using ostrel::r0main::E_ok;
using ostrel::r0main::E_u64json_encoding_error;
using testing::ElementsAre;
using Words = std::vector<uint64_t>;

class RecordingTarget : public ostrel::r0main::OstrelInterface {
public:
    ostrel::r0main::OstrelErrorCode message(const uint64_t* words, size_t count) override {
        received.emplace_back(words, words + count);
        threads.push_back(std::this_thread::get_id());
        return 0x1234;
    }
    std::vector<Words> received;
    std::vector<std::thread::id> threads;
};

uint64_t header(uint64_t words) { return (uint64_t(0xE) << 60) | words; }

// Made before the engine, so that it outlives the messages still queued at its end.
RecordingTarget& target() {
    static RecordingTarget recording;
    return recording;
}

ostrel::r0main::OstrelErrorCode sendFromAnotherThread(viz::SimulationEngine* engine, const Words& words) {
    ostrel::r0main::OstrelErrorCode result = -1;
    std::thread([&] { result = engine->proxyOstrelMessage(&target(), words.data(), words.size()); }).join();
    return result;
}

TEST(EngineOstrel, AMessageFromTheSimulationThreadIsDeliveredAtOnce) {
    RecordingTarget& recording = target();
    viz::SimulationEngine* engine = engine_test::startEngine();
    const Words message{header(2), 7};
    EXPECT_EQ(engine->proxyOstrelMessage(&recording, message.data(), message.size()), 0x1234);
    EXPECT_THAT(recording.received, ElementsAre(message));
}

TEST(EngineOstrel, AnotherThreadsMessageIsCopiedAsLongAsItsHeaderSaysAndRunsOnTheSimulationThread) {
    RecordingTarget& recording = target();
    viz::SimulationEngine* engine = engine_test::startEngine();
    struct Case {
        Words sent;
        ostrel::r0main::OstrelErrorCode answer;
    };
    const Case cases[] = {
        {{header(3), 1, 2}, E_ok},
        {{header(2), 1, 2, 3}, E_ok},  // only the message, not what follows it
        {{header(3), 1}, E_u64json_encoding_error},  // the peer claims more than it sent
        {{header(0)}, E_u64json_encoding_error},
        {{5, 6}, E_ok},  // no message header: delivered without content
    };
    for (const Case& c : cases)
        EXPECT_EQ(sendFromAnotherThread(engine, c.sent), c.answer) << c.sent.size();
    EXPECT_TRUE(recording.received.empty()) << "queued, not run on the sender's thread";

    EXPECT_EQ(engine->processQueuedMessages(false), 0u);
    EXPECT_THAT(recording.received, ElementsAre(Words{header(3), 1, 2}, Words{header(2), 1}, Words{}));
    for (std::thread::id thread : recording.threads)
        EXPECT_EQ(thread, std::this_thread::get_id());
}

} // namespace
