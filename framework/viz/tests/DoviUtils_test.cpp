// The engine's small tools for one target's debug interface, against a scripted target.
#include "framework/viz/DoviCallbackObj.h"
#include "framework/viz/DoviUtils.h"
#include "framework/viz/tests/EngineTestSupport.h"
#include "framework/viz/viz_report_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

// The tools trace through the global report handler, which viz_initialize would install.
const bool kReportsInstalled = [] {
    viz::setGlobalReportHandler(viz::viz_get_default_report_handler());
    return true;
}();

// A target whose answers the test sets; it records what it was asked.
class ScriptedTarget : public vuruvi::DoviAllUnsupported {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::strcmp(name, "vuruvi.Dovi2") == 0 ? this : nullptr;
    }
    vuruvi::DoviReturn_t DoviXfaceGetFeatures(vuruvi::DoviTargetFeatures_t* f) override {
        *f = features;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviMemGetSpaces(uint32_t, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviMemSpaceInfo_t* out) override {
        ++spaceQueries;
        *actual = std::min<uint32_t>(desired, static_cast<uint32_t>(spaces.size()));
        std::copy_n(spaces.begin(), *actual, out);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviBptSet(const vuruvi::DoviBptRequest_t* request, uint32_t* id) override {
        breakpoints.push_back(*request);
        *id = 1;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviRegWrite(uint32_t count, const vuruvi::DoviReg_t* regs, uint32_t* written, bool) override {
        writes.assign(regs, regs + count);
        *written = registersWritten;
        return regWriteStatus;
    }
    vuruvi::DoviReturn_t DoviXfaceGetError(uint32_t, uint32_t* length, char* message) override {
        std::strcpy(message, errorText);
        *length = errorLength;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviXfaceRemoveCallback(vuruvi::DoviCallbackObj*) override {
        ++removals;
        return vuruvi::DOVI_STATUS_OK;
    }

    vuruvi::DoviTargetFeatures_t features;
    std::vector<vuruvi::DoviMemSpaceInfo_t> spaces;
    std::vector<vuruvi::DoviBptRequest_t> breakpoints;
    std::vector<vuruvi::DoviReg_t> writes;
    int spaceQueries = 0;
    int removals = 0;
    uint32_t registersWritten = 1;
    vuruvi::DoviReturn_t regWriteStatus = vuruvi::DOVI_STATUS_OK;
    const char* errorText = "";
    uint32_t errorLength = 0;
};

vuruvi::DoviMemSpaceInfo_t space(uint32_t id, bool program) {
    vuruvi::DoviMemSpaceInfo_t info;
    info.memSpaceId = id;
    info.isProgramMemory = program;
    return info;
}

class PlainInterface : public vuruvi::CAInterface {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
};

TEST(DoviUtils, ATargetWithoutDebugInterfaceRefusesEverything) {
    PlainInterface plain;
    viz::DoviUtils utils(&plain);
    EXPECT_FALSE(utils.bptSet(0x1000, false, 0));
    EXPECT_FALSE(utils.setPC(0x1000));
    EXPECT_EQ(utils.getError(), "target has no DOVI");
}

TEST(DoviUtils, ABreakpointGoesIntoTheFirstProgramSpaceWithItsThreadCondition) {
    ScriptedTarget target;
    target.features.handledBreakpoints = 1;
    target.features.nrMemSpaces = 3;
    target.spaces = {space(3, false), space(5, true), space(7, true)};
    viz::DoviUtils utils(&target);
    ASSERT_TRUE(utils.bptSet(0x8000, true, 2));
    ASSERT_EQ(target.breakpoints.size(), 1u);
    const vuruvi::DoviBptRequest_t& request = target.breakpoints[0];
    EXPECT_EQ(request.address.location.spaceId, 5u);
    EXPECT_EQ(request.address.location.addr, 0x8000u);
    EXPECT_EQ(request.enabled, 1u);
    EXPECT_TRUE(request.useFormalCondition);
    EXPECT_EQ(request.formalCondition.conditionOperator, 0x80000000u);
    EXPECT_EQ(request.formalCondition.threadID, 2u);
}

TEST(DoviUtils, ABreakpointNeedsProgramBreakpointsAndAProgramSpace) {
    ScriptedTarget noProgramBreakpoints;
    noProgramBreakpoints.features.handledBreakpoints = 0x6;
    noProgramBreakpoints.features.nrMemSpaces = 1;
    noProgramBreakpoints.spaces = {space(0, true)};
    EXPECT_FALSE(viz::DoviUtils(&noProgramBreakpoints).bptSet(0, false, 0));
    EXPECT_EQ(noProgramBreakpoints.spaceQueries, 0);

    ScriptedTarget noSpaces;
    noSpaces.features.handledBreakpoints = 1;
    EXPECT_FALSE(viz::DoviUtils(&noSpaces).bptSet(0, false, 0));
    EXPECT_TRUE(noSpaces.breakpoints.empty());
}

TEST(DoviUtils, SetPCWritesTheAddressLittleEndianIntoThePCRegister) {
    ScriptedTarget target;
    target.features.nPCRegNum = 15;
    viz::DoviUtils utils(&target);
    ASSERT_TRUE(utils.setPC(0x1122334455667788ull));
    ASSERT_EQ(target.writes.size(), 1u);
    EXPECT_EQ(target.writes[0].regNumber, 15u);
    EXPECT_THAT(std::vector<uint8_t>(target.writes[0].bytes, target.writes[0].bytes + 16),
                testing::ElementsAre(0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0));
}

struct ErrorCase {
    const char* name;
    uint32_t written;
    vuruvi::DoviReturn_t status;
    const char* text;
    uint32_t length;
    const char* expected;
};

class DoviUtilsErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(DoviUtilsErrors, DescribeTheLastFailedCall) {
    ScriptedTarget target;
    target.features.nPCRegNum = 1;
    target.registersWritten = GetParam().written;
    target.regWriteStatus = GetParam().status;
    target.errorText = GetParam().text;
    target.errorLength = GetParam().length;
    viz::DoviUtils utils(&target);
    EXPECT_FALSE(utils.setPC(4));
    EXPECT_EQ(utils.getError(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoviUtilsErrors,
    testing::Values(ErrorCase{"OkButNothingWritten", 0, vuruvi::DOVI_STATUS_OK, "", 0, "unknown error"},
                    ErrorCase{"TargetText", 1, vuruvi::DOVI_STATUS_GeneralError, "bad register!", 9, "bad regi"},
                    ErrorCase{"EmptyText", 1, vuruvi::DOVI_STATUS_GeneralError, "", 1,
                              "target returned error 1"},
                    ErrorCase{"LengthBeyondTheBuffer", 1, vuruvi::DOVI_STATUS_GeneralError, "short", 5000, "short"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DoviRecords, RegisterInfosDifferInWhatTheListingComparesOnly) {
    vuruvi::DoviRegInfo_t a, b;
    std::strcpy(a.name, "R0");
    std::strcpy(b.name, "R0");
    static const char* symbols[] = {"x"};
    b.symbols = symbols;
    std::strcpy(b.fpFormat, "ieee");
    EXPECT_FALSE(viz::regInfoDiffers(a, b));
    b.dwarfIndex = 3;
    EXPECT_TRUE(viz::regInfoDiffers(a, b));

    vuruvi::DoviRegGroup_t g, h;
    EXPECT_FALSE(viz::regGroupDiffers(g, h));
    std::strcpy(h.description, "core");
    EXPECT_TRUE(viz::regGroupDiffers(g, h));
}

TEST(DoviCallbackObj, PrintsTextAsSentAndAnswersToItsNames) {
    ScriptedTarget target;
    viz::DoviCallbackObj callback(nullptr, &target, "top.cpu");
    testing::internal::CaptureStdout();
    callback.doString("abc");
    callback.doString(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc");
    EXPECT_EQ(callback.ObtainInterface("vuruvi.DoviCallbackObj2", 0, nullptr), &callback);
    EXPECT_NE(callback.ObtainInterface("vuruvi.CAInterfaceRegistry", 0, nullptr), nullptr);
}

// Only a target the engine still knows is asked to drop the callback.
TEST(DoviCallbackObj, LeavesOnlyATargetTheEngineStillKnows) {
    viz::SimulationEngine* engine = engine_test::startEngine();
    engine->registerTarget(std::make_unique<vuruvi::DoviTargetInfo_t>(0, "Cpu", "top.cpu", "", "", "", 0, true, 0, "",
                                                                      0, "", false),
                           nullptr, false);
    ScriptedTarget known, gone;
    { viz::DoviCallbackObj callback(engine, &known, "top.cpu"); }
    { viz::DoviCallbackObj callback(engine, &gone, "top.removed"); }
    EXPECT_EQ(known.removals, 1);
    EXPECT_EQ(gone.removals, 0);
}

} // namespace
