#include "framework/debug/DoviBase.h"

#include <gtest/gtest.h>

namespace {

class CountingBase : public zt::DoviBase {
public:
    CountingBase() : zt::DoviBase("top.dev", nullptr) {}
    vuruvi::DoviReturn_t DoviRegGetGroups(uint32_t index, uint32_t, uint32_t* actual, vuruvi::DoviRegGroup_t*) override {
        *actual = index + 1;
        return vuruvi::DOVI_STATUS_OK;
    }
    vuruvi::DoviReturn_t memoryReadInSimThread(vuruvi::DoviAddrComplete_t start, uint32_t units, uint32_t, void*,
                                               uint32_t* read, bool) override {
        lastAddress = start.location.addr;
        *read = units;
        return vuruvi::DOVI_STATUS_OK;
    }
    uint64_t lastAddress = 0;
};

TEST(SDovi, ServesWhatTheBaseAnswersAndNothingElse) {
    CountingBase base;
    auto* dovi = static_cast<vuruvi::Dovi*>(base.ObtainInterface("vuruvi.Dovi2", 0, nullptr));
    ASSERT_EQ(dovi, &base.dovi());
    EXPECT_EQ(base.ObtainInterface("vuruvi.Other", 0, nullptr), nullptr);

    uint32_t actual = 0;
    EXPECT_EQ(dovi->DoviRegGetGroups(4, 1, &actual, nullptr), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(actual, 5u);
    EXPECT_EQ(dovi->DoviRegGetMap(0, 0, 1, &actual, nullptr), vuruvi::DOVI_STATUS_CmdNotSupported)
        << "forwarded to a base that does not answer it";
    EXPECT_EQ(dovi->DoviExecContinue(), vuruvi::DOVI_STATUS_CmdNotSupported);

    vuruvi::DoviAddrComplete_t address;
    address.location.addr = 0x80;
    uint32_t read = 0;
    EXPECT_EQ(dovi->DoviMemRead(address, 4, 1, nullptr, &read, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(base.lastAddress, 0x80u);
    EXPECT_EQ(read, 4u);

    vuruvi::DoviAddrComplete_t translated = dovi->DoviVirtualToPhysical(address);
    EXPECT_EQ(translated.location.addr, 0u);
    EXPECT_EQ(dovi->DoviGetDisassembler(), nullptr);
}

TEST(SDovi, StopRunsTheBasesDelegate) {
    CountingBase base;
    int stops = 0;
    base.setStopDelegate([&] { ++stops; });
    EXPECT_EQ(base.dovi().DoviExecStop(), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(stops, 1);
    zt::DoviBase quiet("q", nullptr);
    EXPECT_EQ(quiet.dovi().DoviExecStop(), vuruvi::DOVI_STATUS_OK);
}

} // namespace
