#include "framework/devud/SlaveMemoryCheckpoint.h"

#include "framework/component/EngineCheckpoint.h"
#include "framework/component/tests/CheckpointTestSupport.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using pv::testing::TestMaster;

// A memory slave in memory mode behind a test master, with its checkpoint object.
struct Memory {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("top.ram", nullptr, 0, 3)};
    TestMaster master;
    DEVudSlaveMemoryCP checkpoint{nullptr, &slave->control};

    Memory() {
        master.port.connect(slave->devud_s);
        slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        // A boundary inside page 0x5000 gives it blocks of their own storage.
        slave->control.setAccess(0x5800, 0x5C00, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        slave->control.setAccess(0x5400, 0x5800, pv::ACCESSTYPE_READ, pv::ACCESSMODE_IGNORE);
    }
};

// Saves a slave with one written word into the directory.
void saveOneWord(const cptest::TempDir& dir) {
    Memory saved;
    saved.master.write<uint64_t>(0x1000, 1);
    viz::VIZStreamInterface streams(dir.path(), "ram");
    ASSERT_TRUE(saved.checkpoint.save(&streams));
}

TEST(SlaveMemoryCheckpoint, AWrittenSlaveRestoresIntoAFreshOne) {
    cptest::TempDir dir;
    {
        Memory saved;
        saved.master.write<uint64_t>(0x1000, 0x1111222233334444);
        saved.master.write<uint64_t>(0x2FF8, 0x5555666677778888);
        saved.master.write<uint32_t>(0x5000, 0xAAAABBBB);
        saved.master.write<uint32_t>(0x5C04, 0xCCCCDDDD);
        saved.master.write<uint64_t>(uint64_t(6) << 30, 0x0102030405060708);
        viz::VIZStreamInterface streams(dir.path(), "ram");
        ASSERT_TRUE(saved.checkpoint.save(&streams));
    }
    Memory restored;
    viz::VIZStreamInterface streams(dir.path(), "ram");
    ASSERT_TRUE(restored.checkpoint.restore(&streams));
    EXPECT_EQ(0x1111222233334444u, restored.master.read<uint64_t>(0x1000));
    EXPECT_EQ(0x5555666677778888u, restored.master.read<uint64_t>(0x2FF8));
    EXPECT_EQ(0xAAAABBBBu, restored.master.read<uint32_t>(0x5000));
    EXPECT_EQ(0xCCCCDDDDu, restored.master.read<uint32_t>(0x5C04));
    EXPECT_EQ(0x0102030405060708u, restored.master.read<uint64_t>(uint64_t(6) << 30));
    EXPECT_EQ(0u, restored.master.read<uint64_t>(0x9000)) << "untouched memory stays on the pattern";
}

TEST(SlaveMemoryCheckpoint, AnEmptySlaveSavesNoRegionsAndNoBytes) {
    cptest::TempDir dir;
    Memory empty;
    viz::VIZStreamInterface streams(dir.path(), "ram");
    ASSERT_TRUE(empty.checkpoint.save(&streams));
    Memory restored;
    EXPECT_TRUE(restored.checkpoint.restore(&streams));
    for (const std::string& name : dir.names()) {
        if (name.find("data") != std::string::npos) {
            EXPECT_EQ("", dir.read(name));
        }
    }
}

TEST(SlaveMemoryCheckpoint, RegionsFromTheFileAreCheckedBeforeUse) {
    cptest::TempDir dir;
    saveOneWord(dir);
    std::string root;
    for (const std::string& name : dir.names())
        if (name.find("root") != std::string::npos)
            root = name;
    ASSERT_FALSE(root.empty());
    dir.editJSON(root, [](zt::JSONValue& document) {
        zt::JSONValue& region = document.at("regions").at(0);
        region["base"] = zt::JSONValue(static_cast<unsigned long long>(0xFFFFFFFFFFFFF000ULL));
        region["size"] = zt::JSONValue(static_cast<unsigned long long>(0x2000));
    });
    Memory restored;
    viz::VIZStreamInterface streams(dir.path(), "ram");
    cp::MessageCollector messages;
    EXPECT_FALSE(restored.checkpoint.restore(&streams)) << "a wrapping region was accepted";
    EXPECT_EQ("Error: Invalid region in checkpoint: base 0xfffffffffffff000 size 0x2000", messages.text(""));
    const uint32_t handle = restored.slave->control.getRegionIterHandle();
    pv::DEVudSlaveRegionInfo info;
    EXPECT_FALSE(restored.slave->control.getNextRegionInfo(handle, &info)) << "nothing was written";
}

TEST(SlaveMemoryCheckpoint, AShortDataStreamIsAnError) {
    cptest::TempDir dir;
    saveOneWord(dir);
    for (const std::string& name : dir.names())
        if (name.find("data") != std::string::npos)
            dir.write(name, "short");
    Memory restored;
    viz::VIZStreamInterface streams(dir.path(), "ram");
    // A reader's error fails the restore with its reason; it does not leave restore().
    cp::MessageCollector messages;
    EXPECT_FALSE(restored.checkpoint.restore(&streams));
    EXPECT_EQ("Error: Couldn't read from data stream", messages.text(""));
}

// The last block of the address space ends one past the top, which wraps to 0.
TEST(SlaveMemoryCheckpoint, ARegionAtTheTopOfTheAddressSpaceSavesAndRestores) {
    const uint64_t top = ~uint64_t(0) - 7;
    cptest::TempDir dir;
    {
        Memory saved;
        saved.master.write<uint64_t>(top, 0x0102030405060708);
        saved.master.write<uint64_t>(0x1000, 0x1112131415161718);
        viz::VIZStreamInterface streams(dir.path(), "ram");
        ASSERT_TRUE(saved.checkpoint.save(&streams));
    }
    {
        Memory restored;
        viz::VIZStreamInterface streams(dir.path(), "ram");
        ASSERT_TRUE(restored.checkpoint.restore(&streams));
        EXPECT_EQ(0x0102030405060708u, restored.master.read<uint64_t>(top));
        EXPECT_EQ(0x1112131415161718u, restored.master.read<uint64_t>(0x1000));
    }

    // Written by hand: two 8-byte regions, the first ending at the top, and their 16 bytes.
    std::string root, data;
    for (const std::string& name : dir.names()) {
        if (name.find("root") != std::string::npos)
            root = name;
        if (name.find("data") != std::string::npos)
            data = name;
    }
    dir.editJSON(root, [&](zt::JSONValue& document) {
        zt::JSONValue regions = zt::JSONValue::makeArray();
        for (uint64_t base : {top, uint64_t(0x1000)}) {
            zt::JSONValue region = zt::JSONValue::makeObject();
            region["base"] = zt::JSONValue(static_cast<unsigned long long>(base));
            region["size"] = zt::JSONValue(8);
            regions.append(region);
        }
        document["regions"] = regions;
    });
    dir.write(data, "ABCDEFGHabcdefgh");
    Memory restored;
    viz::VIZStreamInterface streams(dir.path(), "ram");
    ASSERT_TRUE(restored.checkpoint.restore(&streams));
    EXPECT_EQ(0x4847464544434241u, restored.master.read<uint64_t>(top));
    EXPECT_EQ(0x6867666564636261u, restored.master.read<uint64_t>(0x1000));
}

} // namespace
