#include "framework/component/Connector.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Implementations record who was called; the target is the implementation's name.
std::vector<std::string> calls;

int named(void* target, int value) {
    calls.push_back(static_cast<const char*>(target));
    return value + static_cast<int>(calls.size()) * 100;
}

void namedSignal(void* target, int) { calls.push_back(static_cast<const char*>(target)); }

char kA[] = "A", kB[] = "B", kC[] = "C", kP[] = "P", kQ[] = "Q", kR[] = "R", kQ2[] = "Q2", kDefault[] = "default";

using Slave = zt::SlaveConnector<int(int)>;
using Master = zt::MasterConnector<int(int)>;
using Peer = zt::PeerConnector<void(int)>;

class ConnectorTest : public testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(ConnectorTest, SlaveFanOutCallsEveryLinkInOrderAndReturnsTheLast) {
    Slave x, a, b;
    a.bind(kA, &named);
    b.bind(kB, &named);
    ASSERT_TRUE(x.connectPeer(a));
    ASSERT_TRUE(x.connectPeer(b));
    EXPECT_EQ(207, x(7));
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), calls);
}

TEST_F(ConnectorTest, ChainReachesBindingAddedLaterWithoutTouchingTheCaller) {
    Slave x, a, b;
    x.connectPeer(a);
    a.connectPeer(b);
    b.bind(kB, &named);
    EXPECT_EQ(101, x(1));
    b.bind(kC, &named);
    x(1);
    EXPECT_EQ((std::vector<std::string>{"B", "B", "C"}), calls);
}

TEST_F(ConnectorTest, LocalConnectorReachesOnlyItsOwnBinding) {
    Slave x, a;
    x.bind(kA, &named);
    a.bind(kB, &named);
    x.setLocal(true);
    x.connectPeer(a);
    x(0);
    EXPECT_EQ((std::vector<std::string>{"A"}), calls);
    x.setLocal(false);
    x(0);
    EXPECT_EQ((std::vector<std::string>{"A", "A", "B"}), calls);
}

TEST_F(ConnectorTest, MasterBehaviourIsImplementedAtTheConnectingEnd) {
    Master top, child;
    top.bind(kA, &named);
    ASSERT_TRUE(top.connectPeer(child));
    child(0);
    EXPECT_EQ((std::vector<std::string>{"A"}), calls);
}

TEST_F(ConnectorTest, CompatibilityNeedsSameClassAndRole) {
    Master master;
    Slave slave, otherSlave;
    zt::SlaveConnector<int(long)> otherSignature;
    zt::DirectedConnector<int(int)> role0(0), role1(1), role1b(1);
    Peer peer;
    struct Case {
        const char* what;
        zt::Connectable& from;
        zt::Connectable& to;
        bool expected;
    } cases[] = {
        {"master to slave of one signature", master, slave, false},
        {"plain directed of different roles", role0, role1, false},
        {"plain directed of one role", role1, role1b, true},
        {"slave to plain directed", slave, role1, false},
        {"different signatures", slave, otherSignature, false},
        {"directed to peer", slave, peer, false},
        {"peer to directed", peer, slave, false},
        {"slave to slave", slave, otherSlave, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.from.isCompatibleWith(c.to)) << c.what;
        EXPECT_EQ(c.expected, c.from.connectPeer(c.to)) << c.what;
    }
}

TEST_F(ConnectorTest, RepeatedConnectionLinksTwiceAndDisconnectRemovesBoth) {
    Slave x, a;
    a.bind(kA, &named);
    x.connectPeer(a);
    x.connectPeer(a);
    x(0);
    EXPECT_EQ(2u, calls.size());
    EXPECT_TRUE(x.disconnectPeer(a));
    EXPECT_TRUE(x.isUnbound());
    EXPECT_TRUE(x.disconnectPeer(a)) << "no link left is still success";
}

TEST_F(ConnectorTest, DisconnectingOneLinkOfAFanOutKeepsTheOthers) {
    Slave x, a, b;
    a.bind(kA, &named);
    b.bind(kB, &named);
    x.connectPeer(a);
    x.connectPeer(b);
    x(0);
    x.disconnectPeer(a);
    calls.clear();
    x(0);
    EXPECT_EQ((std::vector<std::string>{"B"}), calls);
}

TEST_F(ConnectorTest, DestroyedConnectorLeavesNoLinkBehind) {
    Slave x;
    {
        Slave a;
        a.bind(kA, &named);
        x.connectPeer(a);
        x(0);
    }
    EXPECT_TRUE(x.isUnbound());
    EXPECT_EQ(0u, x.slaveCount());
}

TEST_F(ConnectorTest, LinksBackAndForthDoNotRecurseForever) {
    Slave a, b;
    a.bind(kA, &named);
    b.bind(kB, &named);
    a.connectPeer(b);
    b.connectPeer(a);
    a(0);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), calls);
}

TEST_F(ConnectorTest, UnboundCallReportsAndReturnsZeroEveryTime) {
    zt::SlaveConnector<int()> integer;
    zt::SlaveConnector<bool()> boolean;
    zt::SlaveConnector<void*()> pointer;
    zt::SlaveConnector<std::string(const std::string&)> text;
    zt::SlaveConnector<void()> nothing;
    integer.setName("answer");
    for (int round = 0; round < 2; ++round) {
        CaptureStderr();
        CaptureStdout();
        EXPECT_EQ(0, integer());
        std::string out = GetCapturedStdout();
        EXPECT_EQ("*** Call to undefined behaviour:\n", GetCapturedStderr());
        EXPECT_NE(std::string::npos, out.find("SlaveConnector:  answer(")) << out;
    }
    CaptureStderr();
    CaptureStdout();
    EXPECT_FALSE(boolean());
    EXPECT_EQ(nullptr, pointer());
    EXPECT_EQ("", text("x"));
    nothing();
    GetCapturedStdout();
    EXPECT_EQ(4u, GetCapturedStderr().size() / std::string("*** Call to undefined behaviour:\n").size());
}

TEST_F(ConnectorTest, DefaultRunsOnlyUntilSomethingIsReachable) {
    Slave x, a;
    x.bindDefault(kDefault, &named);
    x.connectPeer(a);
    x(0);
    a.bind(kA, &named);
    x(0);
    EXPECT_EQ((std::vector<std::string>{"default", "A"}), calls);
}

TEST_F(ConnectorTest, CallIdBindingsSeeSuccessiveSequences) {
    Slave x;
    std::vector<uint64_t> seen;
    x.bindWithCallId(&seen, [](void* target, zt::CallRoute route, int) {
        static_cast<std::vector<uint64_t>*>(target)->push_back(route.serial);
        return 5;
    });
    x.bind(kA, &named);
    x(0);
    x(0);
    EXPECT_EQ(301, x(1)) << "the normal binding is called last";
    EXPECT_EQ((std::vector<uint64_t>{1, 2, 3}), seen);
}

TEST_F(ConnectorTest, InvalidatedConnectorHasNoActiveListUntilAsked) {
    Slave x;
    x.bind(kA, &named);
    x(0);
    EXPECT_NE(nullptr, x.activeList());
    x.invalidateCallTarget();
    EXPECT_EQ(nullptr, x.activeList());
    EXPECT_TRUE(x.isBound());
    EXPECT_NE(nullptr, x.activeList());
}

struct Indexed {
    std::vector<int> seen;
    static int serve(Indexed* self, int32_t index, int value) {
        self->seen.push_back(index);
        return value;
    }
};

TEST_F(ConnectorTest, BehaviourObjectsPassTheirIndexAndUnbindByValue) {
    using Object = zt::BehaviourObject<int(int), Indexed>;
    Indexed owner;
    Slave x;
    x.bindBehaviourObject(std::make_unique<Object>(3, &owner, &Indexed::serve));
    EXPECT_EQ(9, x(9));
    x.unbindBehaviourObject(Object(4, &owner, &Indexed::serve));
    EXPECT_TRUE(x.isBound()) << "a different index is not the same object";
    x.unbindBehaviourObject(Object(3, &owner, &Indexed::serve));
    EXPECT_TRUE(x.isUnbound());
    EXPECT_EQ((std::vector<int>{3}), owner.seen);
}

struct Target {
    int base = 40;
    int add(int v) { return base + v; }
};

TEST_F(ConnectorTest, MemberFunctionsBindThroughOneThunk) {
    Target t;
    Slave x, a;
    a.bind<&Target::add>(&t);
    x.connectPeer(a);
    EXPECT_EQ(42, x(2));
}

TEST_F(ConnectorTest, CloneKeepsClassRoleAndLocalOnly) {
    Slave slave;
    slave.bind(kA, &named);
    Slave other;
    slave.connectPeer(other);
    std::unique_ptr<zt::Connectable> copy = slave.clone();
    ASSERT_NE(nullptr, dynamic_cast<Slave*>(copy.get()));
    auto* directed = copy->asDirectedConnector();
    EXPECT_EQ(1, directed->role());
    EXPECT_EQ(0u, directed->slaveCount());
    EXPECT_TRUE(dynamic_cast<Slave&>(*copy).isUnbound());
    EXPECT_EQ("(unused connector)", copy->getName());

    zt::DirectedConnector<int(int)> local(1);
    local.setLocal(true);
    EXPECT_TRUE(local.clone()->asDirectedConnector()->isLocal());
    Slave localSlave;
    localSlave.setLocal(true);
    EXPECT_FALSE(localSlave.clone()->asDirectedConnector()->isLocal()) << "front ends drop the local flag";

    Peer peer;
    peer.bind(kP, &namedSignal);
    peer.setName("named");
    std::unique_ptr<zt::Connectable> peerCopy = peer.clone();
    ASSERT_NE(nullptr, dynamic_cast<Peer*>(peerCopy.get()));
    EXPECT_EQ("(unused connector)", peerCopy->getName());
    EXPECT_TRUE(dynamic_cast<Peer&>(*peerCopy).isUnbound());
}

TEST_F(ConnectorTest, DirectedDumpListsLinksAndCounts) {
    Slave x, a;
    x.setName("x");
    a.setName("a");
    a.bind(kA, &named);
    x.connectPeer(a);
    x(0);
    CaptureStdout();
    x.dump();
    std::string out = GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("), not local, connected to 1 slaves: \n    a\n  connected from 0 masters\n"))
        << out;
    EXPECT_NE(std::string::npos, out.find(": 1 normal behaviours\n0 call id behaviours\n0 normal precall bindings\n"))
        << out;
}

// Peer connectors: one call reaches the implementations of the whole group.
class PeerTest : public ConnectorTest {
protected:
    Peer p, q, r;
    void SetUp() override {
        ConnectorTest::SetUp();
        p.bind(kP, &namedSignal);
        q.bind(kQ, &namedSignal);
        r.bind(kR, &namedSignal);
        p.connectPeer(q);
        q.connectPeer(r);
    }
    std::vector<std::string> callThrough(Peer& peer) {
        calls.clear();
        peer(1);
        return calls;
    }
};

TEST_F(PeerTest, GroupOrderFollowsTheFormingConnector) {
    EXPECT_EQ((std::vector<std::string>{"P", "Q", "R"}), callThrough(p));
    q.bind(kQ2, &namedSignal);
    EXPECT_EQ((std::vector<std::string>{"R", "Q", "Q2", "P"}), callThrough(r));
    EXPECT_EQ((std::vector<std::string>{"R", "Q", "Q2", "P"}), callThrough(p)) << "the group stays until a change";
}

TEST_F(PeerTest, DisconnectSplitsTheGroup) {
    callThrough(p);
    q.disconnectPeer(r);
    EXPECT_EQ((std::vector<std::string>{"P", "Q"}), callThrough(p));
    EXPECT_EQ((std::vector<std::string>{"R"}), callThrough(r));
}

TEST_F(PeerTest, DestroyedPeerLeavesItsLinksAndGroup) {
    {
        Peer s;
        s.bind(kC, &namedSignal);
        r.connectPeer(s);
        EXPECT_EQ((std::vector<std::string>{"P", "Q", "R", "C"}), callThrough(p));
    }
    EXPECT_EQ(1u, r.peerCount());
    EXPECT_EQ((std::vector<std::string>{"P", "Q", "R"}), callThrough(p));
}

// An implementation that rewires the graph while a fan-out is running it.
struct Leaver {
    Peer* self;
    static void leave(void* target, int) {
        calls.push_back("leaver");
        static_cast<Leaver*>(target)->self->disconnectAll();
    }
};

TEST_F(PeerTest, RewiringDuringAFanOutStopsItSafely) {
    Peer s;
    Leaver leaver{&s};
    s.bind(&leaver, &Leaver::leave);
    s.bind(kC, &namedSignal);
    r.connectPeer(s);
    EXPECT_EQ((std::vector<std::string>{"P", "Q", "R", "leaver"}), callThrough(p))
        << "the group it was walking is gone, so the walk ends";
    EXPECT_EQ((std::vector<std::string>{"P", "Q", "R"}), callThrough(p));
}

TEST_F(ConnectorTest, PeerWithOnlyADefaultCallsIt) {
    Peer lone, other;
    lone.bindDefault(kDefault, &namedSignal);
    lone.connectPeer(other);
    lone(0);
    EXPECT_EQ((std::vector<std::string>{"default"}), calls);
}

TEST_F(ConnectorTest, PeerDumpShowsPeersGroupAndCounts) {
    Peer a, b;
    a.setName("a");
    b.setName("b");
    a.connectPeer(b);
    a.bindDefault(kDefault, &namedSignal);
    a(0);
    CaptureStdout();
    a.dump();
    std::string out = GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("), connected to 1 peers: \n    b\n  Peer Group @")) << out;
    EXPECT_NE(std::string::npos, out.find("\n    a\n    b\n  Active behaviour list: ")) << out;
    EXPECT_NE(std::string::npos,
              out.find("(0 normal behaviours and 0 call id behaviours)\n  0 normal local bindings\n"
                       "  0 call id local bindings\n  1 default bindings\n"))
        << out;
}

// An adaptor whose chain of one link answers every hooked call.
struct AnsweringChain : zt::InvocationChain, zt::ConnectionAdaptor {
    zt::InvocationLink link{this, reinterpret_cast<zt::UntypedFunction>(&answer)};
    std::vector<uint64_t> sequences;

    static int answer(void* target, zt::CallFrame<int, int>* frame) {
        static_cast<AnsweringChain*>(target)->sequences.push_back(frame->route->serial);
        return std::get<0>(frame->arguments) * 2;
    }
    const zt::InvocationLink* next(const zt::InvocationLink* previous) override {
        return previous ? nullptr : &link;
    }
    void makeInvocationState(zt::Connectable&, zt::InvocationState& state) override {
        state.chain = std::shared_ptr<zt::InvocationChain>(this, [](zt::InvocationChain*) {});
        state.present = true;
    }
    int decideDirectedConnection(zt::ConnectionState*, zt::DirectedConnectorBase&, zt::Connectable&, bool) override {
        return zt::kConnectLink;
    }
    int decidePeerConnection(zt::ConnectionState*, zt::PeerConnectorBase&, zt::Connectable&, bool) override {
        return zt::kConnectLink;
    }
    int decidePortConnection(zt::ConnectionState*, zt::Port&, zt::Port&) override { return zt::kConnectLink; }
    bool decideDirectedDisconnection(zt::ConnectionState*, zt::DirectedConnectorBase&, zt::Connectable&) override {
        return false;
    }
    bool decidePeerDisconnection(zt::ConnectionState*, zt::PeerConnectorBase&, zt::Connectable&) override {
        return false;
    }
    bool decidePortDisconnection(zt::ConnectionState*, zt::Port&, zt::Port&) override { return false; }
    void allLinksRemoved(zt::Connectable&) override {}
    void localChanged(zt::Connectable&, bool) override {}
    void detach() override {}
};

TEST_F(ConnectorTest, InvocationHookHandsCallsToTheAdaptorChain) {
    AnsweringChain chain;
    Slave x;
    x.setAdaptor(&chain);
    x.bindInvocationHook();
    EXPECT_EQ(42, x(21));
    EXPECT_EQ(8, x(4));
    EXPECT_EQ((std::vector<uint64_t>{1, 2}), chain.sequences);
    x.unbindInvocationHook();
    EXPECT_TRUE(x.isUnbound());
}

bool answer(void* target, int) { return *static_cast<bool*>(target); }

TEST_F(ConnectorTest, AFanOutAnswersTheLastBehavioursResult) {
    struct Case {
        bool answers[3];
        bool expected;
    } cases[] = {{{true, false, true}, true}, {{true, true, false}, false}, {{false, false, true}, true}};
    for (Case& c : cases) {
        zt::SlaveConnector<bool(int)> x;
        for (bool& a : c.answers)
            x.bind(&a, &answer);
        EXPECT_EQ(c.expected, x(0));
    }
}

// The in-call flag of `x` as each behaviour sees it; the first behaviour re-enters once.
struct InCallProbe {
    zt::SlaveConnector<void(int)> x;
    std::vector<int> seen;
    static void first(void* target, int depth) {
        auto* probe = static_cast<InCallProbe*>(target);
        probe->seen.push_back(probe->x.inCall());
        if (depth == 0)
            probe->x(1);
    }
    static void second(void* target, int) {
        auto* probe = static_cast<InCallProbe*>(target);
        probe->seen.push_back(probe->x.inCall());
    }
};

TEST_F(ConnectorTest, TheInCallFlagIsSetAndClearedNotCounted) {
    InCallProbe probe;
    probe.x.bind(&probe, &InCallProbe::first);
    probe.x.bind(&probe, &InCallProbe::second);
    EXPECT_EQ(0, probe.x.inCall());
    probe.x(0);
    // Outer first, inner first and second, then the outer second after the inner cleared it.
    EXPECT_EQ((std::vector<int>{1, 1, 1, 0}), probe.seen);
    EXPECT_EQ(0, probe.x.inCall());
}

uint64_t identity(const zt::ConnectorBase& c) { return reinterpret_cast<uintptr_t>(&c); }

TEST_F(ConnectorTest, CallRoutesStartAtOneAndAdvanceOnlyOnTheCallIdPath) {
    Slave x;
    EXPECT_EQ(identity(x), x.currentRoute().origin);
    EXPECT_EQ(1u, x.currentRoute().serial);
    EXPECT_EQ(2u, x.nextRoute().serial);
    std::vector<uint64_t> serials;
    x.bindWithCallId(&serials, [](void* target, zt::CallRoute route, int) {
        static_cast<std::vector<uint64_t>*>(target)->push_back(route.serial);
        return 0;
    });
    x(0);
    x(0);
    EXPECT_EQ((std::vector<uint64_t>{1, 2}), serials);
    EXPECT_EQ(3u, x.currentRoute().serial);
    EXPECT_EQ(4u, x.nextRoute().serial);

    // Resolving to plain behaviours makes the current route the one before the next.
    Slave y;
    y.bind(kA, &named);
    y(0);
    EXPECT_EQ(1u, y.currentRoute().serial);
    EXPECT_EQ(2u, y.nextRoute().serial);
}

// What a call-id behaviour behind a relay receives.
struct RouteLog {
    std::vector<zt::CallRoute> routes;
    static int record(void* target, zt::CallRoute route, int value) {
        static_cast<RouteLog*>(target)->routes.push_back(route);
        return value;
    }
};

TEST_F(ConnectorTest, ARelayStandsForTheBehavioursBehindIt) {
    // x is the caller, r a composite's port standing for the child's port c.
    Slave x, r, c;
    x.connectPeer(r);
    r.connectPeer(c);
    c.bind(kA, &named);
    RouteLog log;
    c.bindWithCallId(&log, &RouteLog::record);
    r.bindSelfAsCallIdBehaviour();
    EXPECT_EQ(107, x(7));
    EXPECT_EQ((std::vector<std::string>{"A"}), calls) << "reached once, through the relay";
    ASSERT_EQ(1u, log.routes.size());
    EXPECT_EQ(identity(r), log.routes[0].origin);
    EXPECT_EQ(zt::kRelayedSerial, log.routes[0].serial);

    // Unbinding removes the very binding that was added: the caller reaches the child directly.
    r.unbindSelfAsCallIdBehaviour();
    EXPECT_TRUE(r.localBindings().callId.empty());
    calls.clear();
    x(7);
    EXPECT_EQ((std::vector<std::string>{"A"}), calls);
    EXPECT_EQ(2u, log.routes.size());
    EXPECT_EQ(identity(x), log.routes[1].origin) << "a direct call passes the caller's own route";
}

TEST_F(ConnectorTest, ARelayWithNothingBehindItCallsNothing) {
    Slave x, r;
    x.connectPeer(r);
    r.bindSelfAsCallIdBehaviour();
    EXPECT_EQ(0, x(7));
    EXPECT_EQ(0, r.forwardCall({0, 1}, 7));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ConnectorTest, ARelayCycleEnds) {
    Slave x, r1, r2;
    x.connectPeer(r1);
    r1.connectPeer(r2);
    r2.connectPeer(r1);
    r1.bindSelfAsCallIdBehaviour();
    r2.bindSelfAsCallIdBehaviour();
    r2.bind(kB, &named);
    x(1);
    r1.forwardCall({0, 1}, 1);
    r2.forwardCall({0, 1}, 1);
    EXPECT_FALSE(calls.empty());
    EXPECT_LE(calls.size(), 6u);
}

TEST_F(ConnectorTest, APeerTakesAnAllOnesRouteAsAlreadyRelayed) {
    Peer p, q;
    p.connectPeer(q);
    p.bind(kP, &namedSignal);
    q.bind(kQ, &namedSignal);
    p.forwardCall({0, zt::kRelayedSerial}, 1);
    EXPECT_TRUE(calls.empty());
    p.forwardCall({0, 5}, 1);
    EXPECT_EQ((std::vector<std::string>{"P", "Q"}), calls);
}

TEST_F(ConnectorTest, ANullBehaviourObjectIsRefusedAndNothingIsBound) {
    Slave x;
    EXPECT_THROW(x.bindBehaviourObject(nullptr), std::invalid_argument);
    EXPECT_TRUE(x.isUnbound());
    EXPECT_TRUE(x.localBindings().normal.empty());
}

} // namespace
