// Applications and raw data loaded into a subsystem's instances through their debug interfaces.
#include "EngineTestSupport.h"
#include "SchedulerFixture.h"

#include "framework/component/Component.h"
#include "framework/viz/ExportedVirtualSubsystem.h"

#include <unistd.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

int sc_main(int, char**) { return 0; }

namespace {

using testing::ElementsAre;

// Records its memory writes as "space@address+bytes" and its bypass commands; spaces "Normal"
// (id 0) and "Secure" (id 1).
class LoadTarget : public vuruvi::DoviAllUnsupported {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::string(name) == vuruvi::Dovi::IFNAME() ? this : nullptr;
    }
    vuruvi::DoviReturn_t DoviXfaceGetFeatures(vuruvi::DoviTargetFeatures_t* features) override {
        *features = {};
        features->nrMemSpaces = 2;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviMemGetSpaces(uint32_t, uint32_t desired, uint32_t* actual,
                                          vuruvi::DoviMemSpaceInfo_t* spaces) override {
        *actual = std::min(desired, 2u);
        for (uint32_t i = 0; i < *actual; ++i) {
            spaces[i] = {};
            vuruvi::setDoviText(spaces[i].memSpaceName, i ? "Secure" : "Normal");
            spaces[i].memSpaceId = i;
        }
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviMemWrite(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t, const void*,
                                      uint32_t* written, bool) override {
        engine_test::logEvent("write " + std::to_string(start.location.spaceId) + "@" +
                              std::to_string(start.location.addr) + "+" + std::to_string(units));
        *written = units;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t DoviXfaceBypass(uint32_t, const char* command, uint32_t, char*) override {
        engine_test::logEvent(command);
        return vuruvi::DOVI_STATUS_OK;
    }
};

class Top : public zt::Component {
public:
    Top(const std::string& name, zt::SimulationContext* context, const zt::Params&) : zt::Component(name, context) {
        registerDoviInterface("mem", &memory_);
        controlPort().populateDoviMap.bind<&Top::populateDoviMap>(this);
    }

private:
    LoadTarget memory_;
};

class TopFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& name, zt::SimulationContext* context,
                                   const zt::Params& params) override {
        return new Top(name, context, params);
    }

protected:
    void buildTargetInfos() override {
        addTargetInfo(TargetEntry{}, "");
        addTargetInfo(TargetEntry{}, "mem");
    }
};

class SubsystemLoading : public testing::Test {
protected:
    static bool prepare() {
        engine_test::startEngine();
        return true;
    }
    void SetUp() override {
        evs.instantiate();
        evs.populateDoviMap();
    }
    std::string dataFile(size_t size) {
        const std::string path = testing::TempDir() + "data-" + std::to_string(::getpid()) + "-" + std::to_string(size) + ".bin";
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }
    std::vector<std::string> writes() {
        std::vector<std::string> all;
        for (const std::string& event : engine_test::eventLog())
            if (event.rfind("write ", 0) == 0 || event.rfind("LoadApp:", 0) == 0)
                all.push_back(event);
        return all;
    }

    bool prepared = prepare();
    viz_test::ReportLog log;
    viz::ExportedVirtualSubsystem evs{"top", new TopFactory};
};

TEST_F(SubsystemLoading, RequestsBeforeTheFirstResetWaitAndRunInOrderApplicationsFirst) {
    const std::string data = dataFile(4);
    const std::string image = dataFile(8);
    evs.loadData("mem", data, "0x10");
    evs.loadApplication("mem", image);
    EXPECT_TRUE(writes().empty());
    evs.reset();
    evs.loadPendingApplicationsAndData();
    EXPECT_THAT(writes(), ElementsAre("LoadApp:" + image, "write 0@16+4"));
    evs.loadPendingApplicationsAndData();
    EXPECT_EQ(writes().size(), 2u) << "the pending lists are emptied";
}

TEST_F(SubsystemLoading, DataIsWrittenInChunksOf512Bytes) {
    evs.reset();
    evs.loadData("mem", dataFile(1300), "0x1000");
    evs.loadData("mem", dataFile(0), "0x1000");
    EXPECT_THAT(writes(), ElementsAre("write 0@4096+512", "write 0@4608+512", "write 0@5120+276"));
}

TEST_F(SubsystemLoading, TheAddressNamesItsSpaceByNameOrId) {
    evs.reset();
    const std::string data = dataFile(1);
    for (const char* address : {"0x20", "Secure:0x20", "1:0x20", "Normal:32"})
        evs.loadData("mem", data, address);
    EXPECT_THAT(writes(), ElementsAre("write 0@32+1", "write 1@32+1", "write 1@32+1", "write 0@32+1"));
}

TEST_F(SubsystemLoading, FailuresAreReportedAndWriteNothing) {
    evs.reset();
    struct Case {
        const char* pattern;
        std::string file;
        const char* address;
        const char* warning;
    };
    const Case cases[] = {
        {"gpu", dataFile(1), "0", "target instance not found: 'top.gpu' (data:"},
        {"m?m", dataFile(1), "0", "target instance not found: 'top.m?m' (data:"},
        {"mem", dataFile(1), "Cache:0", "instance 'top.mem': memory space not found: 'Cache'"},
        {"mem", testing::TempDir() + "absent.bin", "0", "absent.bin': cannot open file"},
    };
    for (const Case& c : cases) {
        evs.loadData(c.pattern, c.file, c.address);
        EXPECT_EQ(log.count(c.warning), 1) << c.warning;
    }
    // No software instance to take it: the user is told instead of nothing happening.
    evs.loadApplication("*", "image.elf");
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(log.count("no instance of 'top' runs software to load 'image.elf' into"), 1);
    EXPECT_EQ(log.count("target instance not found"), 3);
}

} // namespace
