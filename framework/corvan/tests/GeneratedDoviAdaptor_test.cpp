#include "framework/corvan/GeneratedDoviAdaptor.h"
#include "framework/debug/ProductVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kNoPC = 0xFFFFFFFFu;
const char* const P = zt::kProductVersion;

struct Identity {
    const char* name;
    const char* version;
    uint32_t etfr;
    uint32_t pc = kNoPC;
};

// Written out independently of the adaptor's own table.
const std::vector<Identity> kIdentities = {
    {"Merrow_DebugUnit", "unreleased", 0}, {"ClockGate", "unreleased", 0}, {"ClockSelector", "unreleased", 0},
    {"DummyAPB", "unreleased", 0}, {"FrequencyProbe", "unreleased", 0}, {"Zirid1_PLLControl", "unreleased", 0},
    {"Zirid3_MemoryElement_Memvar", "unreleased", 0}, {"Rided4_MCP", "unreleased", 0},
    {"Rided4_SCP", "unreleased", 0}, {"Zirid_AddrTran", "unreleased", 0}, {"Tovo2_PowerStateGate", "unreleased", 0},
    {"Tovo2_Privileged_to_Secure_Mapper", "unreleased", 0}, {"Tovo2_Timer", "unreleased", 0},
    {"Tovo3_Board", "unreleased", 0}, {"LabellerForDX630", "unreleased", 0},
    {"MemoryMappedGenericTimer", "unreleased", 0}, {"OrGate", "unreleased", 0},
    {"DEVudExclusiveSquasher", "unreleased", 0}, {"DEVudSecureSquasher", "unreleased", 0},
    {"RAMDevice", "unreleased", 0}, {"RD_Halvard_CSS", "unreleased", 0}, {"Pellix_MemoryElement", "unreleased", 0},
    {"ScalableClockControl", "unreleased", 0}, {"Temperature", "unreleased", 0},
    {"VisEventRecorder", "unreleased", 0}, {"Direzuzevezaz_sdl2", "unreleased", 0},
    {"WideOrGate_12x4", "unreleased", 0}, {"WideOrGate", "unreleased", 0},
    {"Merrow_MCP_SCC", "unreleased", 1}, {"DisplayMemory", "unreleased", 1}, {"Kestle_SoC_SOR", "unreleased", 1},
    {"Kestle_sysregs", "unreleased", 1}, {"Tovo4_SecurityControlUnit", "unreleased", 1},
    {"Tovo4_System_Time_Synchronization_Control", "unreleased", 1}, {"MMC", "unreleased", 1},
    {"NonVolatileCounter", "unreleased", 1}, {"PIK_Debug", "unreleased", 1}, {"DX640_SMC", "unreleased", 1},
    {"PowerPolicyUnit", "unreleased", 1}, {"Pellix_SCP_SCC", "unreleased", 1},
    {"Rided4_PIK_SCP", "unreleased", 17}, {"PIK_MCP_Merrow", "unreleased", 17},
    {"Tovo4_SystemIdUnit", "unreleased", 65}, {"PIK_System_Pellix", "unreleased", 2049},
    {"ClockTimerThread64", P, 0}, {"ClockTimerThread", P, 0}, {"CounterModule", P, 0}, {"DX630x4", P, 0},
    {"IntelStrataFlashJ3", P, 0}, {"Labeller", P, 0}, {"Kaltor_BASE", P, 0}, {"MSIRewriter", P, 0},
    {"MemoryMappedGenericWatchdog", P, 0}, {"PS2Keyboard", P, 0}, {"PS2Mouse", P, 0}, {"SMMUv3_FOR_PCIE", P, 0},
    {"SchedulerThreadEvent", P, 0}, {"SchedulerThread", P, 0}, {"SwitchedClockControl", P, 0},
    {"VLSwitch", P, 0}, {"TestbedGPIOConnector", P, 0},
    {"DX140_Uart", P, 1}, {"DX220_RTC", P, 1}, {"DX310_KMI", P, 1}, {"DX520_MCI", P, 1}, {"DX750_Daylen", P, 1},
    {"RandomNumberGenerator", P, 1}, {"RootKeyStorage", P, 1}, {"DX860_Timer", P, 1}, {"DX870_Watchdog", P, 1},
    {"DX880_SysCtrl", P, 1}, {"Rided4_CSS_Fabrin", P, 41}, {"DX410_GPIO", P, 1021}, {"Merrow_SoC_SCC", P, 4097},
    {"ZeveDoriduviVORIRUZ", "1.0", 0}, {"Hulmo_Watchdog", "1.0", 1}, {"Tovo4_PIK_Cluster", "1.0", 1},
    {"DX630_DMAC", "1.0", 1, 4}, {"Tovo4_SoC", "1.0", 9}, {"Tovo4_RD_Halvard", "", 0},
};

// "number name" of every entry a list query gives: reset levels or execution modes.
template <class Record>
std::vector<std::string> listed(vuruvi::Dovi& dovi,
                                vuruvi::DoviReturn_t (vuruvi::Dovi::*query)(uint32_t, uint32_t, uint32_t*, Record*)) {
    Record records[16];
    uint32_t count = 0;
    EXPECT_EQ((dovi.*query)(0, 16, &count, records), vuruvi::DOVI_STATUS_OK);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(std::to_string(records[i].number) + " " + records[i].name);
    return names;
}

std::vector<std::string> resetLevelNames(vuruvi::Dovi& dovi) {
    return listed(dovi, &vuruvi::Dovi::DoviExecGetResetLevels);
}
std::vector<std::string> modeNames(vuruvi::Dovi& dovi) { return listed(dovi, &vuruvi::Dovi::DoviExecGetModes); }

std::string features(vuruvi::Dovi& dovi, uint32_t maxResponse, const char* command = "GetFeatures:") {
    std::vector<char> response(maxResponse + 4, 'x');
    vuruvi::DoviReturn_t status = dovi.DoviXfaceBypass(uint32_t(std::strlen(command)), command, maxResponse,
                                                       response.data());
    if (status != vuruvi::DOVI_STATUS_OK)
        return "status " + std::to_string(status);
    return std::string(response.data(), maxResponse);
}

TEST(GeneratedDoviAdaptor, EveryRowHasItsIdentityAndKeepsTheBaseExecutionModel) {
    ASSERT_EQ(zt::generatedAdaptorRows().size(), kIdentities.size());
    zt::DoviBase plain("", nullptr);
    const std::vector<std::string> baseLevels = resetLevelNames(plain);
    const std::vector<std::string> baseModes = modeNames(plain);
    ASSERT_FALSE(baseLevels.empty());

    std::set<std::string> seen;
    for (const Identity& expected : kIdentities) {
        SCOPED_TRACE(expected.name);
        EXPECT_TRUE(seen.insert(expected.name).second);
        const zt::GeneratedAdaptorRow* row = zt::findGeneratedAdaptorRow(expected.name);
        ASSERT_NE(row, nullptr);
        zt::GeneratedDoviAdaptor adaptor(*row, nullptr, nullptr);

        vuruvi::DoviTargetFeatures_t target;
        ASSERT_EQ(adaptor.DoviXfaceGetFeatures(&target), vuruvi::DOVI_STATUS_OK);
        EXPECT_STREQ(target.targetName, expected.name);
        EXPECT_STREQ(target.targetVersion, expected.version);
        EXPECT_EQ(target.nPCRegNum, expected.pc);
        EXPECT_TRUE(target.nExtendedTargetFeaturesRegNumValid);
        EXPECT_EQ(target.nExtendedTargetFeaturesRegNum, expected.etfr);
        EXPECT_FALSE(target.fProfilingAvailable);
        EXPECT_EQ(resetLevelNames(adaptor), baseLevels);
        EXPECT_EQ(modeNames(adaptor), baseModes);
        EXPECT_EQ(features(adaptor, 16), std::string("::ZUDERUVUV:\0\0\0\0", 16));
        EXPECT_EQ(adaptor.instanceName(), "");
    }
    EXPECT_EQ(zt::findGeneratedAdaptorRow("NoSuchComponent"), nullptr);
}

TEST(GeneratedDoviAdaptor, FeaturesBypassMatchesByPrefixAndCutsToTheBuffer) {
    zt::GeneratedDoviAdaptor adaptor(*zt::findGeneratedAdaptorRow("DX140_Uart"), nullptr, nullptr);
    struct Case {
        uint32_t maxResponse;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{{5, std::string("::ZU\0", 5)},
                                           {12, std::string("::ZUDERUVUV\0", 12)},
                                           {13, std::string("::ZUDERUVUV:\0", 13)}}) {
        SCOPED_TRACE(c.maxResponse);
        EXPECT_EQ(features(adaptor, c.maxResponse), c.expected);
    }
    EXPECT_EQ(features(adaptor, 13, "GetFeatures and more"), std::string("::ZUDERUVUV:\0", 13));

    char response[32] = {};
    // The keyword alone is not a match: the base answers it.
    zt::DoviBase plain("", nullptr);
    EXPECT_EQ(adaptor.DoviXfaceBypass(11, "GetFeatures", sizeof(response), response),
              plain.DoviXfaceBypass(11, "GetFeatures", sizeof(response), response));
    EXPECT_STREQ(response, "");
    EXPECT_EQ(adaptor.DoviXfaceBypass(12, "GetFeatures:", 0, response), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(adaptor.DoviXfaceBypass(12, "GetFeatures:", 8, nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(adaptor.DoviXfaceBypass(0, "GetFeatures:", 8, response), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_EQ(adaptor.DoviXfaceBypass(12, nullptr, 8, response), vuruvi::DOVI_STATUS_IllegalArgument);
}

struct Space {
    std::string name;
    std::string description;
    uint32_t id;
    uint64_t maxAddress;
    uint64_t blockEnd;
    std::vector<uint32_t> multiples;
};

std::vector<Space> spaces(vuruvi::Dovi& dovi) {
    vuruvi::DoviMemSpaceInfo_t infos[4];
    uint32_t count = 0;
    EXPECT_EQ(dovi.DoviMemGetSpaces(0, 4, &count, infos), vuruvi::DOVI_STATUS_OK);
    std::vector<Space> result;
    for (uint32_t i = 0; i < count; ++i) {
        const vuruvi::DoviMemSpaceInfo_t& info = infos[i];
        EXPECT_EQ(info.bitsPerMau, 8u);
        EXPECT_EQ(info.endianness, 1u);
        EXPECT_EQ(info.isProgramMemory, 0u);
        EXPECT_EQ(info.nrMemBlocks, 1u);
        vuruvi::DoviMemBlockInfo_t block;
        uint32_t blocks = 0;
        EXPECT_EQ(dovi.DoviMemGetBlocks(i, 0, 1, &blocks, &block), vuruvi::DOVI_STATUS_OK);
        EXPECT_STREQ(block.name, info.memSpaceName);
        EXPECT_STREQ(block.description, info.memSpaceName);
        EXPECT_EQ(block.parentID, 0xFFFF);
        EXPECT_EQ(block.startAddr, 0u);
        std::vector<uint32_t> multiples;
        for (uint32_t m : block.supportedMultiplesOfMAU)
            if (m)
                multiples.push_back(m);
        result.push_back({info.memSpaceName, info.description, info.memSpaceId, info.maxAddress, block.endAddr,
                          multiples});
    }
    return result;
}

TEST(GeneratedDoviAdaptor, MemoryLikeTypesDeclareTheirSpaces) {
    const char ram[] = "RAM content (little-endian for access size > 1 byte)";
    const std::vector<uint32_t> wide = {1, 2, 4, 8, 16};
    const std::vector<uint32_t> narrow = {1, 2, 4, 8};
    struct Case {
        const char* type;
        std::vector<Space> expected;
    };
    // Spaces are reported by position: the flash's space id 1 shows as 0, with its block.
    const std::vector<Case> cases = {
        {"IntelStrataFlashJ3", {{"ram_contents", ram, 0, 0xFFFFFFFF, 0xFFFFFFFF, wide}}},
        {"RAMDevice", {{"ram_contents", ram, 0, 0xFFF, 0xFFF, wide}}},
        {"DX630_DMAC",
         {{"s_mem", "Secure view of memory", 0, 0xFFFFFFFF, 0xFFFFFFFF, narrow},
          {"ns_mem", "Non-secure view of memory", 1, 0xFFFFFFFF, 0xFFFFFFFF, narrow}}},
        {"DX140_Uart", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        zt::GeneratedDoviAdaptor adaptor(*zt::findGeneratedAdaptorRow(c.type), nullptr, nullptr, {}, 0x1000);
        std::vector<Space> found = spaces(adaptor);
        ASSERT_EQ(found.size(), c.expected.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].name, c.expected[i].name);
            EXPECT_EQ(found[i].description, c.expected[i].description);
            EXPECT_EQ(found[i].id, c.expected[i].id);
            EXPECT_EQ(found[i].maxAddress, c.expected[i].maxAddress);
            EXPECT_EQ(found[i].blockEnd, c.expected[i].blockEnd);
            EXPECT_EQ(found[i].multiples, c.expected[i].multiples);
        }
    }
}

// Both DMA spaces reach the one pair of component behaviours, told apart by the space id.
TEST(GeneratedDoviAdaptor, MemoryAccessesReachTheComponentsBehaviours) {
    struct Recorder {
        std::vector<std::string> calls;
        static int32_t access(Recorder* self, const char* kind, uint32_t space, uint64_t offset, uint64_t* values) {
            self->calls.push_back(std::string(kind) + " " + std::to_string(space) + "@" + std::to_string(offset));
            values[0] = 0x5A;
            return vuruvi::DOVI_STATUS_OK;
        }
    } recorder;
    zt::DebugMemoryBehaviours behaviours{
        &recorder,
        [](void* self, uint32_t space, uint32_t, uint64_t offset, uint32_t, uint64_t* values, bool,
           const zt::DoviMemoryAccess&) {
            return Recorder::access(static_cast<Recorder*>(self), "read", space, offset, values);
        },
        [](void* self, uint32_t space, uint32_t, uint64_t offset, uint32_t, uint64_t* values, bool,
           const zt::DoviMemoryAccess&) {
            return Recorder::access(static_cast<Recorder*>(self), "write", space, offset, values);
        }};
    zt::GeneratedDoviAdaptor adaptor(*zt::findGeneratedAdaptorRow("DX630_DMAC"), nullptr, nullptr, behaviours);
    uint8_t byte = 0;
    uint32_t done = 0;
    vuruvi::DoviAddrComplete_t address{};
    address.location.spaceId = 1;
    address.location.addr = 0x40;
    ASSERT_EQ(adaptor.DoviMemRead(address, 1, 1, &byte, &done, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(byte, 0x5A);
    address.location.spaceId = 0;
    ASSERT_EQ(adaptor.DoviMemWrite(address, 1, 1, &byte, &done, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"read 1@64", "write 0@64"}));
}

} // namespace
