// The engine's Ostrel instance and Ostrel messages proxied onto the simulation thread.
#include "framework/viz/tests/EngineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

int sc_main(int, char**) { return 0; }

namespace {

using namespace ostrel::r0main;
using testing::ElementsAre;
using Words = std::vector<uint64_t>;

class RecordingTarget : public OstrelInterface {
public:
    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override {
        received.emplace_back(words, words + count);
        threads.push_back(std::this_thread::get_id());
        return static_cast<OstrelErrorCode>(0x1234);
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

OstrelErrorCode sendFromAnotherThread(viz::SimulationEngine* engine, const Words& words) {
    OstrelErrorCode result = E_internal_error;
    std::thread([&] { result = engine->proxyOstrelMessage(&target(), words.data(), words.size()); }).join();
    return result;
}

std::string threadText(std::thread::id id) {
    std::ostringstream text;
    text << id;
    return text.str();
}

// The two thread ids of the engine's "Simulation" resources, read by a tool on its own thread;
// this thread, the simulation thread, works off the queue meanwhile when asked to.
std::vector<std::string> readThreadIds(viz::SimulationEngine* engine, bool drain) {
    std::vector<std::string> strings;
    std::atomic<bool> done{false};
    std::thread tool([&] {
        OstrelInstance client(engine->ostrelGlobalInstance(), "client.tool", 0);
        OstrelPendingRequest request("resource_read", client.getConnectionInterface()->findInstance(
                                                          "framework.SimulationEngine"));
        request.params().writeMember(makeU64JsonKey("rscIds"), Words{0, 1});
        EXPECT_EQ(client.call(request), E_ok) << request.getErrorMessage();
        if (request.getErrorCode() == E_ok) {
            OstrelU64JsonReader result = request.getResult();
            OstrelU64JsonObjectReader object = result.openObject();
            if (object.findMember(makeU64JsonKey("strings"))) {
                OstrelU64JsonArrayReader array = object.reader().openArray();
                for (uint64_t i = 0; i < array.count(); ++i)
                    strings.push_back(array.reader().readString());
            }
        }
        strings.push_back(threadText(std::this_thread::get_id()));
        done = true;
    });
    while (drain && !done) {
        engine->processQueuedMessages(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    tool.join();
    return strings;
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
        OstrelErrorCode answer;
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

TEST(EngineOstrel, TheEngineIsInstanceOneAndItsConnectionIsPublished) {
    viz::SimulationEngine* engine = engine_test::startEngine();
    OstrelGlobalInstance* global = engine->ostrelGlobalInstance();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->findInstance("framework.SimulationEngine"), 1u);
    EXPECT_EQ(global->currentProxy(), static_cast<OstrelProxyInterface*>(engine));
    EXPECT_EQ(zt::obtainOstrelConnectionInterface(&engine->doviSimulationRegistry()), global);
    EXPECT_EQ(zt::obtainOstrelConnectionInterface(&engine->simulationContext().interfaceRegistry()), global);

    OstrelInstance tool(global, "client.tool", 0);
    OstrelPendingRequest request("simulationTime_get", 1);
    ASSERT_EQ(tool.call(request), E_ok) << "answered at once on the simulation thread";
    OstrelU64JsonReader result = request.getResult();
    OstrelU64JsonObjectReader time = result.openObject();
    uint64_t tickHz = 0;
    bool running = true;
    time.readMember(makeU64JsonKey("tickHz"), tickHz);
    time.readMember(makeU64JsonKey("running"), running);
    EXPECT_EQ(tickHz, static_cast<uint64_t>(1.0 / engine->getSchedulerInterface()->getSecondsPerTick()));
    EXPECT_FALSE(running);
}

TEST(EngineOstrel, AToolReadsTheThreadIdsOnTheSimulationThread) {
    viz::SimulationEngine* engine = engine_test::startEngine();
    const std::vector<std::string> ids = readThreadIds(engine, true);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], threadText(std::this_thread::get_id()));
    EXPECT_EQ(ids[1], ids[0]) << "ThreadIdResourceRd equals ThreadIdSimulation";
    EXPECT_NE(ids[2], ids[0]);
}

TEST(EngineOstrel, WithoutProxyingAToolsRequestRunsOnItsOwnThread) {
    setenv("QZ_VIZ_DISABLE_DOVI_PROXYING", "1", 1);
    viz::SimulationEngine* engine = engine_test::startEngine();
    const std::vector<std::string> ids = readThreadIds(engine, false);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], threadText(std::this_thread::get_id()));
    EXPECT_EQ(ids[1], ids[2]) << "read on the tool's thread";
}

TEST(EngineOstrel, TheEngineResourcesAreReadOnly) {
    viz::SimulationEngine* engine = engine_test::startEngine();
    ResourceInfo resource;
    ResourceValue value;
    for (const char* name : {"ThreadIdSimulation", "ThreadIdResourceRd"}) {
        resource.name = name;
        EXPECT_EQ(engine->writeEngineResource(resource, value), E_error_writing_read_only_resource) << name;
    }
    resource.name = "Other";
    EXPECT_EQ(engine->readEngineResource(resource, value), E_unknown_resource_id);
    EXPECT_EQ(engine->writeEngineResource(resource, value), E_unknown_resource_id);
}

// The engine of this test process over its own controller and services, which outlive it.
viz::SimulationEngine* startEngineWith(viz::viz_simcontroller& controller, viz::EngineServices& services) {
    engine_test::eventLog();  // made first, so that it outlives the engine, which logs while it ends
    viz::setEngineServices(&services);
    viz::setGlobalReportHandler(controller.get_report_handler());
    return viz::SimulationEngine::create("Tovo4_RD_Halvard", &controller);
}

class RunningController : public engine_test::RecordingController {
public:
    bool is_running() override { return running; }
    bool running = false;
};

TEST(EngineOstrel, ResetNeedsOneSubsystemOrAPartialResetAndAStoppedSimulation) {
    static RunningController controller;
    static engine_test::RecordingServices services;
    viz::SimulationEngine* engine = startEngineWith(controller, services);
    struct Case {
        bool single, partial, running;
        int32_t answer;
    };
    const Case cases[] = {
        {true, false, false, E_ok},
        {true, false, true, E_simulation_running},
        {false, false, false, E_full_reset_not_supported},
        {false, true, false, E_ok},
        {false, true, true, E_simulation_running},
    };
    for (const Case& c : cases) {
        engine_test::eventLog().clear();
        engine->setSingleEvs(c.single);
        controller.running = c.running;
        ResetOptions options;
        options.allowPartialReset = c.partial;
        EXPECT_EQ(engine->simulationReset(options), c.answer) << c.single << c.partial << c.running;
        const bool reset = !engine_test::eventLog().empty() && engine_test::eventLog().front() == "phase 13";
        EXPECT_EQ(reset, c.answer == E_ok);
    }
}

TEST(EngineOstrel, InstantiationParameterValuesMustBeTextOrOneWord) {
    viz::SimulationEngine* engine = engine_test::startEngine();
    struct Case {
        OstrelValue value;
        int32_t answer;
    };
    const Case cases[] = {
        {OstrelValue::string("1"), E_ok},
        {OstrelValue::u64Array({7}), E_ok},
        {OstrelValue::byteArray({1, 0, 0, 0, 0, 0, 0, 0}), E_ok},
        {OstrelValue::u64Array({1, 2}), E_data_size_error},
        {OstrelValue::u64Array({}), E_data_size_error},
        {OstrelValue::numberU64(5), E_type_mismatch},
        {OstrelValue::byteArray({1, 2, 3}), E_type_mismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine->setInstantiationParameterValue({"unknown.parameter", c.value}), c.answer)
            << c.value.getTypeName();
}

class ServerServices : public engine_test::RecordingServices {
public:
    ServerResult startOstrelTcpServer(const std::string&, uint16_t, uint16_t) override {
        ++starts;
        return {0, 7100, {}};
    }
    int starts = 0;
};

// How often the engine of this process started the server while it was made.
int serverStartsOfANewEngine() {
    static engine_test::RecordingController controller;
    static ServerServices services;
    startEngineWith(controller, services);
    return services.starts;
}

TEST(EngineOstrel, TheFirstServerVariableFoundDecides) {
    setenv("OSTREL_START_SERVER", "0", 1);
    setenv("OSTREL_ALLOW_REMOTE_CONNECTION", "1", 1);
    EXPECT_EQ(serverStartsOfANewEngine(), 0);
}

TEST(EngineOstrel, AllowingRemoteConnectionsAloneStartsTheServer) {
    setenv("OSTREL_ALLOW_REMOTE_CONNECTION", "1", 1);
    EXPECT_EQ(serverStartsOfANewEngine(), 1);
}

} // namespace
