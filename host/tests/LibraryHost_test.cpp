// The platform library driven through its exports, as a host drives it.
#include "framework/viz/tests/ExitingChild.h"
#include "host/tests/HostFixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using host_test::LibraryHost;
using host_test::ModeRecorder;
using testing::ElementsAre;
using testing::HasSubstr;

TEST_F(LibraryHost, HandshakeNamesTheTopAndOffersOneFactoryWithItsParameters) {
    EXPECT_STREQ(library.topComponentName(), "Tovo4_RD_Halvard");
    EXPECT_STREQ(factory->GetName(), "Tovo4_RD_Halvard");

    struct FactoryCase {
        uint32_t start, desired;
        vuruvi::DoviReturn_t status;
        uint32_t actual;
    };
    for (const FactoryCase& c : {FactoryCase{1, 1, vuruvi::DOVI_STATUS_IllegalArgument, 99},
                                 FactoryCase{0, 0, vuruvi::DOVI_STATUS_IllegalArgument, 99},
                                 FactoryCase{0, 5, vuruvi::DOVI_STATUS_OK, 1}}) {
        vuruvi::DoviSimulationFactory* found[5] = {};
        uint32_t actual = 99;
        EXPECT_EQ(broker->GetSimulationFactories(c.start, c.desired, found, &actual), c.status) << c.start << c.desired;
        EXPECT_EQ(actual, c.actual);
    }

    ASSERT_FALSE(infos.empty());
    for (uint32_t i = 0; i < infos.size(); ++i)
        EXPECT_EQ(infos[i].id, i);
    auto fill = std::find_if(infos.begin(), infos.end(),
                             [](const auto& info) { return std::string(info.name) == "memory.fill"; });
    ASSERT_NE(fill, infos.end());
    EXPECT_EQ(fill->dataType, uint32_t(vuruvi::DOVI_PARAM_INT));
    EXPECT_EQ(fill->minValue, 0);
    EXPECT_EQ(fill->maxValue, 255);

    // Past the end is no error; a missing array is, and says nothing was copied.
    vuruvi::DoviParameterInfo_t one;
    uint32_t actual = 99;
    EXPECT_EQ(factory->GetParameterInfos(static_cast<uint32_t>(infos.size()), 1, &one, &actual), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(actual, 0u);
    actual = 99;
    EXPECT_EQ(factory->GetParameterInfos(0, 1, nullptr, &actual), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(actual, 0u);
}

TEST_F(LibraryHost, InstantiateSetsGoodValuesIgnoresUnknownIdsAndReportsRefusedOnes) {
    std::vector<vuruvi::DoviParameterValue_t> values{
        {parameterId("memory.fill"), vuruvi::DOVI_PARAM_INT, 7, ""},
        {0xABCDu, vuruvi::DOVI_PARAM_INT, 1, ""},
        {parameterId("memory.fill"), vuruvi::DOVI_PARAM_STRING, 0, "not a number"},
        {parameterId("memory.fill"), vuruvi::DOVI_PARAM_INT, 300, ""},
    };
    values.emplace_back();
    values.back().parameterID = 0xFFFFFFFFu;
    testing::internal::CaptureStdout();
    vuruvi::DoviSimulation* simulation = factory->Instantiate(values.data(), &errors, &events, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(simulation, nullptr);

    EXPECT_THAT(printed, HasSubstr("'memory.fill': parameter not set"));
    // The text and the out-of-range number are refused; the id that names nothing is not.
    ASSERT_EQ(errors.errors.size(), 2u);
    for (const host_test::RecordedError& error : errors.errors) {
        EXPECT_EQ(error.severity, uint32_t(vuruvi::DOVIFACT_SEVERITY_WARNING));
        EXPECT_EQ(error.code, 11);
        EXPECT_EQ(error.parameterId, parameterId("memory.fill"));
        EXPECT_EQ(error.message, "parameter error");
    }

    // The good value took effect: unwritten memory reads as the fill byte.
    vuruvi::Dovi* memory = host::findTarget(*simulation, "memory");
    ASSERT_NE(memory, nullptr);
    std::vector<uint8_t> bytes(4);
    ASSERT_EQ(host_test::readBytes(*memory, 0x40, bytes), vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(bytes, ElementsAre(7, 7, 7, 7));
    // A second Instantiate returns the same simulation at once.
    EXPECT_EQ(instantiate(), simulation);
}

TEST_F(LibraryHost, RunStopContinueAndResetAnswerByStateAndReportModeChanges) {
    vuruvi::DoviSimulation* simulation = instantiate();
    ASSERT_NE(simulation, nullptr);
    vuruvi::Dovi* memory = host::findTarget(*simulation, "memory");
    ASSERT_NE(memory, nullptr);
    ModeRecorder modes;
    char enable[vuruvi::DOVI_CB_Count] = {};
    enable[vuruvi::DOVI_CB_ModeChange] = 1;
    ASSERT_EQ(memory->DoviXfaceAddCallback(&modes, enable), vuruvi::DOVI_STATUS_OK);

    uint32_t mode = 99;
    ASSERT_EQ(memory->DoviExecGetMode(&mode), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(mode, uint32_t(vuruvi::DOVI_EXECMODE_Stop));
    auto waitForMode = [&](uint32_t wanted) { return host_test::waitForMode(*memory, wanted); };
    EXPECT_EQ(memory->DoviExecReset(0), vuruvi::DOVI_STATUS_OK);

    ASSERT_EQ(memory->DoviExecContinue(), vuruvi::DOVI_STATUS_OK);
    ASSERT_TRUE(waitForMode(vuruvi::DOVI_EXECMODE_Run));
    EXPECT_EQ(memory->DoviExecContinue(), vuruvi::DOVI_STATUS_TargetBusy);
    EXPECT_EQ(memory->DoviExecReset(0), vuruvi::DOVI_STATUS_TargetBusy);

    ASSERT_EQ(memory->DoviExecStop(), vuruvi::DOVI_STATUS_OK);
    ASSERT_TRUE(waitForMode(vuruvi::DOVI_EXECMODE_Stop));
    EXPECT_EQ(memory->DoviExecReset(0), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(memory->DoviExecReset(1), vuruvi::DOVI_STATUS_ArgNotSupported);

    ASSERT_EQ(memory->DoviExecContinue(), vuruvi::DOVI_STATUS_OK);
    ASSERT_TRUE(waitForMode(vuruvi::DOVI_EXECMODE_Run));
    ASSERT_EQ(memory->DoviExecStop(), vuruvi::DOVI_STATUS_OK);
    ASSERT_TRUE(waitForMode(vuruvi::DOVI_EXECMODE_Stop));
    std::vector<uint32_t> seen = modes.seen();
    seen.erase(std::remove(seen.begin(), seen.end(), uint32_t(vuruvi::DOVI_EXECMODE_RunUnconditionally)), seen.end());
    EXPECT_THAT(seen, ElementsAre(vuruvi::DOVI_EXECMODE_Run, vuruvi::DOVI_EXECMODE_Stop, vuruvi::DOVI_EXECMODE_Run,
                                  vuruvi::DOVI_EXECMODE_Stop));
    EXPECT_EQ(memory->DoviXfaceRemoveCallback(&modes), vuruvi::DOVI_STATUS_OK);
}

TEST_F(LibraryHost, MemoryIsWrittenAndReadFromAHostThreadWhileStoppedAndWhileRunning) {
    vuruvi::DoviSimulation* simulation = instantiate();
    ASSERT_NE(simulation, nullptr);
    vuruvi::Dovi* memory = host::findTarget(*simulation, "memory");
    ASSERT_NE(memory, nullptr);

    auto roundTrip = [&](uint64_t address, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> back(bytes.size());
        vuruvi::DoviReturn_t wrote = vuruvi::DOVI_STATUS_GeneralError, read = vuruvi::DOVI_STATUS_GeneralError;
        std::thread hostThread([&] {
            wrote = host_test::writeBytes(*memory, address, bytes);
            read = host_test::readBytes(*memory, address, back);
        });
        hostThread.join();
        EXPECT_EQ(wrote, vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(read, vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(back, bytes);
    };
    roundTrip(0x100, {1, 2, 3, 4});
    ASSERT_EQ(memory->DoviExecContinue(), vuruvi::DOVI_STATUS_OK);
    ASSERT_TRUE(host_test::waitForMode(*memory, vuruvi::DOVI_EXECMODE_Run));
    roundTrip(0x200, {5, 6, 7, 8, 9});
    roundTrip(0xFFFC, {0xAA, 0xBB, 0xCC, 0xDD});
    ASSERT_EQ(memory->DoviExecStop(), vuruvi::DOVI_STATUS_OK);
    std::vector<uint8_t> first(4);
    ASSERT_EQ(host_test::readBytes(*memory, 0x100, first), vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(first, ElementsAre(1, 2, 3, 4));
}

// A broker of a freshly loaded library, in a child process; the child ends with status 3
// when there is none.
vuruvi::DoviBroker* childBroker() {
    static host::Library library(TOVO_TEST_LIBRARY);
    vuruvi::DoviBroker* broker = library.createBroker();
    if (!broker)
        std::exit(3);
    return broker;
}

class CountingEvents : public host::HostInterface<vuruvi::DoviSimulationCallback> {
public:
    void simMessage(const char*) override {}
    void simShutdown() override { ++shutdowns; }
    void simKilled() override {}
    std::atomic<int> shutdowns{0};
};

// The engine's own time limit ends the run; the host hears it once and releases the simulation.
TEST_F(LibraryHost, AnEngineTimeLimitEndsTheRunAndTellsTheHostOnce) {
    std::string error;
    ASSERT_TRUE(library.applyEngineOption("timelimit", "0.2", error)) << error;
    CountingEvents ending;
    std::vector<vuruvi::DoviParameterValue_t> values;
    ASSERT_TRUE(host::buildParameterValues(infos, {}, values, error));
    vuruvi::DoviSimulation* simulation = factory->Instantiate(values.data(), &errors, &ending, nullptr);
    ASSERT_NE(simulation, nullptr);
    vuruvi::Dovi* memory = host::findTarget(*simulation, "memory");
    ASSERT_NE(memory, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_EQ(memory->DoviExecContinue(), vuruvi::DOVI_STATUS_OK);
    for (int i = 0; i < 1000 && ending.shutdowns == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(ending.shutdowns, 1);
    broker->Release();
    broker = nullptr;
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Run time has been exceeded."));
    EXPECT_EQ(ending.shutdowns, 1);
}

// Once the platform's parameters have been read the plug-ins are loaded; a plug-in named later
// could not take effect and is refused, saying why.
TEST_F(LibraryHost, APlugInNamedAfterThePlugInsWereLoadedIsRefused) {
    std::string error;
    EXPECT_FALSE(library.applyEngineOption("plugin", TEST_TRACE_PLUGIN, error));
    EXPECT_THAT(error, HasSubstr("the plug-ins are loaded already"));
}

// The whole life in one child process: load, instantiate, run, release, then the normal exit
// with the library's static objects torn down.
TEST(LibraryHostExit, ReleaseReturnsAndTheProcessExitsCleanly) {
    EXPECT_EXIT(
        {
            vuruvi::DoviBroker* broker = childBroker();
            vuruvi::DoviParameterValue_t end;
            end.parameterID = 0xFFFFFFFFu;
            vuruvi::DoviSimulation* simulation = host::firstFactory(*broker)->Instantiate(&end, nullptr, nullptr, nullptr);
            vuruvi::Dovi* memory = simulation ? host::findTarget(*simulation, "memory") : nullptr;
            if (!memory || memory->DoviExecContinue() != vuruvi::DOVI_STATUS_OK)
                std::exit(4);
            broker->Release();
            childExitsEarly();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LibraryHostExit, ABrokerReleasedWithoutInstantiatingEndsCleanly) {
    EXPECT_EXIT(
        {
            childBroker()->Release();
            childExitsEarly();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
