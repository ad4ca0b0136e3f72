#include "framework/component/EventSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Record = std::vector<uint8_t>;

// Keeps a copy of every record a class delivers.
struct Recorder {
    std::vector<Record> records;
    const Zub::v1::EventClass* cls = nullptr;
    static void callback(void* self, const Zub::v1::EventClass* c, const uint8_t* record) {
        auto* r = static_cast<Recorder*>(self);
        r->cls = c;
        r->records.emplace_back(record, record + c->getRecordSize());
    }
    void attach(Zub::v1::EventClass* c) { ASSERT_EQ(c->registerCallback(&callback, this), 0u); }
};

uint16_t u16(const Record& r, size_t at) { return static_cast<uint16_t>(r[at] | (r[at + 1] << 8)); }

class EventSourceTest : public ::testing::Test {
protected:
    void SetUp() override { unsetenv("QZ_TRACE_BYPASS"); }
};

TEST_F(EventSourceTest, ObservedEventsArriveAsFixedLayoutRecords) {
    zt::EventSource<uint32_t, bool> source("irq", "Interrupt");
    source.addField("a", "number", zt::kFieldUnsigned, 4, 0);
    source.addField("b", "flag", zt::kFieldBool, 1, 0);
    zt::ZTEventClass* both = source.createEventClass(3);
    zt::ZTEventClass* onlyB = source.createEventClass(2);
    EXPECT_EQ(source.createEventClass(3), both);  // no new id for a known mask
    EXPECT_EQ(onlyB->getId(), both->getId() + 1);
    EXPECT_EQ(both->getRecordSize(), 7u);
    EXPECT_EQ(onlyB->getFieldOffset(0), 2u);
    EXPECT_EQ(onlyB->getFieldIndex("b"), 0);
    EXPECT_EQ(onlyB->getFieldIndex("a"), -1);

    Recorder r, rb;
    r.attach(both);
    rb.attach(onlyB);
    source.fire(0x01020307, false);
    source.fire(7, true);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0], (Record{uint8_t(both->getId()), uint8_t(both->getId() >> 8), 7, 3, 2, 1, 0}));
    EXPECT_EQ(r.records[1][6], 1);
    ASSERT_EQ(rb.records.size(), 2u);
    EXPECT_EQ(rb.records[1], (Record{uint8_t(onlyB->getId()), uint8_t(onlyB->getId() >> 8), 1}));
    EXPECT_EQ(source.getEventCount(), 2u);
}

TEST_F(EventSourceTest, VariableFieldsAreCutToTheirRoom) {
    zt::EventSource<const char*, zt::size_and_pointer<8>, uint8_t> source("s", "");
    source.addField("text", "", zt::kFieldText, 0, 120);
    source.addField("block", "", zt::kFieldUnsigned, 0, 8);
    source.addField("after", "", zt::kFieldUnsigned, 1, 0);
    zt::ZTEventClass* c = source.createEventClass(7);
    EXPECT_EQ(c->getFieldOffset(0), 4u);
    EXPECT_EQ(c->getFieldOffset(1), 4u + 120 + 2);
    EXPECT_EQ(c->getFieldOffset(2), 124u + 10);  // 10 bytes after the block's length word
    Recorder r;
    r.attach(c);
    const uint8_t bytes[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        std::string text;
        int32_t blockLength;
        uint16_t storedText, storedBlock;
    } cases[] = {
        {std::string(300, 'x'), 20, 120, 8},
        {"", 3, 1, 3},
        {"abc", 0, 4, 0},
    };
    for (const Case& k : cases) {
        source.fire(k.text.c_str(), {k.blockLength, bytes}, 0x5a);
        const Record& rec = r.records.back();
        EXPECT_EQ(u16(rec, 2), k.storedText);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[4])), k.text.substr(0, k.storedText - 1u));
        EXPECT_EQ(u16(rec, 124), k.storedBlock);
        EXPECT_EQ(Record(rec.begin() + 126, rec.begin() + 126 + k.storedBlock), Record(bytes, bytes + k.storedBlock));
        EXPECT_EQ(rec[c->getFieldOffset(2)], 0x5a);
    }
}

TEST_F(EventSourceTest, SixteenByteFieldTakesTwoValues) {
    zt::EventSource<uint64_t, uint64_t, uint8_t> source("wide", "");
    source.addField("w", "", zt::kFieldUnsigned, 16, 0);
    source.addField("n", "", zt::kFieldUnsigned, 1, 0);
    Recorder r;
    r.attach(source.createEventClass(3));
    source.fire(0x1111, 0x2222, 9);
    const Record& rec = r.records.at(0);
    EXPECT_EQ(rec.size(), 2u + 16 + 1);
    EXPECT_EQ(rec[2], 0x11);
    EXPECT_EQ(rec[10], 0x22);
    EXPECT_EQ(rec[18], 9);  // the index advanced only after the second value
}

struct SelfRemover {
    zt::ZTEventClass* cls;
    int calls = 0;
    static void callback(void* self, const Zub::v1::EventClass*, const uint8_t*) {
        auto* s = static_cast<SelfRemover*>(self);
        ++s->calls;
        EXPECT_EQ(s->cls->unregisterCallback(&callback, self), 0u);
    }
};

struct ActivityLog : zt::EventSource<uint32_t> {
    using zt::EventSource<uint32_t>::EventSource;
    std::vector<bool> changes;
    void onActivityChanged(bool active) override { changes.push_back(active); }
};

TEST_F(EventSourceTest, ACallbackThatUnregistersItselfLeavesTheSourceInactive) {
    ActivityLog source("tick", "");
    source.addField("v", "", zt::kFieldUnsigned, 4, 0);
    uint8_t cell = 0xff;
    source.registerActivityFlag(&cell);
    EXPECT_EQ(cell, 0);
    zt::ZTEventClass* c = source.createEventClass(1);
    SelfRemover first{c}, second{c};
    c->registerCallback(&SelfRemover::callback, &first);
    c->registerCallback(&SelfRemover::callback, &second);
    EXPECT_TRUE(source.isActive());
    EXPECT_EQ(cell, 1);
    source.fire(1);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);  // still called in the dispatch that emptied the first entry
    EXPECT_FALSE(source.isActive());
    EXPECT_EQ(cell, 0);
    source.fire(2);
    EXPECT_EQ(first.calls + second.calls, 2);
    EXPECT_EQ(source.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(c->unregisterCallback(&SelfRemover::callback, &first), 3u);
}

TEST_F(EventSourceTest, CounterCellsCountWithoutCallbacks) {
    ActivityLog source("tick", "");
    source.addField("v", "", zt::kFieldUnsigned, 4, 0);
    uint32_t c32 = 0;
    uint64_t c64 = 0, other = 0;
    source.registerCounter32(&c32);
    source.registerCounter64(&c64);
    EXPECT_EQ(source.changes, std::vector<bool>{true});
    source.fire(1);
    source.fire(2);
    EXPECT_EQ(c32, 2u);
    EXPECT_EQ(c64, 2u);
    EXPECT_EQ(source.unregisterCounter64(&other), 3u);
    EXPECT_EQ(source.unregisterCounter32(&c32), 0u);
    EXPECT_EQ(source.unregisterCounter64(&c64), 0u);
    EXPECT_FALSE(source.isActive());

    // Detaching everything leaves the flag as it was until the next update.
    source.registerCounter32(&c32);
    source.detachAll();
    EXPECT_TRUE(source.isActive());
    source.updateActivity();
    EXPECT_FALSE(source.isActive());
}

TEST_F(EventSourceTest, EnumElementsStaySortedAndUnique) {
    zt::EventSource<uint32_t> source("op", "");
    const uint32_t f = source.addField("code", "", zt::kFieldEnum, 4, 0);
    EXPECT_TRUE(source.addEnumElement(f, 18, "SUB"));
    EXPECT_TRUE(source.addEnumElement(f, 14, "ADD"));
    EXPECT_FALSE(source.addEnumElement(f, 14, "AGAIN"));
    EXPECT_FALSE(source.addEnumElement(5, 1, "NOFIELD"));
    const Zub::v1::EventFieldType* field = source.findField("code");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getEnumElement(0).value, 14u);
    EXPECT_STREQ(field->lookupEnum(18), "SUB");
    EXPECT_EQ(field->lookupEnum(15), nullptr);
    EXPECT_EQ(source.getFieldByIndex(1), nullptr);
    EXPECT_EQ(source.getIndex(), -1);  // no owner
}

TEST_F(EventSourceTest, UnobservedSourceWithoutBypassIsDisabled) {
    zt::EventSource<uint32_t> source("quiet", "");
    source.addField("v", "", zt::kFieldUnsigned, 4, 0);
    EXPECT_FALSE(source.isEnabled());
    source.fire(3);
    EXPECT_EQ(source.bypassState(), 0);
    EXPECT_EQ(source.getEventCount(), 0u);
}

struct TextLog : zt::EventSourceBase::Consumer {
    std::vector<std::vector<std::string>> events;
    zt::EventSourceBase* detachFrom = nullptr;
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        events.push_back(values);
        if (detachFrom) detachFrom->removeConsumer(this);
    }
};

TEST_F(EventSourceTest, TextConsumersSeeEveryFieldAsText) {
    zt::EventSource<uint32_t, const char*> source("msg", "");
    source.addField("n", "", zt::kFieldUnsigned, 4, 0);
    source.addField("text", "", zt::kFieldText, 0, 8);
    TextLog once, always;
    once.detachFrom = &source;
    source.addConsumer(&once);
    source.addConsumer(&always);
    source.addConsumer(&always);
    source.fire(42, "long message");
    source.fire(1, "x");
    EXPECT_EQ(once.events.size(), 1u);
    EXPECT_EQ(always.events, (std::vector<std::vector<std::string>>{{"42", "long me"}, {"1", "x"}}));
    source.removeConsumer(&always);
    EXPECT_FALSE(source.isEnabled());
}

}  // namespace
