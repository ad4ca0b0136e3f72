#include "platform/socperiph/Labeller.h"
#include "SocTestSupport.h"

#include "framework/devud/BusSlave.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace soc_test;
using namespace Tovo4_RD_Halvard_NMS;

// Records the MasterID of every access that leaves the labeller.
struct Downstream {
    std::unique_ptr<pv::BusSlave> slave{pv::createBusSlave("down", nullptr, 0, 3)};
    pv::Device device;
    std::vector<uint32_t> ids;
    Downstream() {
        slave->setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
        device.read.bind(this, [](void* self, pv::ReadTransaction tx) {
            static_cast<Downstream*>(self)->ids.push_back(tx.attributes->master_id);
            return Tx_Result::OK;
        });
        slave->device.connect(device);
    }
};

struct Fixture {
    Fixture(zt::ComponentFactory* (*factory)(), const zt::Params& params)
        : sim(simulation()), made(sim, factory, "top:labeller", params) {
        first.port.connect(made.port("devud_s"));
        second.port.connect(made.port("devud_s"));
        made.port("devud_m").connect(down.slave->devud_s);
        engine = std::make_unique<Engine>(*made.component);
        engine->port.configure(params);
        engine->port.init();
        engine->port.reset(0);
    }
    ~Fixture() { engine->port.terminate(); }
    // The MasterID the access left with.
    uint32_t pass(pv::testing::TestMaster& m, uint64_t address, uint32_t masterId, bool nonSecure) {
        pv::testing::TestMaster::Access a;
        a.attributes.master_id = masterId;
        if (nonSecure)
            a.attributes.attributes |= pv::TransactionAttributes::kNonSecure;
        uint32_t value = 0;
        EXPECT_EQ(m.readRaw(address, &value, a), Tx_Result::OK);
        return down.ids.empty() ? 0xDEADDEAD : down.ids.back();
    }
    Simulation& sim;
    Made made;
    Downstream down;
    pv::testing::TestMaster first, second;
    std::unique_ptr<Engine> engine;
};

TEST(Labellers, TheLabelReplacesTheUpperHalfOfMasterId) {
    struct Case {
        const char* name;
        bool dma;
        zt::Params params;
        uint32_t masterId;
        bool nonSecure;
        uint32_t expected;
    } cases[] = {
        {"fixed label", false, {{"label", "5"}}, 0xABCD0007, false, 0x00050007},
        {"label 0 clears", false, {{"label", "0"}}, 0xFFFF0007, true, 0x00000007},
        {"clamped label", false, {{"label", "74565"}}, 0x00000001, false, 0xFFFF0001},
        {"secure fetch", true, {{"dx630_s_instruction_label", "8"}, {"dx630_ns_instruction_label", "9"}}, 0x1234FFFF,
         false, 0x0008FFFF},
        {"non-secure fetch", true, {{"dx630_s_instruction_label", "8"}, {"dx630_ns_instruction_label", "9"}},
         0x0000FFFF, true, 0x0009FFFF},
        {"channel added", true, {{"dx630_discriminate_data_channels", "true"}, {"dx630_data_label", "16"}}, 3, false,
         0x00130003},
        {"channel not added", true, {{"dx630_data_label", "16"}}, 3, true, 0x00100003},
        {"sum wraps", true, {{"dx630_discriminate_data_channels", "true"}, {"dx630_data_label", "65534"}}, 3, false,
         0x00010003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.dma ? &LabellerForDX630_ComponentFactoryClass_new : &Labeller_ComponentFactoryClass_new, c.params);
        EXPECT_EQ(f.pass(f.first, 0x1000, c.masterId, c.nonSecure), c.expected);
    }
}

// Two masters on one page, different worlds and channels: each keeps its own label.
TEST(Labellers, MastersInterleavedOnOnePageKeepTheirOwnLabels) {
    Fixture f(&LabellerForDX630_ComponentFactoryClass_new,
              {{"dx630_discriminate_data_channels", "true"}, {"dx630_ns_instruction_label", "9"}});
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(f.pass(f.first, 0x2000 + 8 * i, 2, false), 0x00020002u);
        EXPECT_EQ(f.pass(f.second, 0x2004 + 8 * i, 0xFFFF, true), 0x0009FFFFu);
    }
}

} // namespace
