#include "framework/component/JSONSerialization.h"
#include "framework/devud/tests/EventRows.h"
#include "framework/devud/tests/TestMaster.h"
#include "framework/trace/ComponentTrace.h"
#include "framework/registers/tests/ExampleDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using pv::Tx_Result;
using pv::testing::TestMaster;

struct IrqLine {
    zt::Signal port;
    std::vector<zt::Signal::State> seen;
    IrqLine() {
        port.setValue.bind(this, [](void* self, zt::Signal::State s) { static_cast<IrqLine*>(self)->seen.push_back(s); });
    }
};

// The example device behind a test master, its interrupt line watched, as software sees it.
struct ExampleFixture : ::testing::Test {
    example::ExampleIntc device{"board.intc", 2};
    TestMaster master;
    IrqLine line;

    void SetUp() override {
        ASSERT_TRUE(master.port.connect(device.busPort()));
        ASSERT_TRUE(device.irq.connect(line.port));
        device.reset();
    }
    void TearDown() override { master.port.disconnectPeer(device.busPort()); }

    uint32_t read32(uint64_t address, Tx_Result* result = nullptr) { return master.read<uint32_t>(address, result); }

    std::vector<vuruvi::DoviRegInfo_t> view() {
        zt::DoviBase& dovi = device.dovi();
        uint32_t groups = 0;
        vuruvi::DoviRegGroup_t list[8];
        EXPECT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviRegGetGroups(0, 8, &groups, list));
        std::vector<vuruvi::DoviRegInfo_t> all;
        for (uint32_t g = 0; g < groups; ++g) {
            std::vector<vuruvi::DoviRegInfo_t> infos(list[g].numRegsInGroup);
            uint32_t got = 0;
            EXPECT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviRegGetMap(g, 0, uint32_t(infos.size()), &got, infos.data()));
            all.insert(all.end(), infos.begin(), infos.begin() + got);
        }
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.regNumber < b.regNumber; });
        return all;
    }
    vuruvi::DoviReturn_t debugWrite(uint32_t number, uint64_t value) {
        vuruvi::DoviReg_t entry;
        entry.regNumber = number;
        std::memcpy(entry.bytes, &value, sizeof(value));
        uint32_t written = 0;
        return device.dovi().DoviRegWrite(1, &entry, &written, true);
    }
    uint64_t debugRead(uint32_t number) {
        vuruvi::DoviReg_t entry;
        entry.regNumber = number;
        uint32_t read = 0;
        EXPECT_EQ(vuruvi::DOVI_STATUS_OK, device.dovi().DoviRegRead(1, &entry, &read, true));
        uint64_t value = 0;
        std::memcpy(&value, entry.bytes, sizeof(value));
        return value;
    }
};

TEST_F(ExampleFixture, SoftwareReadsResetValuesIdentificationBytesAndLanes) {
    Tx_Result r;
    EXPECT_EQ(0x5A5A5A5Au, read32(0x020));
    EXPECT_EQ(0x18u, read32(0xFE4));
    EXPECT_EQ(0xB1u, read32(0xFFC));
    EXPECT_EQ(0x5Au, master.read<uint8_t>(0x023));
    EXPECT_EQ(0u, master.read<uint8_t>(0xFE5)) << "an identification byte is the low lane of its word";
    master.read<uint64_t>(0x000, &r);
    EXPECT_EQ(Tx_Result::SLVERR, r);
    EXPECT_EQ(Tx_Result::SLVERR, master.write<uint16_t>(0x020, 1));
    read32(0x028, &r);
    EXPECT_EQ(Tx_Result::OK, r) << "a scratch register beyond the parameter reads as nothing";
    EXPECT_EQ(0u, read32(0x028));
    device.ticks = 1234;
    EXPECT_EQ(1234u, read32(0x010));
}

TEST_F(ExampleFixture, AnInterruptIsEnabledBySetClearedByWriteOneAndMaskedByClear) {
    device.raise(3);
    EXPECT_TRUE(line.seen.empty()) << "not enabled yet";
    EXPECT_EQ(Tx_Result::OK, master.write<uint32_t>(0x008, 0x08));
    ASSERT_EQ(1u, line.seen.size());
    EXPECT_EQ(zt::Signal::Set, line.seen[0]);
    EXPECT_EQ(0x08u, read32(0x004));
    EXPECT_EQ(0x08u, read32(0x008));
    EXPECT_EQ(0u, read32(0x00C)) << "the clear half reads zero";
    master.write<uint32_t>(0x004, 0x08);
    ASSERT_EQ(2u, line.seen.size());
    EXPECT_EQ(zt::Signal::Clear, line.seen[1]);
    EXPECT_EQ(0u, read32(0x004));
    device.raise(3);
    master.write<uint32_t>(0x00C, 0x08);
    ASSERT_EQ(4u, line.seen.size());
    EXPECT_EQ(zt::Signal::Clear, line.seen[3]) << "disabling drops the line";
    EXPECT_EQ(0x08u, read32(0x004)) << "the status stays";
}

TEST_F(ExampleFixture, TheDebuggerSeesTheRowsAndWritesThroughTheSamePath) {
    const std::vector<vuruvi::DoviRegInfo_t> infos = view();
    std::vector<std::string> names;
    for (const auto& info : infos)
        names.push_back(info.name);
    const std::vector<std::string> expected = {
        "Control",     "IntStatus",   "IntEnableSet", "IntEnableClr", "Value",     "Scratch0",
        "Scratch1",    "Spare",       "PeriphID[0]",  "PeriphID[1]",  "PeriphID[2]", "PeriphID[3]",
        "CellID[0]",   "CellID[1]",   "CellID[2]",    "CellID[3]",    "ETFR"};
    EXPECT_EQ(expected, names);
    EXPECT_EQ(vuruvi::DOVI_REG_READ_ONLY, infos[4].attribute);
    EXPECT_EQ(vuruvi::DOVI_REG_READ_WRITE, infos[0].attribute);
    vuruvi::DoviTargetFeatures_t features;
    ASSERT_EQ(vuruvi::DOVI_STATUS_OK, device.dovi().DoviXfaceGetFeatures(&features));
    EXPECT_TRUE(features.nExtendedTargetFeaturesRegNumValid);
    EXPECT_EQ(16u, features.nExtendedTargetFeaturesRegNum) << "ETFR's number in the view, not its id";
    EXPECT_EQ(vuruvi::DOVI_REGTYPE_STRING, infos[16].display);

    uint32_t groups = 0;
    vuruvi::DoviRegGroup_t list[8];
    device.dovi().DoviRegGetGroups(0, 8, &groups, list);
    ASSERT_EQ(3u, groups);
    EXPECT_STREQ("Default", list[0].name);
    EXPECT_STREQ("ID", list[1].name);
    EXPECT_STREQ("ExtendedTargetFeatureRegisterGroup", list[2].name);

    EXPECT_EQ(0x90u, debugRead(8));
    device.raise(1);
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, debugWrite(2, 0x02)) << "IntEnableSet";
    ASSERT_EQ(1u, line.seen.size()) << "a debugger write has the bus effect";
    pv::testing::EventRows refused;
    auto* source = static_cast<zt::EventSourceBase*>(
        device.dovi().componentTrace().findTraceSource("RegisterAccessRefused"));
    ASSERT_NE(nullptr, source);
    source->addConsumer(&refused);
    EXPECT_EQ(vuruvi::DOVI_STATUS_PermissionDenied, debugWrite(4, 7)) << "Value is read-only";
    EXPECT_EQ(vuruvi::DOVI_STATUS_PermissionDenied, debugWrite(7, 7)) << "Spare is reserved";
    // The base refuses the read-only register by its attribute; the register path traces the
    // reserved one, once: a whole-register debugger write reads nothing first.
    ASSERT_EQ(1u, refused.rows.size()) << "the refusal keeps its trace";
    EXPECT_EQ("0", refused.field(0, "KIND"));
    EXPECT_EQ("5370617265", refused.field(0, "REGISTER")) << "Spare";
    EXPECT_EQ("1", refused.field(0, "DEBUG"));
    EXPECT_EQ("0", refused.field(0, "READ"));
    master.write<uint32_t>(0x030, 9);
    ASSERT_EQ(2u, refused.rows.size());
    EXPECT_EQ("0", refused.field(1, "DEBUG"));
    EXPECT_EQ("9", refused.field(1, "VALUE"));
    source->removeConsumer(&refused);
    EXPECT_EQ(0x5A5A5A5Au, debugRead(5));
}

TEST_F(ExampleFixture, ACheckpointSavesAndRestoresTheRegisterValues) {
    master.write<uint32_t>(0x000, 0x3);
    master.write<uint32_t>(0x024, 0x1234);
    master.write<uint32_t>(0x008, 0x81);
    cp::JSONSerialization<0> save(nullptr);
    device.serialize(&save);
    const zt::JSONValue document = save.document();

    device.reset();
    EXPECT_EQ(0u, read32(0x000));
    EXPECT_EQ(0x5A5A5A5Au, read32(0x024));
    cp::JSONSerialization<1> restore(nullptr, document);
    device.serialize(&restore);
    EXPECT_EQ(0x3u, read32(0x000));
    EXPECT_EQ(0x1234u, read32(0x024));
    EXPECT_EQ(0x81u, read32(0x008));
    cp::JSONSerialization<2> verify(nullptr, document);
    device.serialize(&verify);
    EXPECT_TRUE(verify.isConsistent());
}

} // namespace
