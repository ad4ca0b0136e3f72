#include "platform/socperiph/RandomNumberGenerator.h"
#include "SocTestSupport.h"

#include <gtest/gtest.h>

#include <random>

int sc_main(int, char**) { return 0; }

namespace {

using namespace soc_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kStatus = 0x010, kIntMask = 0x014, kOscTime = 0x018, kControl = 0x01C;

struct Rng : Block {
    explicit Rng(const zt::Params& params, uint64_t (*clock)() = nullptr)
        : Block(&RandomNumberGenerator_ComponentFactoryClass_new, "randomNumberGenerator", params, {"RNG_intr"}) {
        if (clock)
            static_cast<Component__RandomNumberGenerator&>(*device.made.component).calendarClock = clock;
        start();
    }
    std::vector<uint32_t> outputs() {
        std::vector<uint32_t> words;
        for (uint32_t offset = 0; offset < 0x10; offset += 4)
            words.push_back(read(offset));
        return words;
    }
};

std::vector<uint32_t> draw(std::mt19937& reference, uint32_t n) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < n; ++i)
        words.push_back(static_cast<uint32_t>(reference()));
    return words;
}

TEST(RandomNumberGenerator, OutputsAreTheStandardSequenceAndCarryOnAcrossResets) {
    Rng rng({{"seed", "5489"}});
    std::mt19937 reference(5489);
    EXPECT_EQ(rng.outputs(), std::vector<uint32_t>(4, 0));
    rng.write(kControl, 1);
    std::vector<uint32_t> first = draw(reference, 4);
    EXPECT_EQ(first[0], 3499211612u) << "the published first word for seed 5489";
    EXPECT_EQ(rng.outputs(), first);
    EXPECT_EQ(rng.read(kStatus), 1u);
    EXPECT_EQ(rng.read(kControl), 0u);
    rng.write(kControl, 1);
    EXPECT_EQ(rng.outputs(), draw(reference, 4));
    rng.device.engine->port.reset(0);
    EXPECT_EQ(rng.outputs(), std::vector<uint32_t>(4, 0));
    EXPECT_EQ(rng.read(kStatus), 0u);
    rng.write(kControl, 1);
    EXPECT_EQ(rng.outputs(), draw(reference, 4)) << "a reset does not reseed";
    rng.write(kControl, 3);
    draw(reference, 4);
    EXPECT_EQ(rng.outputs(), std::vector<uint32_t>(4, 0)) << "generate, then clear";
    rng.write(kControl, 1);
    EXPECT_EQ(rng.outputs(), draw(reference, 4));
    uint64_t byte = 0;
    EXPECT_EQ(rng.access(true, 0x005, 1, byte), Tx_Result::OK);
    EXPECT_EQ(byte, (rng.read(0x004) >> 8) & 0xFF);
}

TEST(RandomNumberGenerator, ASeedOfZeroTakesTheCalendarTime) {
    Rng early({{"seed", "0"}}, [] { return uint64_t(1700000000); });
    Rng late({{"seed", "0"}}, [] { return uint64_t(1700000001); });
    early.write(kControl, 1);
    late.write(kControl, 1);
    std::mt19937 reference(1700000000u);
    EXPECT_EQ(early.outputs(), draw(reference, 4));
    EXPECT_NE(early.outputs(), late.outputs());
}

TEST(RandomNumberGenerator, InterruptFollowsTheMaskAtGenerationAndClear) {
    Rng rng({{"seed", "1"}});
    const size_t atStart = rng.device.edges.size(); // the reset's Clear
    rng.write(kControl, 1);
    EXPECT_EQ(rng.device.edges.size(), atStart) << "masked: no edge";
    rng.write(kIntMask, 0xFFFFFFFF);
    EXPECT_EQ(rng.read(kIntMask), 1u);
    EXPECT_EQ(rng.device.edges.size(), atStart) << "unmasking does not raise the line";
    rng.write(kControl, 1);
    EXPECT_EQ(rng.device.level("RNG_intr"), zt::Signal::Set);
    rng.write(kStatus, 1);
    EXPECT_EQ(rng.device.level("RNG_intr"), zt::Signal::Clear);
    EXPECT_EQ(rng.outputs(), std::vector<uint32_t>(4, 0));
    EXPECT_EQ(rng.read(kStatus), 0u);
    rng.write(kControl, 1);
    rng.write(kIntMask, 0);
    rng.write(kStatus, 1);
    EXPECT_EQ(rng.device.level("RNG_intr"), zt::Signal::Set) << "a clear with the mask off leaves the line";
    rng.device.engine->port.reset(0);
    EXPECT_EQ(rng.device.level("RNG_intr"), zt::Signal::Clear);
    rng.write(kOscTime, 0xABCD1234);
    EXPECT_EQ(rng.read(kOscTime), 0xABCD1234u);
    rng.write(0x000, 5);
    EXPECT_EQ(rng.texts(zt::kSeverityWarning),
              std::vector<std::string>{"randomNumberGenerator: write of 0x5 to 0x0 ignored\n"});
    EXPECT_EQ(rng.read(0x020), 0u);
    EXPECT_EQ(rng.read(0xFE0), 0xAAu);
    EXPECT_EQ(rng.read(0xFE8), 0x2Bu);
    EXPECT_EQ(rng.texts(zt::kSeverityInfo),
              std::vector<std::string>{"randomNumberGenerator: read from invalid address 0x020: RAZ \n"});
    EXPECT_EQ(rng.write(kControl, 1, 1), Tx_Result::SLVERR);
}

} // namespace
