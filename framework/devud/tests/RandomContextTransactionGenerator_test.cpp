#include "framework/devud/BusMaster.h"
#include "framework/devud/BusSlave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using pv::Tx_Result;
constexpr uint64_t kTop = ~uint64_t(0);

struct RandomContextFixture : ::testing::Test {
    pv::BusMaster master{"master", nullptr};
    std::unique_ptr<pv::BusSlave> ram{pv::createBusSlave("ram", nullptr, 0, 3)};
    pv::RandomContextTransactionGenerator* gen;

    RandomContextFixture() {
        ram->control.setAccess(0, kTop, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        master.devud_m.connect(ram->devud_s);
        gen = master.createRandomContextTransactionGenerator();
    }
    Tx_Result access(bool isRead, uint64_t address, uint64_t* data, uint32_t beats, uint8_t* responses,
                     uint32_t attributes = 0) {
        pv::RandomContextRequest context;
        context.width_log2 = 3;
        context.data = reinterpret_cast<uint8_t*>(data);
        context.beat_count = beats;
        context.beat_responses = responses;
        pv::TransactionAttributes a;
        a.attributes = attributes;
        pv::ACERequest ace;
        Tx_Result status;
        return isRead ? gen->read(&status, a, ace, address, context) : gen->write(&status, a, ace, address, context);
    }
};

TEST_F(RandomContextFixture, AccessesAcrossAPageAreSplit) {
    uint64_t out[2] = {0x1111111111111111, 0x2222222222222222}, in[2] = {};
    uint8_t responses[2] = {};
    EXPECT_EQ(access(false, 0xFF8, out, 2, responses), Tx_Result::OK);
    EXPECT_EQ(access(true, 0xFF8, in, 2, responses), Tx_Result::OK);
    EXPECT_EQ(in[0], out[0]);
    EXPECT_EQ(in[1], out[1]);
    EXPECT_EQ(access(true, 0xFF8, in, 2, responses, pv::TransactionAttributes::kExclusive), Tx_Result::EXABORT);
    EXPECT_EQ(responses[0], 7);
    EXPECT_EQ(responses[1], 7);
}

TEST_F(RandomContextFixture, HintsLeaveTheWriteContextAloneAndUpdateTheReadOne) {
    uint64_t data = 0;
    pv::DMIDescriptor descriptor;
    pv::RandomContextRequest context;
    context.width_log2 = 3;
    context.data = reinterpret_cast<uint8_t*>(&data);
    context.dmi = &descriptor;
    pv::ACERequest ace;
    Tx_Result status;
    bool hint = false;
    gen->writeWithHint(&status, pv::TransactionAttributes(), ace, 0x3000, context, &hint);
    EXPECT_EQ(status, Tx_Result::OK);
    EXPECT_TRUE(hint);
    EXPECT_FALSE(context.dmi_allowed);
    gen->readWithHint(&status, pv::TransactionAttributes(), ace, 0x3000, context, &hint);
    EXPECT_TRUE(hint);
    EXPECT_TRUE(context.dmi_allowed);
    EXPECT_NE(descriptor.pointer, nullptr);
}

} // namespace
