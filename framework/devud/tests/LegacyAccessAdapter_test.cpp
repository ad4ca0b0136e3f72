#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusMapper.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using pv::TransactionAttributes;
using pv::Tx_Result;

// Records the attributes of the channels that reach it and answers every access itself.
struct Seen : pv::Bus, pv::Channel<pv::AccessRead>::Handler, pv::Channel<pv::AccessWrite>::Handler {
    uint32_t attributes = 0;
    int requests = 0;
    Seen() {
        doReadAccess.bind(this, [](void* self, pv::DownstreamRequest<pv::AccessRead>* r) {
            return static_cast<Seen*>(self)->take(r);
        });
        doWriteAccess.bind(this, [](void* self, pv::DownstreamRequest<pv::AccessWrite>* r) {
            return static_cast<Seen*>(self)->take(r);
        });
    }
    template <class A>
    Tx_Result take(pv::DownstreamRequest<A>* r) {
        ++requests;
        attributes = r->channel->attributes().attributes;
        return r->terminate(this);
    }
    Tx_Result handle(pv::DownstreamRequest<pv::AccessRead>&) override { return Tx_Result::DECERR; }
    Tx_Result handle(pv::DownstreamRequest<pv::AccessWrite>&) override { return Tx_Result::DECERR; }
};

// Plain accesses on a mapper's slave port, which routes every channel to Seen.
struct AdapterFixture : ::testing::Test {
    pv::DEVudMapper mapper{"mapper", nullptr, zt::Params(), 1};
    Seen seen;
    pv::testing::TestMaster master;
    uint32_t value = 0;
    uint8_t responses[2] = {};
    pv::TransactionPayload payload;
    TransactionAttributes attributes;

    AdapterFixture() {
        mapper.devud_m[0]->connect(seen);
        master.port.connect(mapper.devud_s);
        payload.width_log2 = 2;
        payload.data = reinterpret_cast<uint8_t*>(&value);
        payload.beat_responses = responses;
    }
};

TEST_F(AdapterFixture, PlainAccessesBecomeChannelAccessesWithTheirDebugBit) {
    struct Case {
        bool isRead, debug;
        uint32_t in, out;
    } cases[] = {
        {true, true, TransactionAttributes::kExclusive,
         TransactionAttributes::kExclusive | TransactionAttributes::kDebug},
        {false, false, TransactionAttributes::kDebug | TransactionAttributes::kCacheMaintenance, 0},
        {true, false, TransactionAttributes::kPrivileged, TransactionAttributes::kPrivileged},
        {false, true, 0, TransactionAttributes::kDebug},
    };
    uint64_t address = 0x1000;
    for (const Case& c : cases) {
        attributes.attributes = c.in;
        payload.beats_done = 0;
        pv::Transaction tx{address, &payload, &attributes};
        const pv::ReadTransaction rt{tx};
        const pv::WriteTransaction wt{tx};
        const Tx_Result r = c.isRead ? (c.debug ? master.port.debugRead(rt) : master.port.read(rt))
                                     : (c.debug ? master.port.debugWrite(wt) : master.port.write(wt));
        EXPECT_EQ(r, Tx_Result::DECERR);
        EXPECT_EQ(seen.attributes, c.out) << c.in;
        EXPECT_EQ(payload.beats_done, payload.beat_count);
        address += 0x1000;
    }
}

TEST_F(AdapterFixture, TransactionsWithoutAttributesUseTheDefaults) {
    pv::ReadTransaction tx;
    tx.address = 0x20;
    tx.payload = &payload;
    EXPECT_EQ(master.port.read(tx), Tx_Result::DECERR);
    EXPECT_EQ(seen.attributes, 0u);
}

TEST(LegacyAccessAdapter, PlainAccessesWorkOnDecodersSlavesAndMappers) {
    std::unique_ptr<pv::BusSlave> ram(pv::createBusSlave("ram", nullptr, 0, 3));
    ram->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    pv::BusDecoder decoder("decoder");
    pv::DEVudMapper mapper("mapper", nullptr, zt::Params(), 1);
    static_cast<pv::Bus*>(decoder.mapRange(0x1000, 0x1FFF, 0, 0))->connect(mapper.devud_s);
    mapper.devud_m[0]->connect(ram->devud_s);
    for (pv::Bus* port : {&decoder.devud_s, &mapper.devud_s, &ram->devud_s}) {
        pv::testing::TestMaster master;
        master.port.connect(*port);
        EXPECT_EQ(master.plainWrite(0x1000, 0x600D), Tx_Result::OK);
        uint32_t value = 0;
        EXPECT_EQ(master.plainRead(0x1000, value, true), Tx_Result::OK);
        EXPECT_EQ(value, 0x600Du);
    }
}

} // namespace
