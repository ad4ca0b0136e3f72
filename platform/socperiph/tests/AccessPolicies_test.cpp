// Which bus accesses each register block accepts: width, alignment, direction and world.
#include "platform/socperiph/DisplayMemory.h"
#include "platform/socperiph/KestleSocSor.h"
#include "platform/socperiph/NonVolatileCounter.h"
#include "platform/socperiph/RandomNumberGenerator.h"
#include "platform/socperiph/RootKeyStorage.h"
#include "SocTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

int sc_main(int, char**) { return 0; }

namespace {

using namespace soc_test;
using namespace Tovo4_RD_Halvard_NMS;

struct Type {
    const char* name;
    zt::ComponentFactory* (*factory)();
    zt::Params params;
    uint32_t offset; // a register both directions reach
};

const Type kDisplay{"DisplayMemory", &DisplayMemory_ComponentFactoryClass_new, {}, 0x04};
const Type kSor{"Kestle_SoC_SOR", &Kestle_SoC_SOR_ComponentFactoryClass_new, {}, 0x04};
const Type kRng{"RandomNumberGenerator", &RandomNumberGenerator_ComponentFactoryClass_new, {}, 0x18};
const Type kKeys{"RootKeyStorage", &RootKeyStorage_ComponentFactoryClass_new, {}, 0x00};
const Type kCounter{"NonVolatileCounter", &NonVolatileCounter_ComponentFactoryClass_new, {{"version", "r1"}}, 0x00};
const Type kOpenCounter{"NonVolatileCounter, not secure",
                        &NonVolatileCounter_ComponentFactoryClass_new,
                        {{"version", "r1"}, {"secure", "false"}},
                        0x00};

TEST(AccessPolicies, EachBlockAcceptsItsWidthsAlignmentsDirectionsAndWorlds) {
    constexpr bool R = true, W = false, NS = true, S = false;
    constexpr Tx_Result ok = Tx_Result::OK, err = Tx_Result::SLVERR;
    struct Case {
        const Type& type;
        bool isRead;
        uint32_t delta; // added to the type's offset
        uint32_t width;
        bool nonSecure;
        Tx_Result expected;
    } cases[] = {
        // 8, 16 and 32 bits both ways, aligned to their size; 64 bits never.
        {kDisplay, R, 1, 1, S, ok},  {kDisplay, R, 2, 2, S, ok},  {kDisplay, R, 3, 2, S, err},
        {kDisplay, R, 0, 8, S, err}, {kDisplay, W, 1, 1, S, ok},  {kDisplay, W, 2, 2, S, ok},
        {kDisplay, W, 1, 2, S, err}, {kDisplay, W, 0, 8, S, err}, {kDisplay, W, 0, 4, NS, ok},
        // Narrow reads, whole aligned words written.
        {kSor, R, 2, 2, S, ok},      {kSor, R, 1, 1, S, ok},      {kSor, R, 1, 2, S, err},
        {kSor, W, 0, 2, S, err},     {kSor, W, 0, 1, S, err},     {kSor, W, 2, 4, S, err},
        {kSor, W, 0, 4, NS, ok},     {kRng, R, 3, 1, S, ok},      {kRng, W, 0, 2, S, err},
        {kRng, R, 0, 8, S, err},     {kKeys, R, 2, 2, NS, ok},    {kKeys, W, 0, 1, S, err},
        {kKeys, W, 0, 4, S, ok},
        // The secure counter refuses the non-secure world both ways.
        {kCounter, R, 0, 4, NS, err},  {kCounter, W, 0, 4, NS, err}, {kCounter, R, 1, 1, S, ok},
        {kCounter, W, 0, 4, S, ok},    {kCounter, W, 0, 2, S, err},  {kOpenCounter, R, 0, 4, NS, ok},
        {kOpenCounter, W, 0, 4, NS, ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type.name) + (c.isRead ? " read" : " write") + " at +" + std::to_string(c.delta) +
                     " of " + std::to_string(c.width) + (c.nonSecure ? " NS" : " S"));
        Block b(c.type.factory, "block", c.type.params);
        testing::internal::CaptureStdout();
        b.start();
        uint64_t value = 1;
        EXPECT_EQ(b.access(c.isRead, c.type.offset + c.delta, c.width, value, c.nonSecure), c.expected);
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        if (c.expected != Tx_Result::OK) {
            EXPECT_TRUE(b.messages.empty()) << "a refused access reaches no register and says nothing";
        }
    }
}

} // namespace
