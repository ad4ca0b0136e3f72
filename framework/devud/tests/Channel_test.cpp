#include "framework/devud/Channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using pv::AccessRead;
using pv::AddressRange64;
using pv::Tx_Result;
using ReadChannel = pv::Channel<AccessRead>;
using Request = pv::DownstreamRequest<AccessRead>;

// A handler whose behaviour each test chooses.
struct Endpoint : ReadChannel::Handler {
    std::function<Tx_Result(Request&)> body = [](Request&) { return Tx_Result::OK; };
    std::vector<uint32_t> operations;
    Tx_Result handle(Request& r) override {
        operations.push_back(r.payload->operation);
        return body(r);
    }
};

struct Watcher : ReadChannel::Observer, ReadChannel::DestroyedAndEmptyObserver, pv::BusMasterObserver {
    std::vector<std::string> events;
    std::vector<ReadChannel::Ranges> previous;
    std::vector<AddressRange64> invalidated;
    void channelRevoked(ReadChannel*) override { events.push_back("revoked"); }
    void channelNarrowed(ReadChannel*, const ReadChannel::Ranges& p) override {
        events.push_back("narrowed");
        previous.push_back(p);
    }
    void channelDestroyedAndEmpty(ReadChannel*) override { events.push_back("empty"); }
    void invalidateRange(AddressRange64 r) override { invalidated.push_back(r); }
    void resetOccurred(bool m, bool i, bool s) override {
        events.push_back(std::string("reset ") + (m ? "m" : "") + (i ? "i" : "") + (s ? "s" : ""));
    }
};

struct PassThrough : pv::EndPointObserver<AccessRead> {
    std::vector<std::string>* log;
    explicit PassThrough(std::vector<std::string>* l) : log(l) {}
    Tx_Result handle(Request& r) override {
        log->push_back("observer");
        return r.passOn();
    }
    void endPointSet(ReadChannel*) override { log->push_back("endPointSet"); }
};

// A channel owned by the test, with a default handler, as its owner would open it.
struct ChannelFixture : ::testing::Test {
    Endpoint defaultHandler;
    ReadChannel* channel = new ReadChannel();
    pv::TransactionPayload payload;

    void SetUp() override { channel->reopen(pv::TransactionAttributes(), &defaultHandler); }
    void TearDown() override { channel->release(); }

    Tx_Result access(uint64_t address = 0) {
        Request r(channel, address, &payload);
        return channel->access(r, false);
    }
};

TEST(Channel, NewChannelsAreEmptyAndFixed) {
    auto* c = new ReadChannel();
    EXPECT_TRUE(c->upstreamRange().empty());
    EXPECT_TRUE(c->downstreamRange().empty());
    EXPECT_EQ(ReadChannel::Fixed, c->chainState());
    EXPECT_EQ(0u, c->chainLength());
    EXPECT_EQ(0xFFFFFFFFu, c->attributes().master_id);
    EXPECT_EQ(1u, c->refCount());
    EXPECT_TRUE(c->crossGrantAllowed());
    c->release();
}

TEST_F(ChannelFixture, NarrowingTranslatesAndTellsObservers) {
    Watcher w;
    channel->narrow({{0x1000, 0x1FFF}, 0x1000});
    channel->addObserver(&w);
    channel->narrow({{0x1800, 0x27FF}, 0x9000});
    EXPECT_EQ((AddressRange64{0x1800, 0x1FFF}), channel->upstreamRange());
    EXPECT_EQ((AddressRange64{0x9000, 0x97FF}), channel->downstreamRange());
    ASSERT_EQ(1u, w.previous.size());
    EXPECT_EQ((AddressRange64{0x1000, 0x1FFF}), w.previous[0].upstream);
    channel->narrow({{0, 0xFFF}, 0});
    EXPECT_TRUE(channel->upstreamRange().empty());
    channel->narrow({{0, ~uint64_t(0)}, 0});
    EXPECT_EQ(2u, w.previous.size()) << "an empty channel narrows silently";
    channel->removeObserver(&w);
}

TEST_F(ChannelFixture, EndpointsReplaceTheDefaultAndEachOther) {
    Endpoint first, second;
    {
        Request r(channel, 0, &payload);
        EXPECT_EQ(Tx_Result::OK, r.terminate(&first));
    }
    EXPECT_EQ(ReadChannel::EndPointSet, channel->chainState());
    {
        Request r(channel, 0, &payload);
        r.terminate(&second);
    }
    EXPECT_EQ(1u, channel->chainLength());
    EXPECT_EQ(&second, channel->chainElement(0));
    access();
    EXPECT_EQ(1u, second.operations.size() - 1) << "later accesses go straight to the endpoint";
    EXPECT_TRUE(defaultHandler.operations.empty());
}

TEST_F(ChannelFixture, EndPointObserversRunBeforeTheEndpoint) {
    std::vector<std::string> log;
    PassThrough observer(&log);
    Endpoint endpoint;
    endpoint.body = [&](Request&) {
        log.push_back("endpoint");
        return Tx_Result::OK;
    };
    {
        Request r(channel, 0, &payload);
        r.addEndPointObserver(&observer);
        EXPECT_EQ(ReadChannel::Fixed, channel->chainState()) << "the default handler is gone";
        r.terminate(&endpoint);
    }
    EXPECT_THAT(log, ::testing::ElementsAre("endPointSet", "observer", "endpoint"));
    EXPECT_EQ(2u, channel->chainLength());
}

TEST_F(ChannelFixture, OperationTablesTranslateForTheHandlersOnly) {
    uint8_t table[64] = {};
    table[8] = 0x07;
    channel->setOperationTable(table);
    payload.operation = 8;
    payload.request_flag = 0xFF;
    access();
    EXPECT_THAT(defaultHandler.operations, ::testing::ElementsAre(7u));
    EXPECT_EQ(8u, payload.operation);
    EXPECT_EQ(0xF3, payload.request_flag);
}

// An endpoint of plain memory: its window serves the common access without a call.
struct WindowEndpoint : Endpoint {
    uint8_t bytes[4096] = {};
    uint32_t served[4][4];
    pv::PlainWindow window;
    WindowEndpoint() {
        for (auto& row : served)
            for (uint32_t& ops : row)
                ops = ~0u;
        bytes[0x10] = 0x5A;
        window.storage = bytes;
        window.operations = served;
        setPlainWindow(&window);
    }
};

// The route's cached window is only used while it leads an untranslated route: every change of
// the chain, the operation table or the window reaches the next access.
TEST_F(ChannelFixture, AWindowServesPlainAccessesOnlyWhileItLeadsAnUntranslatedRoute) {
    WindowEndpoint memory;
    std::vector<std::string> log;
    PassThrough observer(&log);
    uint8_t value = 0;
    payload.data = &value;
    payload.width_log2 = 0;
    // Both entries: the owner's plain one (as generators use it) and the general one.
    const auto accessAt = [&](uint64_t address) {
        value = 0;
        payload.beats_done = 0;
        if (channel->plainAccess(address, payload))
            return "window";
        const size_t calls = memory.operations.size();
        access(address);
        return memory.operations.size() == calls ? "window through the general entry" : "handler";
    };
    uint8_t table[64] = {};
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* path;
    } cases[] = {
        {"the route ends at the window", [&] { Request(channel, 0, &payload).terminate(&memory); }, "window"},
        {"the route is translated", [&] { channel->setOperationTable(table); }, "handler"},
        {"the translation goes", [&] { channel->setOperationTable(nullptr); }, "window"},
        {"the window closes", [&] { memory.window.storage = nullptr; }, "handler"},
        {"the window opens", [&] { memory.window.storage = memory.bytes; }, "window"},
        {"an observer goes first",
         [&] {
             channel->revoke(nullptr);
             channel->reopen(pv::TransactionAttributes(), &defaultHandler);
             Request r(channel, 0, &payload);
             r.addEndPointObserver(&observer);
             r.terminate(&memory);
         },
         "handler"},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_STREQ(c.path, accessAt(0x10)) << c.what;
        if (std::string(c.path) == "window") {
            EXPECT_EQ(0x5A, value) << c.what;
            EXPECT_EQ(1u, payload.beats_done) << c.what;
        }
    }
    EXPECT_FALSE(log.empty()) << "the observer heard the access";
    payload.beat_count = 2;
    EXPECT_STREQ("handler", accessAt(0x10)) << "a burst";
    channel->revoke(nullptr);
    EXPECT_EQ(Tx_Result::SLVERR, access(0x10)) << "a revoked route serves nothing";
}

// The general path holds the route for its request: the owner may drop it meanwhile.
TEST(Channel, AnOwnerMayDropTheRouteDuringAnAccess) {
    Endpoint endpoint;
    auto* c = new ReadChannel();
    c->reopen(pv::TransactionAttributes(), &endpoint);
    endpoint.body = [c](Request&) {
        c->release();
        return Tx_Result::OK;
    };
    pv::TransactionPayload payload;
    {
        Request r(c, 0, &payload);
        EXPECT_EQ(Tx_Result::OK, c->access(r, false));
        EXPECT_EQ(1u, c->refCount()) << "the request's reference keeps the route";
        c->revoke(nullptr);
    }
}

TEST_F(ChannelFixture, ResetsDuringAnAccessAnswerResetOccurred) {
    Watcher w;
    channel->addBusMasterObserver(&w);
    struct Case {
        std::function<void()> resets;
        Tx_Result result;
        const char* told;
    } cases[] = {
        {[&] {}, Tx_Result::OK, nullptr},
        {[&] { channel->countSlaveReset(); }, Tx_Result::RESET_OCCURRED, "reset s"},
        {[&] { channel->countMasterReset(); channel->countSlaveReset(); }, Tx_Result::RESET_OCCURRED, nullptr},
        {[&] { channel->countInterconnectReset(); }, Tx_Result::RESET_OCCURRED, "reset i"},
        {[&] { channel->countMasterReset(); }, Tx_Result::RESET_OCCURRED, "reset m"},
    };
    for (const Case& c : cases) {
        w.events.clear();
        defaultHandler.body = [&](Request&) {
            c.resets();
            return Tx_Result::OK;
        };
        EXPECT_EQ(c.result, access());
        if (c.told)
            EXPECT_THAT(w.events, ::testing::ElementsAre(c.told));
        else
            EXPECT_TRUE(w.events.empty());
    }
    channel->removeBusMasterObserver(&w);
}

TEST_F(ChannelFixture, RevokingDuringAnAccessDefersTheEmptyNotification) {
    Watcher w;
    channel->addObserver(&w);
    channel->addDestroyedAndEmptyObserver(&w);
    defaultHandler.body = [&](Request&) {
        channel->revoke(nullptr);
        return Tx_Result::OK;
    };
    EXPECT_EQ(Tx_Result::OK, access()) << "the access in progress finishes";
    EXPECT_THAT(w.events, ::testing::ElementsAre("revoked"));
    EXPECT_TRUE(channel->upstreamRange().empty());
    channel->revoke(nullptr);
    EXPECT_THAT(w.events, ::testing::ElementsAre("revoked", "empty"));
}

TEST_F(ChannelFixture, DestructionTellsTheDeferredObservers) {
    Watcher w;
    auto* c = new ReadChannel();
    c->reopen(pv::TransactionAttributes(), &defaultHandler);
    c->addDestroyedAndEmptyObserver(&w);
    c->addObserver(&w);
    c->release();
    EXPECT_THAT(w.events, ::testing::ElementsAre("revoked", "empty"));
}

TEST_F(ChannelFixture, GrantsAreClippedToTheRouteAndMovedIntoTheOwnersSpace) {
    static uint8_t host[0x2000];
    Endpoint endpoint;
    endpoint.body = [&](Request& r) {
        r.payload->dmi_read_pointer = host;
        r.payload->dmi_write_pointer = host;
        r.payload->dmi_read_granted = r.payload->dmi_write_granted = 1;
        r.payload->dmi_range = {0x8000, 0x9FFF};
        return Tx_Result::OK;
    };
    channel->narrow({{0x1000, 0x1FFF}, 0x9000});
    payload.dmi_requested = 1;
    {
        Request r(channel, 0x9000, &payload);
        r.terminate(&endpoint);
    }
    access(0x9000);
    EXPECT_EQ((AddressRange64{0x1000, 0x1FFF}), payload.dmi_range);
    EXPECT_EQ(host + 0x1000, payload.dmi_read_pointer);
    EXPECT_TRUE(channel->grantOutstanding());

    channel->setCrossGrantAllowed(false);
    access(0x9000);
    EXPECT_NE(nullptr, payload.dmi_read_pointer);
    EXPECT_EQ(nullptr, payload.dmi_write_pointer) << "a read channel withdraws the write half";

    payload.dmi_requested = 0;
    access(0x9000);
    EXPECT_EQ(nullptr, payload.dmi_read_pointer);
    EXPECT_TRUE(payload.dmi_range.empty());
}

TEST_F(ChannelFixture, InvalidationReachesTheOwnerOnlyForOutstandingGrants) {
    Watcher w;
    channel->addBusMasterObserver(&w);
    channel->narrow({{0x1000, 0x1FFF}, 0x5000});
    channel->invalidateRange({0, ~uint64_t(0)});
    EXPECT_TRUE(w.invalidated.empty()) << "no grant outstanding";

    static uint8_t host[0x1000];
    Endpoint endpoint;
    endpoint.body = [&](Request& r) {
        r.payload->dmi_read_pointer = host;
        r.payload->dmi_range = {0x5000, 0x5FFF};
        return Tx_Result::OK;
    };
    payload.dmi_requested = 1;
    {
        Request r(channel, 0x5000, &payload);
        r.terminate(&endpoint);
    }
    access(0x5000);
    ASSERT_TRUE(channel->grantOutstanding());
    channel->invalidateRange({0x5100, 0x51FF});
    EXPECT_EQ((AddressRange64{0x1100, 0x11FF}), w.invalidated.back());
    EXPECT_TRUE(channel->grantOutstanding()) << "part of the grant is still good";
    channel->invalidateRange({0, ~uint64_t(0)});
    EXPECT_EQ((AddressRange64{0x1000, 0x1FFF}), w.invalidated.back());
    EXPECT_FALSE(channel->grantOutstanding());
    channel->removeBusMasterObserver(&w);
}

TEST(Channel, UnroutableRequestsAbortEveryBeat) {
    auto* c = new ReadChannel();
    c->reopen(pv::TransactionAttributes(), nullptr);
    pv::AbortingDownStreamRequestEndpoint<AccessRead> abort;
    pv::TransactionPayload p;
    uint8_t responses[3] = {};
    p.beat_count = 3;
    p.beat_responses = responses;
    {
        Request r(c, 0, &p);
        EXPECT_EQ(Tx_Result::SLVERR, r.terminate(&abort));
    }
    EXPECT_EQ(3u, p.beats_done);
    EXPECT_THAT(responses, ::testing::Each(2));
    c->release();
}

TEST(Channel, EndpointsRevokeTheirChannelsWhenTheyGo) {
    Watcher w;
    auto* c = new ReadChannel();
    c->reopen(pv::TransactionAttributes(), nullptr);
    c->addObserver(&w);
    {
        struct Memory : pv::DownstreamRequestEndpoint<AccessRead> {
            Tx_Result handle(Request&) override { return Tx_Result::OK; }
        } endpoint;
        endpoint.attach(c);
        EXPECT_EQ(1u, endpoint.channelCount());
    }
    EXPECT_THAT(w.events, ::testing::ElementsAre("revoked"));
    EXPECT_TRUE(c->upstreamRange().empty());
    c->release();
}

TEST(ReentrantList, RemovalsDuringAWalkLeaveSlotsThatAreCompactedAfterwards) {
    int items[12];
    pv::ReentrantList<int, 4> list;
    for (int& i : items)
        list.append(&i);
    std::vector<int*> seen;
    list.walk([&](int* p) {
        seen.push_back(p);
        if (p == &items[1]) {
            list.remove(&items[2]);  // not yet visited: skipped
            list.remove(&items[11]); // the last one: dropped at once
            list.append(&items[0]);
        }
    });
    EXPECT_EQ(11u, seen.size()) << "the ten survivors, then the appended one";
    EXPECT_EQ(11u, list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_NE(nullptr, list.at(i));
    list.remove(&items[0]);
    EXPECT_EQ(10u, list.size());
    EXPECT_EQ(&items[10], list.at(0)) << "the last element moved into the freed slot";
}

} // namespace
