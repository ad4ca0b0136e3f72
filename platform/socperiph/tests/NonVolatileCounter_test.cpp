#include "platform/socperiph/NonVolatileCounter.h"
#include "SocTestSupport.h"

#include "framework/component/CheckpointInterface.h"
#include "framework/component/tests/CheckpointTestSupport.h"
#include "framework/component/EngineCheckpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

int sc_main(int, char**) { return 0; }

namespace {

using namespace soc_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kVl = 0x000, kNonVl = 0x004;

TEST(NonVolatileCounter, WritesRaiseACounterToItsBoundAndNeverLowerIt) {
    struct Case {
        const char* name;
        const char* version;
        uint32_t offset;
        const char* start; // rst_vl_fw_cnt or rst_non_vl_fw_cnt
        std::vector<std::pair<uint32_t, uint32_t>> writes; // value written, value read after
    } cases[] = {
        {"r0 ignores writes", "r0", kVl, "0", {{5, 0}}},
        {"r1 raises", "r1", kVl, "3", {{2, 3}, {7, 7}, {33, 32}, {10, 32}}},
        {"r1 second counter", "r1", kNonVl, "223", {{224, 224}, {1000, 224}, {0, 224}}},
        {"a start above the bound stays", "r1", kVl, "100", {{20, 100}, {50, 100}, {0xFFFFFFFF, 100}}},
        {"a start above the second bound stays", "r1", kNonVl, "255", {{230, 255}, {224, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block b(&NonVolatileCounter_ComponentFactoryClass_new, "nvCounter",
                {{"version", c.version}, {c.offset == kVl ? "rst_vl_fw_cnt" : "rst_non_vl_fw_cnt", c.start}});
        b.start();
        EXPECT_EQ(b.read(c.offset), uint32_t(std::stoul(c.start)));
        for (const auto& [value, after] : c.writes) {
            EXPECT_EQ(b.write(c.offset, value), Tx_Result::OK);
            EXPECT_EQ(b.read(c.offset), after) << "after writing " << value;
        }
        // A reset leaves the counters where they are.
        b.device.engine->port.reset(0);
        EXPECT_EQ(b.read(c.offset), c.writes.back().second);
        EXPECT_EQ(b.texts(zt::kSeverityWarning).size(), std::string(c.version) == "r0" ? c.writes.size() : 0u);
    }
}

TEST(NonVolatileCounter, VersionWarningsAndRegisterMap) {
    for (const char* version : {"R1", "r2", ""}) {
        Block b(&NonVolatileCounter_ComponentFactoryClass_new, "nvCounter", {{"version", version}});
        b.start();
        EXPECT_EQ(b.texts(zt::kSeverityWarning),
                  std::vector<std::string>{"nvCounter: parameter 'version' has not been initialised to a valid "
                                           "argument. Valid version arguments include r0 and r1. Version " +
                                           std::string(version) + " supplied. Will default to r0.\n"});
        b.write(kVl, 5);
        EXPECT_EQ(b.read(kVl), 0u) << "r0 behaviour";
        EXPECT_EQ(b.texts(zt::kSeverityWarning).back(), "nvCounter: write of 0x5 to 0x0 ignored\n");
    }
    Block b(&NonVolatileCounter_ComponentFactoryClass_new, "nvCounter", {{"version", "r1"}});
    b.start();
    EXPECT_EQ(b.write(0x008, 9), Tx_Result::OK);
    EXPECT_TRUE(b.messages.empty()) << "an unknown offset is ignored silently with r1";
    EXPECT_EQ(b.read(0xFE0), 0xA9u);
    EXPECT_EQ(b.read(0xFD0), 0x04u);
    EXPECT_EQ(b.read(0x010), 0u);
    EXPECT_EQ(b.texts(zt::kSeverityInfo),
              std::vector<std::string>{"nvCounter: read from invalid address 0x010: RAZ \n"});
}

// The secure gate applies to bus accesses, debug accesses of the bus included; the debugger's
// register view always reaches the counters.
TEST(NonVolatileCounter, SecureInstancesRefuseNonSecureAccesses) {
    struct Case {
        const char* secure;
        bool nonSecure;
        bool isRead;
        Tx_Result expected;
    } cases[] = {
        {"true", true, true, Tx_Result::SLVERR},  {"true", true, false, Tx_Result::SLVERR},
        {"true", false, true, Tx_Result::OK},     {"true", false, false, Tx_Result::OK},
        {"false", true, true, Tx_Result::OK},     {"false", true, false, Tx_Result::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("secure=") + c.secure + (c.nonSecure ? " NS" : " S") + (c.isRead ? " read" : " write"));
        Block b(&NonVolatileCounter_ComponentFactoryClass_new, "nvCounter",
                {{"version", "r1"}, {"secure", c.secure}, {"rst_vl_fw_cnt", "4"}});
        b.start();
        uint64_t value = 9;
        EXPECT_EQ(b.access(c.isRead, kVl, 4, value, c.nonSecure), c.expected);
        if (c.isRead && c.expected == Tx_Result::OK) {
            EXPECT_EQ(value, 4u);
        }
        EXPECT_EQ(b.device.viewRead("VL_FW_CNT"), c.isRead || c.expected != Tx_Result::OK ? 4u : 9u);
        EXPECT_TRUE(b.messages.empty());
    }
    Block b(&NonVolatileCounter_ComponentFactoryClass_new, "nvCounter", {{"version", "r1"}});
    b.start();
    uint64_t value = 0;
    EXPECT_EQ(b.access(true, 0x001, 1, value), Tx_Result::OK);
    EXPECT_EQ(b.access(true, 0x001, 2, value), Tx_Result::SLVERR);
    value = 3;
    EXPECT_EQ(b.access(false, kVl, 1, value), Tx_Result::SLVERR);
    b.device.viewWrite("VL_FW_CNT", 6);
    EXPECT_EQ(b.read(kVl), 6u);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A checkpoint of an r1 counter restored into an r0 run with other start values: the stored
// values and the right to advance win.
TEST(NonVolatileCounter, CheckpointRoundTripWinsOverTheNewRunsParameters) {
    cptest::TempDir dir;
    {
        Block saved(&NonVolatileCounter_ComponentFactoryClass_new, "nvCounter", {{"version", "r1"}});
        saved.start();
        saved.write(kVl, 12);
        saved.write(kNonVl, 200);
        auto* checkpoint = static_cast<cp::CheckpointInterface*>(
            saved.device.dovi->ObtainInterface("CheckpointInterface0", 0, nullptr));
        ASSERT_NE(checkpoint, nullptr);
        viz::VIZStreamInterface streams(dir.path(), "nv");
        ASSERT_TRUE(checkpoint->save(&streams));
    }
    std::string record = readFile(dir.path() + "/nv-root");
    record.erase(std::remove_if(record.begin(), record.end(), ::isspace), record.end());
    for (const char* member : {"\"support_increment\":true", "\"vl_fw_cnt\":12", "\"non_vl_fw_cnt\":200"})
        EXPECT_NE(record.find(member), std::string::npos) << member << " in " << record;
    EXPECT_NE(record.find("\"registers\":{"), std::string::npos) << record;
    Block restored(&NonVolatileCounter_ComponentFactoryClass_new, "nvCounter",
                   {{"version", "r0"}, {"rst_vl_fw_cnt", "1"}, {"rst_non_vl_fw_cnt", "2"}});
    restored.start();
    auto* checkpoint = static_cast<cp::CheckpointInterface*>(
        restored.device.dovi->ObtainInterface("CheckpointInterface0", 0, nullptr));
    ASSERT_NE(checkpoint, nullptr);
    viz::VIZStreamInterface streams(dir.path(), "nv");
    ASSERT_TRUE(checkpoint->restore(&streams));
    EXPECT_EQ(restored.read(kVl), 12u);
    EXPECT_EQ(restored.read(kNonVl), 200u);
    restored.write(kVl, 20);
    EXPECT_EQ(restored.read(kVl), 20u) << "the stored right to advance wins over version r0";
}

} // namespace
