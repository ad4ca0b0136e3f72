#include "platform/socperiph/KestleSocSor.h"
#include "SocTestSupport.h"

#include "framework/devud/BusSlave.h"

#include <gtest/gtest.h>

#include <cstdio>

int sc_main(int, char**) { return 0; }

namespace {

using namespace soc_test;
using namespace Tovo4_RD_Halvard_NMS;

// Records the world of every access that leaves the override.
struct Downstream {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("down", nullptr, 0, 3)};
    pv::Device device;
    std::vector<bool> nonSecure;
    Downstream() {
        slave->setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
        device.read.bind(this, [](void* self, pv::ReadTransaction tx) {
            static_cast<Downstream*>(self)->nonSecure.push_back(tx.attributes->has(pv::TransactionAttributes::kNonSecure));
            return Tx_Result::OK;
        });
        slave->device.connect(device);
    }
};

struct Sor : Block {
    explicit Sor(const zt::Params& params = {}) : Block(&Kestle_SoC_SOR_ComponentFactoryClass_new, "system_override", params) {
        daylen[0].port.connect(device.made.port("daylen0_devud_s"));
        daylen[1].port.connect(device.made.port("daylen1_devud_s"));
        device.made.port("daylen_devud_m").connect(down.slave->devud_s);
        start();
    }
    // Whether a non-secure access of the path left non-secure.
    bool leavesNonSecure(uint32_t path, uint64_t address) {
        pv::testing::TestMaster::Access a;
        a.attributes.attributes |= pv::TransactionAttributes::kNonSecure;
        uint32_t value = 0;
        EXPECT_EQ(daylen[path].readRaw(address, &value, a), Tx_Result::OK);
        return !down.nonSecure.empty() && down.nonSecure.back();
    }
    Downstream down;
    pv::testing::TestMaster daylen[2];
};

TEST(KestleSocSor, SecDaylenForcesItsPathSecureAlsoOnPagesAlreadyUsed) {
    Sor s;
    EXPECT_TRUE(s.leavesNonSecure(0, 0x1000));
    EXPECT_TRUE(s.leavesNonSecure(1, 0x1000));
    struct Case {
        uint32_t secDaylen;
        bool path0NonSecure;
        bool path1NonSecure;
    } cases[] = {{1, false, true}, {3, false, false}, {0, true, true}, {2, true, false}, {0xFFFFFFFC, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secDaylen);
        EXPECT_EQ(s.write(0x000, c.secDaylen), Tx_Result::OK);
        EXPECT_EQ(s.read(0x000), c.secDaylen);
        // Interleaved, on the page each path used before.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(s.leavesNonSecure(0, 0x1000 + 8 * i), c.path0NonSecure);
            EXPECT_EQ(s.leavesNonSecure(1, 0x1004 + 8 * i), c.path1NonSecure);
        }
    }
    // A reset clears SEC_DAYLEN and the decisions taken under it.
    s.write(0x000, 3);
    EXPECT_FALSE(s.leavesNonSecure(0, 0x1000));
    s.device.engine->port.reset(0);
    EXPECT_EQ(s.read(0x000), 0u);
    EXPECT_TRUE(s.leavesNonSecure(0, 0x1000));
    EXPECT_TRUE(s.leavesNonSecure(1, 0x1000));
    EXPECT_TRUE(s.messages.empty());
}

TEST(KestleSocSor, RegistersMessagesAndOverrideLines) {
    Sor s({{"gpr0", "4660"}, {"gpr1", "4294967301"}, {"diagnostics", "1"}});
    EXPECT_EQ(s.read(0x004), 0x1234u);
    EXPECT_EQ(s.read(0x008), 5u);
    s.write(0x004, 9);
    EXPECT_EQ(s.read(0x004), 9u);
    const uint32_t ids[][2] = {{0xFD0, 0x04}, {0xFE0, 0xAB}, {0xFE4, 0xB0}, {0xFE8, 0x0B}, {0xFEC, 0},
                               {0xFF0, 0x0D}, {0xFF4, 0xF0}, {0xFF8, 0x05}, {0xFFC, 0xB1}};
    for (const auto& id : ids)
        EXPECT_EQ(s.read(id[0]), id[1]) << std::hex << id[0];
    s.messages.clear();
    EXPECT_EQ(s.read(0x00C), 0u);
    s.write(0xFE0, 7);
    EXPECT_EQ(s.texts(zt::kSeverityInfo),
              (std::vector<std::string>{"system_override: read from c\n",
                                        "system_override: read from invalid address 00c: RAZ \n",
                                        "system_override: write of 7 to fe0\n"}));
    EXPECT_EQ(s.texts(zt::kSeverityWarning), std::vector<std::string>{"system_override: write of 7 to fe0 ignored\n"});
    uint64_t value = 0;
    EXPECT_EQ(s.access(true, 0xFE1, 1, value), Tx_Result::OK);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(s.access(false, 0x000, 1, value), Tx_Result::SLVERR);
    testing::internal::CaptureStdout();
    s.write(0x000, 1);
    s.leavesNonSecure(0, 0x3000);
    s.leavesNonSecure(1, 0x3000);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Soc_SOR DAYLEN0 Security Override: bit set --> force to Secure\n"
              "Soc_SOR DAYLEN1 Security Override: bit clear --> do nothing\n");
    EXPECT_EQ(s.device.viewRead("SEC_DAYLEN"), 1u);
}

} // namespace
