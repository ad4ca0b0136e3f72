// Listings of the registered targets and end-of-simulation memory dumps, over fake targets.
#include "framework/viz/EngineOptions.h"
#include "framework/viz/tests/EngineTestSupport.h"

#include <string>
#include <unistd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

int sc_main(int, char**) { return 0; }

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Two memory spaces whose bytes are their address' low byte plus the space id; every read is
// recorded as (space, address, units).
class MemoryTarget : public vuruvi::DoviAllUnsupported {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::string(name) == vuruvi::Dovi::IFNAME() ? this : nullptr;
    }
    vuruvi::DoviReturn_t DoviXfaceGetFeatures(vuruvi::DoviTargetFeatures_t* features) override {
        *features = {};
        features->nrMemSpaces = spaceCount;
        features->nrRegisterGroups = announcedGroups;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviMemGetSpaces(uint32_t, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviMemSpaceInfo_t* spaces) override {
        vuruvi::DoviMemSpaceInfo_t all[2];
        vuruvi::setDoviText(all[0].memSpaceName, "Secure");
        vuruvi::setDoviText(all[0].description, "secure side");
        all[0].memSpaceId = 7;
        all[0].bitsPerMau = 8;
        all[0].maxAddress = 0xFFFF;
        all[0].dwarfMemSpaceId = 0xFFFFFFFF;
        all[0].endianness = 1;
        vuruvi::setDoviText(all[1].memSpaceName, "7");
        all[1].memSpaceId = 0;
        all[1].bitsPerMau = 8;
        all[1].minAddress = 0x100;
        all[1].maxAddress = 0xFFFFFFFF;
        all[1].isVirtualMemory = 1;
        all[1].isCache = 1;
        all[1].dwarfMemSpaceId = 3;
        all[1].invariance = 4;
        *actual = std::min(desired, 2u);
        std::copy(all, all + *actual, spaces);
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviMemRead(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t, void* data,
                                     uint32_t* read, bool) override {
        reads.push_back(std::to_string(start.location.spaceId) + "@" + std::to_string(start.location.addr) + "+" +
                        std::to_string(units));
        for (uint32_t i = 0; i < units; ++i)
            static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(start.location.addr + i + start.location.spaceId);
        *read = units;
        return vuruvi::DOVI_STATUS_OK;
    }
    // Registers: PC (group "Core"), CPSR (group "Core") made of N and Z (group "Flags", pseudo).
    vuruvi::DoviReturn_t DoviRegGetGroups(uint32_t start, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviRegGroup_t* groups) override {
        if (desired == 1 && failSingleReads)
            return vuruvi::DOVI_STATUS_GeneralError;
        vuruvi::DoviRegGroup_t all[2];
        all[0].groupID = 0;
        vuruvi::setDoviText(all[0].name, "Core");
        vuruvi::setDoviText(all[0].description, "core registers");
        all[0].numRegsInGroup = 2;
        all[1].groupID = 1;
        vuruvi::setDoviText(all[1].name, "Flags");
        all[1].numRegsInGroup = 2;
        all[1].groupFlag = true;
        return answer(all, 2, start, desired, actual, groups);
    }
    vuruvi::DoviReturn_t DoviRegGetMap(uint32_t group, uint32_t start, uint32_t desired, uint32_t* actual,
                                       vuruvi::DoviRegInfo_t* registers) override {
        if (desired == 1 && failSingleReads)
            return vuruvi::DOVI_STATUS_GeneralError;
        vuruvi::DoviRegInfo_t all[4];
        const char* const names[] = {"PC", "CPSR", "N", "Z"};
        for (uint32_t i = 0; i < 4; ++i) {
            vuruvi::setDoviText(all[i].name, names[i]);
            all[i].regNumber = i;
            all[i].bitsWide = i < 2 ? 32 : 1;
        }
        vuruvi::setDoviText(all[0].description, "program counter");
        all[1].attribute = vuruvi::DOVI_REG_READ_ONLY;
        all[1].details = {vuruvi::DOVI_REGTYPE_Compound, 2};
        all[2].lsbOffset = 31;
        all[3].lsbOffset = 30;
        all[3].attribute = vuruvi::DOVI_REG_WRITE_ONLY_RESTRICTED;
        if (desired == 1 && start == changedOnSingleRead)
            all[start].bitsWide = 64;
        if (group == 0xFFFFFFFF)
            return answer(all, 4, start, desired, actual, registers);
        return answer(all + 2 * group, 2, start, desired, actual, registers);
    }
    vuruvi::DoviReturn_t DoviRegGetCompound(uint32_t compound, uint32_t start, uint32_t desired, uint32_t* actual,
                                            uint32_t* parts) override {
        const uint32_t all[] = {2, missingPart};
        if (compound != 1)
            return vuruvi::DOVI_STATUS_GeneralError;
        return answer(all, 2, start, desired, actual, parts);
    }
    vuruvi::DoviReturn_t DoviGetInstructionCount(uint64_t* count) override {
        *count = instructions;
        return vuruvi::DOVI_STATUS_OK;
    }
    template <class T>
    vuruvi::DoviReturn_t answer(const T* all, uint32_t size, uint32_t start, uint32_t desired, uint32_t* actual,
                                T* out) {
        const uint32_t given = start < size ? std::min(desired, size - start) : 0;
        std::copy(all + start, all + start + given, out);
        *actual = given + overReport;
        return vuruvi::DOVI_STATUS_OK;
    }
    uint32_t spaceCount = 2;
    std::vector<std::string> reads;
    uint32_t missingPart = 3;
    uint32_t announcedGroups = 2;
    uint32_t overReport = 0;
    bool failSingleReads = false;
    uint32_t changedOnSingleRead = ~0u;
    uint64_t instructions = 1234;
};

// Made before the engine, so that it outlives it.
MemoryTarget& sharedTarget() {
    static MemoryTarget target;
    return target;
}

std::unique_ptr<vuruvi::DoviTargetInfo_t> record(const char* instance, bool software) {
    return std::make_unique<vuruvi::DoviTargetInfo_t>(0, "Cpu", instance, "1.0", "a core", "Core", 0, software, 0, "",
                                                      0, "", false);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class EngineListings : public testing::Test {
protected:
    void SetUp() override {
        engine = engine_test::startEngine();
        // Errors are reported, not thrown, as the simulation's main arranges.
        sc_core::sc_report_handler::set_actions(sc_core::SC_ERROR, sc_core::SC_DISPLAY);
        engine->registerTarget(record("top.cpu", true), &cpu, false);
        engine->registerTarget(record("", false), nullptr, false);
    }
    // Dumps, capturing what the engine reports.
    std::string dump(const viz::SimulationEngine::DumpRequest& request) {
        engine->addDumpRequest(request);
        testing::internal::CaptureStdout();
        engine->dumpMemory();
        return testing::internal::GetCapturedStdout();
    }
    viz::SimulationEngine* engine = nullptr;
    MemoryTarget& cpu = sharedTarget();
    const std::string path = testing::TempDir() + "dump_" + std::to_string(::getpid()) + ".bin";
};

TEST_F(EngineListings, InstancesAreListedInRegistrationOrder) {
    std::ostringstream out;
    engine->listInstances(out);
    const std::string sep = "#" + std::string(94, '-') + "\n";
    EXPECT_EQ(out.str(), "# Instances:\n# Instance id: instance name (SW: y/n, component, type, version) : "
                         "description\n" +
                             sep + "# Instance  0: top.cpu                          (SW: yes,Cpu,Core,1.0) : a core\n" +
                             "# Instance  1: <top level component>            (SW: no,Cpu,Core,1.0) : a core\n" + sep);
}

TEST_F(EngineListings, MemorySpacesShowTheirIdsRangeFlagsAndEndianness) {
    std::ostringstream out;
    engine->listMemorySpaces(out);
    EXPECT_THAT(out.str(), HasSubstr("# Instance top.cpu\n"
                                     "## Memory space 'Secure' (id=7) [0x0..0xFFFF], 8 bit MAU,  , little endian, "
                                     "fixed invariance: secure side\n"
                                     "## Memory space '7' (id=0 DWARF=3) [0x100..0xFFFFFFFF], 8 bit MAU, virtual cache "
                                     ", arch defined endian, 4 byte invariance: \n#---"));
}

TEST_F(EngineListings, AMissingSpaceEndsTheMemoryListingWithAnError) {
    cpu.spaceCount = 3;
    std::ostringstream out;
    testing::internal::CaptureStdout();
    engine->listMemorySpaces(out);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("DoviMemGetSpaces() reported '2' memory spaces while '3' is expected"));
    EXPECT_THAT(out.str(), testing::Not(HasSubstr("# Instance")));
}

TEST_F(EngineListings, RegistersAreListedByGroupWithCompoundPartsUnderTheirCompound) {
    std::ostringstream out;
    engine->listRegisters(out);
    const std::string sep = "#" + std::string(94, '-') + "\n";
    const std::string compound = "## Register CPSR                           (   1id,  32bit, RO,   0lsb, Compound) \n"
                                 "##     Register N                          (   2id,   1bit, RW,  31lsb,   Simple) \n"
                                 "##     Register Z                          (   3id,   1bit, WO,  30lsb,   Simple) \n";
    const std::string pc = "## Register PC                             (   0id,  32bit, RW,   0lsb,   Simple) program "
                           "counter\n";
    // The parts are not listed again at the top level, not even in their own group.
    EXPECT_EQ(out.str(), sep + "# Instance top.cpu (Cpu)\n"
                               "## targetFeatures.nrRegisterGroups=2\n"
                               "## All registers (groupId=DOVI_REG_ALLGROUPS, numRegs=4)\n" +
                             pc + compound +
                             "## Register Group 'Core' (groupID=0, numRegs=2, isPseudo=0, description='core "
                             "registers')\n" +
                             pc + compound +
                             "## Register Group 'Flags' (groupID=1, numRegs=2, isPseudo=1, description='')\n" +
                             "# Instance <top level component> (Cpu)\n" + sep);
}

TEST_F(EngineListings, RegisterListingFaultsAreReportedAndTheListingGoesOn) {
    struct Case {
        const char* what;
        void (*arrange)(MemoryTarget&, viz::SimulationEngine&);
        const char* report;
        const char* stillListed;
    };
    const Case cases[] = {
        {"missing part", [](MemoryTarget& t, viz::SimulationEngine&) { t.missingPart = 9; },
         "Fatal error: Register with id 9 not found (in compound reg)", "## Register Group 'Flags'"},
        {"one group more than announced", [](MemoryTarget& t, viz::SimulationEngine&) { t.announcedGroups = 1; },
         "DoviRegGetGroups() reported '2' register groups while '1' is expected", "## Register Group 'Flags'"},
        // Only what fits the buffer is listed: the announced count plus one.
        {"counts beyond what was asked", [](MemoryTarget& t, viz::SimulationEngine&) { t.overReport = 100; },
         "DoviRegGetMap() reported '104' registers while '4' is expected", "## Register Group 'Flags'"},
        {"single reads fail",
         [](MemoryTarget& t, viz::SimulationEngine& e) {
             t.failSingleReads = true;
             e.setRegisterCheck(true);
         },
         "DoviRegGetMap(groupID=-1, index=3, 1) failed status", "## Register Group 'Flags'"},
        {"group single read fails",
         [](MemoryTarget& t, viz::SimulationEngine& e) {
             t.failSingleReads = true;
             e.setRegisterCheck(true);
         },
         "DoviRegGetGroups(index=1, 1) failed status", "## All registers"},
        {"single read differs",
         [](MemoryTarget& t, viz::SimulationEngine& e) {
             t.changedOnSingleRead = 1;
             e.setRegisterCheck(true);
         },
         "DoviRegGetMap(groupID=-1, index=1, 1) is inconsistent with getting all reg infos at once",
         "## Register Group 'Flags'"},
    };
    for (const Case& c : cases) {
        cpu = MemoryTarget();
        engine->setRegisterCheck(false);
        c.arrange(cpu, *engine);
        std::ostringstream out;
        testing::internal::CaptureStdout();
        engine->listRegisters(out);
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(c.report)) << c.what;
        EXPECT_THAT(out.str(), HasSubstr(c.stillListed)) << c.what;
    }
    cpu = MemoryTarget();
    std::ostringstream out;
    testing::internal::CaptureStdout();
    engine->listRegisters(out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a consistent target, checked, reports nothing";
}

TEST_F(EngineListings, TheRegisterListingIsPrintedAfterTheOtherListingsOnRequest) {
    std::string error;
    ASSERT_TRUE(viz::applyEngineOption(*engine, "check-regs", "", error)) << error;
    ASSERT_TRUE(viz::applyEngineOption(*engine, "list-instances", "", error)) << error;
    cpu.changedOnSingleRead = 0;
    testing::internal::CaptureStdout();
    engine->init();
    const std::string printed = testing::internal::GetCapturedStdout();
    const size_t instances = printed.find("# Instances:");
    const size_t registers = printed.find("## All registers");
    ASSERT_NE(instances, std::string::npos);
    ASSERT_NE(registers, std::string::npos);
    EXPECT_LT(instances, registers);
    EXPECT_THAT(printed, HasSubstr("DoviRegGetMap(groupID=-1, index=0, 1) is inconsistent"))
        << "--check-regs turns the check on";
}

TEST_F(EngineListings, StatisticsRateEverySoftwareTargetAndTotalThemWhenThereAreSeveral) {
    auto statistics = [&](bool enable = true) {
        if (enable)
            engine->enableStatistics(true);
        testing::internal::CaptureStdout();
        engine->printStatistics();
        return testing::internal::GetCapturedStdout();
    };
    const std::string single = statistics();
    EXPECT_THAT(single, testing::ContainsRegex(R"(top\.cpu {33}: +[^ ]+ [MK]IPS \(        1234 Inst\))"));
    EXPECT_THAT(single, testing::Not(HasSubstr("Total")));
    EXPECT_EQ(statistics(false), "") << "printed once";

    engine->registerTarget(record("top.cpu1", true), &cpu, false);
    EXPECT_THAT(statistics(), testing::ContainsRegex(R"(Total {35}: +[^ ]+ [MK]IPS \(        2468 Inst\))"));
}

// The kernel's count replaced by a fixed one.
class HostCountServices : public engine_test::RecordingServices {
public:
    uint64_t hostInstructionCount() override { return count; }
    uint64_t count = 0;
};

TEST_F(EngineListings, HostInstructionsAreShownOnlyWhenTheHostCountedThem) {
    static HostCountServices services;
    viz::setEngineServices(&services);
    engine->registerTarget(record("top.cpu1", true), &cpu, false);  // 2468 instructions in all
    struct Case {
        uint64_t host;
        const char* lines;  // null: none
    };
    const Case cases[] = {
        {0, nullptr},
        {4936, "Host instructions used                  :         4936 Inst\n"
               "Host insts per simulated Vyx inst       :   2.00\n"
               "Memory highwater mark"},
        {123456789012345ull, "Host instructions used                  : 123456789012345 Inst\n"
                             "Host insts per simulated Vyx inst       : 50023010134.66\n"},
    };
    for (const Case& c : cases) {
        services.count = c.host;
        engine->enableStatistics(true);
        testing::internal::CaptureStdout();
        engine->printStatistics();
        const std::string report = testing::internal::GetCapturedStdout();
        if (c.lines)
            EXPECT_THAT(report, HasSubstr(c.lines));
        else
            EXPECT_THAT(report, testing::Not(HasSubstr("Host")));
    }
    viz::setEngineServices(nullptr);
}

TEST_F(EngineListings, AStatisticsLineKeepsALongInstanceNameWhole) {
    const std::string name = "top." + std::string(1000, 'c');
    engine->registerTarget(record(name.c_str(), true), &cpu, false);
    engine->enableStatistics(true);
    testing::internal::CaptureStdout();
    engine->printStatistics();
    const std::string report = testing::internal::GetCapturedStdout();
    const size_t at = report.find(name + ": ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_THAT(report.substr(at, report.find('\n', at) - at), testing::EndsWith("(        1234 Inst)"));
}

TEST_F(EngineListings, ADumpReadsInChunksFromTheOnlyCoreWhenNoInstanceIsNamed) {
    EXPECT_EQ(dump({"", path, "", 0x1000, 10000}), "");
    EXPECT_THAT(cpu.reads, ElementsAre("0@4096+4096", "0@8192+4096", "0@12288+1808"));
    const std::string bytes = fileText(path);
    ASSERT_EQ(bytes.size(), 10000u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 1);
}

TEST_F(EngineListings, ADumpSpaceIsANameOrAnId) {
    // The first space in order whose name or id matches: "Secure" has id 7 and comes first.
    for (const char* space : {"Secure", "0", "7"})
        engine->addDumpRequest({"top.cpu", path, space, 16, 4});
    engine->dumpMemory();
    EXPECT_THAT(cpu.reads, ElementsAre("7@16+4", "0@16+4", "7@16+4"));
}

TEST_F(EngineListings, AFailedDumpIsReportedAndTheNextStillRuns) {
    struct Case {
        viz::SimulationEngine::DumpRequest request;
        const char* warning;
    };
    const Case cases[] = {
        {{"top.gpu", path, "", 0, 4}, "target instance 'top.gpu' not found"},
        {{"top.cpu", path, "Normal", 0, 4}, "memory space 'Normal' is not found"},
    };
    for (const Case& c : cases) {
        engine->addDumpRequest(c.request);
    }
    engine->addDumpRequest({"top.cpu", path, "", 0, 0});
    testing::internal::CaptureStdout();
    engine->dumpMemory();
    const std::string reports = testing::internal::GetCapturedStdout();
    for (const Case& c : cases)
        EXPECT_THAT(reports, HasSubstr(c.warning));
    EXPECT_TRUE(cpu.reads.empty());
    EXPECT_EQ(fileText(path), "") << "a size of 0 leaves an empty file";
}

TEST_F(EngineListings, ADumpWithoutAnInstanceNeedsExactlyOneCore) {
    engine->registerTarget(record("top.cpu1", true), &cpu, false);
    EXPECT_THAT(dump({"", path, "", 0, 4}), HasSubstr("--dump: model has multiple cores"));
    EXPECT_TRUE(cpu.reads.empty());
}

} // namespace
