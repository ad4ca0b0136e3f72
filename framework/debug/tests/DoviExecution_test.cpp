#include "framework/debug/tests/DoviFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

class DoviExecutionTest : public testing::Test {
protected:
    DoviExecutionTest() {
        dovi.execPort().connect(engine.port);
        dovi.DoviXfaceAddCallback(&debugger, dovitest::RecordingDebugger::allEnabled());
        dovi.AddMemorySpace("bus", "", 0, 8, 0xFFFF, true);
        dovi.addMemoryBlock(0, "rom", "", 0xFFFF, 0, 0x1000, 1, vuruvi::DOVI_MEM_ReadOnly, {1});
    }

    uint32_t breakpointCount() {
        vuruvi::DoviBptDescription_t list[4];
        uint32_t count = 0;
        dovi.DoviBptGetList(0, 4, &count, list);
        return count;
    }

    dovitest::StandInEngine engine;
    zt::DoviBase dovi{"top.cpu", nullptr};
    dovitest::RecordingDebugger debugger;
};

TEST_F(DoviExecutionTest, RequestsReachTheEngineWithTheDebugRules) {
    EXPECT_EQ(dovi.DoviExecSetMode(vuruvi::DOVI_EXECMODE_Bpt), vuruvi::DOVI_STATUS_ArgNotSupported);
    EXPECT_EQ(dovi.DoviExecSetMode(vuruvi::DOVI_EXECMODE_Run), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(dovi.DoviExecSetMode(vuruvi::DOVI_EXECMODE_Stop), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(dovi.DoviExecReset(1), vuruvi::DOVI_STATUS_ArgNotSupported) << "one level: Hard reset";
    EXPECT_EQ(dovi.DoviExecReset(0), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(dovi.DoviExecSingleStep(5, true, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(dovi.DoviExecSingleStep(3, false, false), vuruvi::DOVI_STATUS_ArgNotSupported);
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, true), vuruvi::DOVI_STATUS_ArgNotSupported);
    engine.mode = vuruvi::DOVI_EXECMODE_Run;
    EXPECT_EQ(dovi.DoviExecContinue(), vuruvi::DOVI_STATUS_TargetBusy);
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_TargetBusy);
    uint32_t mode = 0;
    ASSERT_EQ(dovi.DoviExecGetMode(&mode), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(mode, vuruvi::DOVI_EXECMODE_Run);
    EXPECT_THAT(engine.calls, ElementsAre("run", "stop", "reset 0", "stepCycle 5"));
    engine.status = vuruvi::DOVI_STATUS_TargetNotResponding;
    EXPECT_EQ(dovi.DoviExecStop(), vuruvi::DOVI_STATUS_TargetNotResponding) << "the engine's status, unchanged";
}

// Without an engine behind the port nothing happened, so nothing reports OK.
TEST(DoviExecution, UnboundRequestsAreNotSupported) {
    zt::DoviBase dovi("top.cpu", nullptr);
    EXPECT_EQ(dovi.DoviExecContinue(), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(dovi.DoviExecStop(), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(dovi.DoviExecReset(0), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(dovi.DoviExecSingleStep(1, true, false), vuruvi::DOVI_STATUS_CmdNotSupported);
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_CmdNotSupported);
    uint32_t mode = 0;
    EXPECT_EQ(dovi.DoviExecGetMode(&mode), vuruvi::DOVI_STATUS_CmdNotSupported);
    vuruvi::DoviTargetInfo_t info;
    EXPECT_EQ(dovi.DoviGetTargetInfo(&info), vuruvi::DOVI_STATUS_CmdNotSupported);
}

TEST_F(DoviExecutionTest, AStepEndsWhenTheSimulationStopsOrItsBreakpointHits) {
    ASSERT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_OK);
    vuruvi::DoviBptDescription_t step;
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviBptGetList(0, 1, &count, &step), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(step.bptInfo.type, vuruvi::DOVI_BPT_INST_STEP);
    EXPECT_EQ(step.bptInfo.temporary, 1u);
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_TargetBusy);

    dovi.signalBreakpointHit(step.bptNumber);
    EXPECT_EQ(breakpointCount(), 0u);
    EXPECT_TRUE(debugger.log.empty()) << "the step breakpoint's hit is not a debugger's breakpoint";

    ASSERT_EQ(dovi.DoviExecSingleStep(0, false, false), vuruvi::DOVI_STATUS_OK) << "a second step after the first";
    dovi.signalStopped();
    EXPECT_EQ(breakpointCount(), 0u);
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_OK) << "and a third after a stop";

    engine.status = vuruvi::DOVI_STATUS_GeneralError;
    dovi.signalStopped();
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(breakpointCount(), 0u) << "a failed start removes its breakpoint";
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_GeneralError) << "and is not busy";
}

TEST_F(DoviExecutionTest, AStepByInstructionCountEndsAtTheStop) {
    zt::DoviProtocol component;
    component.GetInstructionCount.bind(nullptr, [](void*, uint64_t* count) {
        *count = 100;
        return vuruvi::DOVI_STATUS_OK;
    });
    component.connect(dovi.doviPort());
    ASSERT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(breakpointCount(), 0u);
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_TargetBusy);
    dovi.signalStopped();
    EXPECT_EQ(dovi.DoviExecSingleStep(1, false, false), vuruvi::DOVI_STATUS_OK);
    uint64_t instructions = 0;
    EXPECT_EQ(dovi.DoviGetInstructionCount(&instructions), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(instructions, 100u);
}

TEST_F(DoviExecutionTest, EngineNotificationsReachEveryDebugger) {
    dovitest::RecordingDebugger quiet;
    char onlyStrings[16] = {};
    onlyStrings[vuruvi::DOVI_CB_String] = 1;
    ASSERT_EQ(dovi.DoviXfaceAddCallback(&quiet, dovitest::RecordingDebugger::allEnabled()), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(dovi.DoviXfaceAddCallback(&quiet, onlyStrings), vuruvi::DOVI_STATUS_OK) << "re-registering updates";

    zt::DoviExecutionControlProtocolCorvan& enginePort = engine.port;
    enginePort.callbackModeChangeRun();
    enginePort.callbackReset(0);
    enginePort.callbackMessage("hello");
    enginePort.callbackKillInterface();
    dovi.signalBreakpointHit(3);
    EXPECT_THAT(debugger.log, ElementsAre("modeChange 1 0", "modeChange 5 0", "doString hello", "killInterface",
                                          "modeChange 2 3"));
    EXPECT_THAT(quiet.log, ElementsAre("doString hello"));

    ASSERT_EQ(dovi.DoviXfaceRemoveCallback(&quiet), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(dovi.DoviXfaceRemoveCallback(&quiet), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(dovi.DoviXfaceRemoveCallback(nullptr), vuruvi::DOVI_STATUS_ArgNotSupported);
}

TEST_F(DoviExecutionTest, ApplicationOutputFallsBackToText) {
    vuruvi::DoviCallbackObj& fanOut = dovi.callbacks();
    char noOutput[16] = {};
    noOutput[vuruvi::DOVI_CB_String] = 1;
    dovi.DoviXfaceAddCallback(&debugger, noOutput);
    uint32_t actual = 0;
    fanOut.appliOutput(0, 3, &actual, "abc");
    EXPECT_TRUE(debugger.log.empty()) << "stream 0 is neither output nor error";
    fanOut.appliOutput(2, 3, &actual, "abcdef");
    EXPECT_THAT(debugger.log, ElementsAre("doString abc"));
    EXPECT_EQ(actual, 3u);
    EXPECT_EQ(fanOut.appliOpen("f", "r"), 0xFFFFFFFFu) << "no entry answers opens";
}

TEST_F(DoviExecutionTest, RefreshesOnlyWhileStoppedAndNeverReentrant) {
    struct Reentrant : dovitest::RecordingDebugger {
        zt::DoviBase* dovi = nullptr;
        void refresh(uint32_t reason) override {
            RecordingDebugger::refresh(reason);
            dovi->refreshIfStopped(reason + 1);
        }
    } reentrant;
    reentrant.dovi = &dovi;
    dovi.DoviXfaceRemoveCallback(&debugger);
    dovi.DoviXfaceAddCallback(&reentrant, dovitest::RecordingDebugger::allEnabled());
    zt::DoviProtocol component;
    component.connect(dovi.doviPort());
    component.doviRefresh(16);
    engine.mode = vuruvi::DOVI_EXECMODE_Run;
    component.doviRefresh(32);
    EXPECT_THAT(reentrant.log, ElementsAre("refresh 16"));
}

TEST_F(DoviExecutionTest, BypassCommands) {
    zt::DoviProtocol component;
    component.GetProperty.bind(nullptr, [](void*, const std::string& name, std::string& value) {
        value = name == "size" ? "12345" : "";
        return vuruvi::DOVI_STATUS_OK;
    });
    std::vector<std::string> loaded;
    component.LoadApplicationFile.bind(&loaded, [](void* list, const std::string& file) {
        static_cast<std::vector<std::string>*>(list)->push_back(file);
    });
    component.connect(dovi.doviPort());
    engine.properties["answer"] = "42";
    zt::DoviRegisterDescription withDwarf;
    withDwarf.name = "X16";
    withDwarf.id = 16;
    withDwarf.dwarfIndex = 0x01020304;
    dovi.AddRegister(withDwarf);

    struct Case {
        const char* command;
        uint32_t maxResponse;
        vuruvi::DoviReturn_t expected;
        std::string response;
        uint32_t length = 0;  // 0: the text with its terminator, as hosts send it
    } cases[] = {
        {"GetProperty:size", 6, vuruvi::DOVI_STATUS_OK, "12345"},
        {"GetProperty:size", 5, vuruvi::DOVI_STATUS_BufferSize, "1234"},
        {"getSystemProperty:answer", 8, vuruvi::DOVI_STATUS_OK, "42"},
        {"GetDWARFIndexForRegNumber:0x10", 5, vuruvi::DOVI_STATUS_OK, std::string("\x04\x03\x02\x01\0", 5)},
        {"GetDWARFIndexForRegNumber:020", 5, vuruvi::DOVI_STATUS_OK, std::string("\x04\x03\x02\x01\0", 5)},
        {"GetDWARFIndexForRegNumber:17", 5, vuruvi::DOVI_STATUS_ArgNotSupported, ""},
        {"GetDWARFIndexForRegNumber:16", 4, vuruvi::DOVI_STATUS_BufferSize, ""},
        {"GetProfiledRegs", 8, vuruvi::DOVI_STATUS_OK, std::string(4, '\0')},
        {"GetProfiledRegs", 7, vuruvi::DOVI_STATUS_BufferSize, ""},
        {"LoadApp:", 8, vuruvi::DOVI_STATUS_UnknownCommand, "", 8},
        {"LoadApp:image.axf", 8, vuruvi::DOVI_STATUS_OK, ""},
        {"Nonsense", 8, vuruvi::DOVI_STATUS_UnknownCommand, ""},
    };
    for (const Case& c : cases) {
        char response[64] = {};
        uint32_t length = c.length ? c.length : static_cast<uint32_t>(std::strlen(c.command)) + 1;
        EXPECT_EQ(dovi.DoviXfaceBypass(length, c.command, c.maxResponse, response), c.expected) << c.command;
        if (!c.response.empty()) {
            EXPECT_EQ(std::string(response, c.response.size()), c.response) << c.command;
        }
    }
    EXPECT_THAT(loaded, ElementsAre("image.axf"));
    EXPECT_EQ(dovi.DoviXfaceBypass(0, "GetProperty:size", 8, nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
}

// A host's command buffer holds exactly its stated length; nothing past it is read.
TEST_F(DoviExecutionTest, BypassCommandsNeedNoTerminator) {
    zt::DoviProtocol component;
    std::vector<std::string> loaded;
    component.LoadApplicationFile.bind(&loaded, [](void* list, const std::string& file) {
        static_cast<std::vector<std::string>*>(list)->push_back(file);
    });
    component.connect(dovi.doviPort());
    const std::string load = "LoadApp:a.axf";
    std::vector<char> exact(load.begin(), load.end());
    ASSERT_EQ(dovi.DoviXfaceBypass(static_cast<uint32_t>(exact.size()), exact.data(), 0, nullptr),
              vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(loaded, ElementsAre("a.axf"));
    std::vector<char> cut(load.begin(), load.end());
    ASSERT_EQ(dovi.DoviXfaceBypass(10, cut.data(), 0, nullptr), vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(loaded, ElementsAre("a.axf", "a.")) << "the command ends at its stated length";
}

TEST_F(DoviExecutionTest, ApplicationsLoadOnTheSimulationThreadWhenProxied) {
    zt::DoviProtocol component;
    std::thread::id where;
    component.LoadApplicationFile.bind(&where, [](void* w, const std::string&) {
        *static_cast<std::thread::id*>(w) = std::this_thread::get_id();
    });
    component.GetApplicationsAndCommandLineParams.bind(nullptr, [](void*, std::map<std::string, std::string>& apps) {
        apps = {{"a.axf", "-x"}, {"b.axf", "-y"}, {"c.axf", ""}};
    });
    component.connect(dovi.doviPort());
    engine.proxying = true;
    engine.startSimThread();
    ASSERT_EQ(dovi.DoviExecLoadApplication("a.axf", true, false, nullptr), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(where, engine.simThread.get_id());
    EXPECT_EQ(dovi.DoviExecLoadApplication("a.axf", false, false, nullptr), vuruvi::DOVI_STATUS_ArgNotSupported);

    char name[16], parameters[16];
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviExecGetLoadedApplications(1, 2, &count, name, sizeof(name), parameters, sizeof(parameters)),
              vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(name, "b.axf");
    EXPECT_STREQ(parameters, "-y");
}

TEST_F(DoviExecutionTest, ModesAndResetLevelsAreListedByIndex) {
    vuruvi::DoviExecMode_t modes[8];
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviExecGetModes(4, 8, &count, modes), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(modes[1].number, 5u);
    EXPECT_STREQ(modes[1].name, "ResetDone");
    vuruvi::DoviResetLevel_t levels[2];
    ASSERT_EQ(dovi.DoviExecGetResetLevels(0, 2, &count, levels), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(levels[0].name, "Hard reset");
}

TEST(DoviBypass, PrefixesMatchOnlyWithinTheGivenLength) {
    const char* argument = nullptr;
    EXPECT_TRUE(zt::DoviBase::matchBypassCommand(9, "LoadApp:x", "LoadApp:", &argument));
    EXPECT_STREQ(argument, "x");
    EXPECT_FALSE(zt::DoviBase::matchBypassCommand(8, "LoadApp:", "LoadApp:", &argument));
    EXPECT_TRUE(zt::DoviBase::matchBypassCommand(16, "GetProfiledRegs", "GetProfiledRegs", nullptr));
    EXPECT_FALSE(zt::DoviBase::matchBypassCommand(0, "GetProfiledRegs", "GetProfiledRegs", nullptr));
    EXPECT_FALSE(zt::DoviBase::matchBypassCommand(9, nullptr, "LoadApp:", &argument));
}

} // namespace
