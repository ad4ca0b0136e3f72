#include "framework/trace/DeferredTrace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using trace_source_details::buffer_node;
using trace_source_details::default_allocator;
using trace_source_details::deferred_queue_t;

TEST(DeferredAllocatorTest, FillsNodesWithoutStraddlingAndRecyclesThem) {
    default_allocator buffer;
    EXPECT_EQ(buffer.allocate(0), nullptr);
    auto* a = static_cast<uint8_t*>(buffer.allocate(96));
    buffer_node* first = buffer.first;
    EXPECT_EQ(a, first->payload);
    // Exactly the free room fills the node; the next allocation goes to a new one.
    EXPECT_EQ(buffer.allocate(4000), first->payload + 96);
    EXPECT_NE(buffer.current, first);
    auto* c = static_cast<uint8_t*>(buffer.allocate(8));
    EXPECT_EQ(c, buffer.current->payload);
    // What does not fit the rest of a node goes to a new node whole.
    for (size_t n : {4090u, 4096u}) {
        void* room = buffer.allocate(n);
        EXPECT_EQ(room, n == 4096 ? first->next->next->next->payload : buffer.current->payload);
    }
    EXPECT_THROW(buffer.allocate(4097), std::runtime_error);
    buffer.release();
    EXPECT_EQ(buffer.first, nullptr);
    // Released nodes come back first.
    buffer.allocate(1);
    EXPECT_EQ(buffer.first, first);
    buffer.release();
}

struct Texts {
    std::vector<std::string> seen;
    static void callback(void* self, const Zub::v1::EventClass* c, const uint8_t* record) {
        const auto* text = reinterpret_cast<const char*>(record + c->getFieldOffset(0));
        static_cast<Texts*>(self)->seen.emplace_back(text);
    }
};

using DeferredText = trace_source_t<void(const char*), trace_source_details::smmu_allocator_t>;

struct DeferredTextTest : ::testing::Test {
    void SetUp() override {
        unsetenv("QZ_TRACE_BYPASS");
        source.setName("msg");
        source.addField("text", "", zt::kFieldText, 0, 8192);
        source.allocator = &owner;
    }
    void observe() { source.createEventClass(1)->registerCallback(&Texts::callback, &texts); }
    trace_source_details::smmu_allocator_t owner;
    DeferredText source;
    Texts texts;
};

TEST_F(DeferredTextTest, DeferredTextsRunLaterInOrder) {
    observe();
    source.fire("now");
    owner.deferring = true;
    source.fire("first");
    source.fire("second");
    EXPECT_EQ(texts.seen, std::vector<std::string>{"now"});
    owner.deferring = false;
    deferred_queue_t& queue = owner.target();
    EXPECT_NE(queue.flush(), nullptr);
    EXPECT_EQ(texts.seen, (std::vector<std::string>{"now", "first", "second"}));
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.flush(), nullptr);
    EXPECT_EQ(queue.depth, 0u);
}

TEST_F(DeferredTextTest, LongTextsAreCutAndNothingIsStoredForAnInactiveSource) {
    owner.deferring = true;
    source.fire("unobserved");
    EXPECT_TRUE(owner.target().empty());
    observe();
    for (size_t length : {4095u, 4096u, 65535u, 70000u}) source.fire(std::string(length, 'z').c_str());
    owner.target().flush();
    ASSERT_EQ(texts.seen.size(), 4u);
    for (const std::string& t : texts.seen) EXPECT_EQ(t, std::string(4095, 'z'));
}

// A record that defers another event while the queue runs.
struct Chained : Texts {
    DeferredText* source = nullptr;
    static void callback(void* self, const Zub::v1::EventClass* c, const uint8_t* record) {
        Texts::callback(self, c, record);
        auto* me = static_cast<Chained*>(self);
        if (me->seen.size() == 1) me->source->fire("appended");
    }
};

TEST_F(DeferredTextTest, RecordsAppendedWhileRunningRunInTheSameRun) {
    Chained chained;
    chained.source = &source;
    source.createEventClass(1)->registerCallback(&Chained::callback, &chained);
    owner.deferring = true;
    source.fire("a");
    source.fire("b");
    owner.target().flush();
    EXPECT_EQ(chained.seen, (std::vector<std::string>{"a", "b", "appended"}));
    EXPECT_TRUE(owner.target().empty());
}

}  // namespace
