#include "framework/devud/FarAtomic.h"
#include "framework/devud/SingleValueSlave.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using pv::SingleValueSlave;
using pv::Tx_Result;
using pv::testing::TestMaster;

struct Slave {
    std::unique_ptr<SingleValueSlave> slave;
    TestMaster master;
    explicit Slave(const SingleValueSlave::Config& config) {
        pv::createSingleValueSlave(config, slave);
        master.port.connect(*slave);
    }
};

TEST(SingleValueSlave, ContentsRepeatOverThePageAndWritesChangeNothing) {
    Slave s(SingleValueSlave::Config({0x11, 0x22, 0x33}, 0));
    for (uint64_t offset : {0u, 3u, 4095u}) {
        Tx_Result r;
        EXPECT_EQ(s.master.read<uint8_t>(0x7000 + offset, &r), 0x11) << offset;
        EXPECT_EQ(r, Tx_Result::OK);
    }
    EXPECT_EQ(s.master.write<uint8_t>(0x7001, 0x99), Tx_Result::OK);
    EXPECT_EQ(s.master.read<uint8_t>(0x7001), 0x22);
}

TEST(SingleValueSlave, ConfiguredResponsesApplyToEveryBeat) {
    struct Case {
        uint32_t value;
        Tx_Result expected;
    } cases[] = {{0, Tx_Result::OK}, {1, Tx_Result::SLVERR}, {2, Tx_Result::DECERR}};
    for (const Case& c : cases) {
        Slave s{SingleValueSlave::Config(c.value)};
        uint8_t responses[4] = {};
        TestMaster::Access a;
        a.beats = 4;
        a.responses = responses;
        uint32_t data[4] = {1, 1, 1, 1};
        EXPECT_EQ(s.master.readRaw(0x100, data, a), c.expected);
        EXPECT_EQ(data[3], 0u); // data is returned whatever the response
        for (uint8_t r : responses)
            EXPECT_EQ(r, static_cast<uint8_t>(c.expected));
        EXPECT_EQ(s.master.writeRaw(0x100, data, a), c.expected);
    }
}

TEST(SingleValueSlave, DirectAccessOnlyWhenAllowedAndNotExclusive) {
    SingleValueSlave::Config config(0);
    TestMaster::Access probe;
    probe.beats = 0;
    probe.wantDmi = true;
    {
        Slave s(config);
        EXPECT_EQ(s.master.readRaw(0x2345, nullptr, probe), Tx_Result::WONT_PREFETCH);
    }
    config.dmiAllowed = true;
    Slave s(config);
    EXPECT_EQ(s.master.readRaw(0x2345, nullptr, probe), Tx_Result::OK);
    EXPECT_NE(s.master.last.dmi_read_pointer, nullptr);
    EXPECT_EQ(s.master.last.dmi_range.first, 0x2000u);
    EXPECT_EQ(s.master.last.dmi_range.last, 0x2FFFu);
    EXPECT_EQ(s.master.last.dmi_write_pointer, nullptr);

    TestMaster::Access exclusive;
    exclusive.wantDmi = true;
    exclusive.attributes.attributes = pv::TransactionAttributes::kExclusive;
    Tx_Result r;
    EXPECT_EQ(s.master.read<uint32_t>(0x9000, &r, exclusive), 0u);
    EXPECT_EQ(r, Tx_Result::OK);
    EXPECT_EQ(s.master.last.dmi_read_pointer, nullptr);
}

TEST(SingleValueSlave, FarAtomicsAreAnsweredInTheirRequest) {
    struct Case {
        uint32_t read, write;
        Tx_Result status;
        bool prior;
    } cases[] = {
        {0, 0, Tx_Result::OK, true},
        {0, 2, Tx_Result::DECERR, false},
        {0, 1, Tx_Result::SLVERR, false},
        {2, 0, Tx_Result::DECERR, false},
    };
    for (const Case& c : cases) {
        SingleValueSlave::Config config({0xAB}, c.write);
        config.readResponse = c.read;
        Slave s(config);
        const uint8_t operand[4] = {1, 0, 0, 0};
        pv::FarAtomicRequest request(far_atomic::atomic_add, false, true, operand, 4);
        pv::UserPayloadBase extension;
        extension.kind = pv::ExtFarAtomic;
        extension.farAtomic = &request;
        TestMaster::Access a;
        a.beats = 0;
        a.width = 1;
        a.extension = &extension;
        a.attributes.user = uint64_t(pv::ExtFarAtomic) << 32;
        EXPECT_EQ(s.master.readRaw(0x10, nullptr, a), Tx_Result::WONT_PREFETCH);
        EXPECT_TRUE(request.serviced);
        EXPECT_EQ(request.getStatus(), c.status) << c.read << c.write;
        EXPECT_EQ(request.prior_valid != 0, c.prior);
        if (c.prior) {
            EXPECT_EQ(request.prior[3], 0xAB);
        }
    }
}

} // namespace
