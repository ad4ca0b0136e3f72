#include "framework/devud/SmmuRecords.h"

#include <gtest/gtest.h>

namespace {

TEST(SmmuRecords, HazardScopeOfAnInvalidation) {
    using S = smmuv3::dvm_hazard_scope_t;
    struct Case {
        uint64_t option;
        uint32_t kind;
        uint32_t sizeCode;
    } cases[] = {
        {0x1 | (uint64_t(7) << 44), S::none, 0},
        {0x2 | (uint64_t(7) << 44), S::everything, 0},
        {0x3 | (uint64_t(15) << 44), S::block, 15},
        {0x3, S::block, 0},
    };
    for (const Case& c : cases) {
        const S scope = smmuv3::dvm_hazard_scope_of({c.option, 0x5A, 0x123456000});
        EXPECT_EQ(c.kind, scope.kind) << std::hex << c.option;
        EXPECT_EQ(c.sizeCode, scope.size_code);
        const bool block = c.kind == S::block;
        EXPECT_EQ(block ? 0x5A : 0, scope.qualifier);
        EXPECT_EQ(block ? 0x123456000u : 0u, scope.address);
    }
}

TEST(SmmuRecords, QueueStateCause) {
    const char* origin = "priq";
    const auto all = smmuv3::auto_response_cause_t::from_queue_state(42, true, true, true, true, true, true, true,
                                                                      0xFF, origin);
    EXPECT_EQ(origin, all.origin);
    EXPECT_EQ(42u, all.request_id);
    EXPECT_EQ(0x1FFu, all.queue_state);
    EXPECT_EQ(0u, all.details[0] | all.details[1] | all.details[2]);

    const auto some = smmuv3::auto_response_cause_t::from_queue_state(1, false, true, false, false, true, false, false,
                                                                       1, origin);
    EXPECT_EQ((1u << 1) | (1u << 4) | (1u << 7), some.queue_state);
    EXPECT_EQ(0u, smmuv3::auto_response_cause_t::from_queue_state(1, 0, 0, 0, 0, 0, 0, 0, 0, nullptr).queue_state);
}

} // namespace
