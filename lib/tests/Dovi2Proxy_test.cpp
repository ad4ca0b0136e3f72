// A host wraps debug targets of its own in the library's exported proxy.
#include "vuruvi/Dovi2Proxy.h"

#include <gtest/gtest.h>

namespace {

// A target that counts the calls it receives and answers with its own tag.
struct Target : vuruvi::DoviAllUnsupported {
    explicit Target(uint32_t tag) : tag(tag) {}
    vuruvi::DoviReturn_t DoviGetTargetInfo(vuruvi::DoviTargetInfo_t* info) override {
        ++calls;
        info->id = tag;
        return vuruvi::DOVI_STATUS_OK;
    }
    uint32_t tag;
    int calls = 0;
};

uint32_t askTag(vuruvi::Dovi& dovi) {
    vuruvi::DoviTargetInfo_t info{};
    EXPECT_EQ(vuruvi::DOVI_STATUS_OK, dovi.DoviGetTargetInfo(&info));
    return info.id;
}

TEST(Dovi2Proxy, AHostBuildsCopiesAndAssignsProxiesThroughTheLibrary) {
    Target first(11), second(22);
    vuruvi::Dovi2Proxy proxy(&first);
    EXPECT_EQ(11u, askTag(proxy));

    vuruvi::Dovi2Proxy copy(proxy);
    EXPECT_EQ(&first, copy.target());
    EXPECT_EQ(11u, askTag(copy));

    vuruvi::Dovi2Proxy other(&second);
    copy = other;
    EXPECT_EQ(22u, askTag(copy));
    EXPECT_EQ(11u, askTag(proxy)) << "assignment leaves the source's copy alone";
    EXPECT_EQ(3, first.calls);
    EXPECT_EQ(1, second.calls);

    // The cache description is withheld, whatever the target offers.
    EXPECT_EQ(vuruvi::DOVI_STATUS_CmdNotSupported, proxy.DoviGetCacheInfo(0, nullptr));
}

TEST(Dovi2Proxy, AProxyOfNothingCanBeBuiltCopiedAssignedAndDestroyed) {
    auto* empty = new vuruvi::Dovi2Proxy(nullptr);
    vuruvi::Dovi2Proxy copy(*empty);
    EXPECT_EQ(nullptr, copy.target());
    Target target(5);
    vuruvi::Dovi2Proxy assigned(&target);
    assigned = *empty;
    EXPECT_EQ(nullptr, assigned.target());
    delete empty;
    // The proxies never owned the target: it is still whole.
    EXPECT_EQ(5u, askTag(target));
}

} // namespace
