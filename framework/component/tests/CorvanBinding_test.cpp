#include "framework/component/CorvanBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RequestPort : public zt::Port {
public:
    RequestPort() : zt::Port("Test::test.Request") {}
    zt::SlaveConnector<uint32_t(uint64_t, const char*)> request{this, "request"};
};

struct Bank {
    std::vector<std::string> seen;
    uint32_t serve(int32_t index, uint64_t value, const char* tag) {
        seen.push_back(std::to_string(index) + ":" + std::to_string(value) + tag);
        return static_cast<uint32_t>(index * 100 + value);
    }
};

TEST(CorvanBinding, EachElementCallsTheMemberWithItsIndex) {
    Bank bank;
    RequestPort elements[3];
    RequestPort callers[3];
    for (int32_t i = 0; i < 3; ++i) {
        zt::bindIndexedMemberBehaviour<&Bank::serve>(elements[i].request, i, &bank);
        callers[i].connect(elements[i]);
    }
    EXPECT_EQ(callers[2].request(7, "a"), 207u);
    EXPECT_EQ(callers[0].request(1, "b"), 1u);
    EXPECT_EQ(bank.seen, (std::vector<std::string>{"2:7a", "0:1b"}));

    zt::unbindIndexedMemberBehaviour<&Bank::serve>(elements[2].request, 2, &bank);
    EXPECT_TRUE(callers[2].request.isUnbound());
    EXPECT_FALSE(callers[1].request.isUnbound());
}

} // namespace
