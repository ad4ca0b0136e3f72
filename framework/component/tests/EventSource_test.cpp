#include "framework/component/EventSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Watched : zt::EventSource<> {
    using zt::EventSource<>::EventSource;
    std::vector<bool> changes;
    void onActivityChanged(bool active) override { changes.push_back(active); }
};

struct Counter : zt::EventSourceBase::Consumer {
    int events = 0;
    zt::EventSourceBase* detachFrom = nullptr;
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>&) override {
        ++events;
        if (detachFrom) detachFrom->removeConsumer(this);
    }
};

TEST(EventSourceTest, ActivityFollowsTheFirstAndLastConsumer) {
    Watched source("", "");
    source.setName("tick");
    EXPECT_STREQ(source.getName(), "tick");
    Counter a, b;
    EXPECT_FALSE(source.isEnabled());
    source.addConsumer(&a);
    source.addConsumer(&a);
    source.addConsumer(&b);
    source.removeConsumer(&a);
    EXPECT_TRUE(source.isEnabled());
    source.removeConsumer(&b);
    source.removeConsumer(&b);
    EXPECT_FALSE(source.isEnabled());
    EXPECT_EQ(source.changes, (std::vector<bool>{true, false}));
}

TEST(EventSourceTest, AConsumerMayDetachWhileHandlingAnEvent) {
    zt::EventSource<> source("tick", "");
    Counter once, always;
    once.detachFrom = &source;
    source.addConsumer(&once);
    source.addConsumer(&always);
    source.fire();
    source.fire();
    EXPECT_EQ(once.events, 1);
    EXPECT_EQ(always.events, 2);
    EXPECT_EQ(source.getEventCount(), 2u);
}

}  // namespace
