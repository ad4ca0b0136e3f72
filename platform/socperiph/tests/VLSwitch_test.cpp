#include "platform/socperiph/VLSwitch.h"
#include "SocTestSupport.h"

#include "framework/devud/BusSlave.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace soc_test;
using namespace Tovo4_RD_Halvard_NMS;

std::unique_ptr<pv::BusSlave> memory(const char* name, uint32_t fill) {
    std::unique_ptr<pv::BusSlave> slave(pv::createBusSlave(name, nullptr, 0, 3));
    slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    slave->control.setFillPattern(fill, fill);
    return slave;
}

// Two masters (one secure, one not) on the input; memories filled with 0xA.. and 0xB.. on the outputs.
struct Fixture {
    explicit Fixture(const zt::Params& params = {})
        : sim(simulation()), made(sim, &VLSwitch_ComponentFactoryClass_new, "top:addr_remapper", params) {
        secure.port.connect(made.port("devud_input"));
        normal.port.connect(made.port("devud_input"));
        made.port("devud_port_a").connect(a->devud_s);
        made.port("devud_port_b").connect(b->devud_s);
        control.connect(made.port("control"));
        engine = std::make_unique<Engine>(*made.component);
        engine->port.configure(params);
        engine->port.init();
        engine->port.reset(0);
    }
    ~Fixture() { engine->port.terminate(); }

    // The value read, 0xDEAD on a bus error.
    uint32_t read(bool nonSecure, uint64_t address) {
        pv::testing::TestMaster::Access access;
        if (nonSecure)
            access.attributes.attributes |= pv::TransactionAttributes::kNonSecure;
        uint32_t value = 0;
        const Tx_Result r = (nonSecure ? normal : secure).readRaw(address, &value, access);
        return r == Tx_Result::OK ? value : 0xDEAD;
    }
    void route(uint32_t filter, uint32_t option) {
        control[proto::VLSwitchControl::routeAccesses](VLSwitch_InputFilter(filter), VLSwitch_RouteOption(option));
    }

    Simulation& sim;
    Made made;
    std::unique_ptr<pv::BusSlave> a = memory("a", 0xA0A0A0A0), b = memory("b", 0xB0B0B0B0);
    pv::testing::TestMaster secure, normal;
    VLSwitchControl_93 control;
    std::unique_ptr<Engine> engine;
};

TEST(VLSwitch, RoutesEachWorldAndAChangedRouteTakesEffectOnPagesAlreadyUsed) {
    Fixture f;
    // Interleaved on one page: each world keeps its own route.
    EXPECT_EQ(f.read(false, 0x1000), 0xA0A0A0A0u);
    EXPECT_EQ(f.read(true, 0x1004), 0xB0B0B0B0u);
    EXPECT_EQ(f.read(false, 0x1008), 0xA0A0A0A0u);
    struct Case {
        uint32_t filter;
        uint32_t route;
        uint32_t secureRead;
        uint32_t normalRead;
    } cases[] = {
        {2, 1, 0xA0A0A0A0, 0xA0A0A0A0},  // both to a
        {0, 3, 0xDEAD, 0xA0A0A0A0},      // secure aborts
        {1, 0, 0xDEAD, 0},               // normal ignored: reads 0
        {0, 7, 0, 0},                    // an unknown route ignores
        {2, 2, 0xB0B0B0B0, 0xB0B0B0B0},  // both to b
        {5, 1, 0xB0B0B0B0, 0xB0B0B0B0},  // an unknown filter changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.filter) + " " + std::to_string(c.route));
        f.route(c.filter, c.route);
        EXPECT_EQ(f.read(false, 0x1000), c.secureRead);
        EXPECT_EQ(f.read(true, 0x1000), c.normalRead);
    }
}

TEST(VLSwitch, ParametersGiveTheRoutesAtInit) {
    Fixture f({{"secure", "2"}, {"normal", "3"}});
    EXPECT_EQ(f.read(false, 0x2000), 0xB0B0B0B0u);
    EXPECT_EQ(f.read(true, 0x2000), 0xDEADu);
}

} // namespace
