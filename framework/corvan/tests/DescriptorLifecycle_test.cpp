// The order in which a descriptor-built component comes to life, answers its control
// behaviours and goes again, seen through recording ports, children and members.

#include "framework/corvan/DescriptorComponent.h"

#include "framework/corvan/tests/CorvanTestSupport.h"
#include "framework/debug/DoviBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using namespace corvan_test;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

namespace {

zt::DescriptorComponent* described(zt::Node* node) { return dynamic_cast<zt::DescriptorComponent*>(node); }

// Logs being made, its first connection (with its name, which it has only once published, and
// its owner's "level" parameter at that moment) and its destruction.
class RecordingPort : public zt::Port {
public:
    RecordingPort() : zt::Port("Test::test.Record") { eventLog().push_back("make port"); }
    ~RecordingPort() override { eventLog().push_back("destroy " + getHierarchicalName()); }

    struct Connector : zt::PeerConnector<void(int32_t)> {
        using zt::PeerConnector<void(int32_t)>::PeerConnector;
        bool connectPeerWithAdaptor(zt::Connectable& peer, zt::ConnectionState* state) override {
            zt::Node* port = getParent();
            zt::DescriptorComponent* owner = port ? described(port->getParent()) : nullptr;
            eventLog().push_back("connect " + port->getHierarchicalName() + " to " +
                                 peer.getParent()->getHierarchicalName() + " level " +
                                 std::to_string(owner ? owner->intParameter("level") : -1));
            return zt::PeerConnector<void(int32_t)>::connectPeerWithAdaptor(peer, state);
        }
    } value{this, "value"};
};

const zt::ComponentBehaviours kLogBuilt{[](zt::DescriptorComponent& c) {
    logEvent("built level " + std::to_string(c.intParameter("level")), c);
}};

const zt::ParameterRow kLevel{"level", vuruvi::DOVI_PARAM_INT, 0, 0, 100, "", "Level", false, true, 0x30000001};

const zt::ComponentDescriptor kTreeLeaf{
    "TreeLeaf", nullptr, {kLevel}, {{"p", &zt::makePort<RecordingPort>}}, {}, {}, false, "", &kLogBuilt};

const zt::ComponentDescriptor kTreeMid{
    "TreeMid", nullptr, {kLevel}, {{"p", &zt::makePort<RecordingPort>}},
    {{"x", &zt::descriptorFactory<kTreeLeaf>, {{"level", nullptr, "level"}}},
     {"y", &zt::descriptorFactory<kTreeLeaf>, {{"level", "9", nullptr}}}},
    {{"x.p", "y.p"}, {"p", "x.p"}}, false, "", &kLogBuilt};

const zt::ComponentDescriptor kTreeTop{
    "TreeTop", nullptr, {kLevel}, {{"p", &zt::makePort<RecordingPort>}},
    {{"mid", &zt::descriptorFactory<kTreeMid>, {{"level", nullptr, "level"}}}},
    {{"p", "mid.p"}}, false, "", &kLogBuilt};

class LifecycleTest : public testing::Test {
protected:
    void SetUp() override { eventLog().clear(); }
};

TEST_F(LifecycleTest, PortsThenChildrenInRowOrderThenPublishingAndConnectionsThenValues) {
    {
        auto top = instantiate(zt::descriptorFactory<kTreeTop>(), "top", {{"level", "5"}});
        EXPECT_THAT(eventLog(), ElementsAre("make port",  // top's
                                            "make port",  // mid's
                                            "make port", "built level 5:top.mid.x",  // bound from mid's map
                                            "make port", "built level 9:top.mid.y",  // fixed
                                            "connect top.mid.x.p to top.mid.y.p level 5",  // x's, built
                                            "connect top.mid.p to top.mid.x.p level 0",
                                            "built level 5:top.mid",
                                            "connect top.p to top.mid.p level 0",
                                            "built level 5:top"));
        eventLog().clear();
    }
    // Own ports go before any child, and the children in creation order, each depth first.
    EXPECT_THAT(eventLog(), ElementsAre("destroy top.p", "destroy top.mid.p", "destroy top.mid.x.p",
                                        "destroy top.mid.y.p"));
}

// A hand-written child that implements every walked behaviour and records each call.
class RecordingChild : public zt::Component {
public:
    RecordingChild(const std::string& name, zt::SimulationContext* context) : zt::Component(name, context) {
        zt::ZTControlProtocol& c = controlPort();
        c.init.bind(this, [](void* self) { record(self, "init"); });
        c.reset.bind(this, [](void* self, int32_t) { record(self, "reset"); });
        c.disconnect.bind(this, [](void* self) { record(self, "disconnect"); });
        c.terminate.bind(this, [](void* self) { record(self, "terminate"); });
        c.loadApplicationFile.bind(this, [](void* self, const std::string& file) { record(self, "load " + file); });
        c.populateDoviMap.bind(this, [](void* self, zt::DoviInterfaceMap&, const std::string&) {
            record(self, "populateDoviMap");
        });
    }
    ~RecordingChild() override { eventLog().push_back("delete " + getHierarchicalName()); }

private:
    static void record(void* self, const std::string& what) {
        logEvent(what, *static_cast<RecordingChild*>(self));
    }
};

class RecordingChildFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& name, zt::SimulationContext* context,
                                   const zt::Params&) override {
        return new RecordingChild(name, context);
    }
};

zt::ComponentFactory* recordingChildFactory() { return new RecordingChildFactory; }

// Own statements of every placed behaviour; as the behaviour's own routine they walk the
// children themselves, between two lines of their own.
template <class Connector>
void placed(zt::DescriptorComponent& c, const char* what, Connector zt::ZTControlProtocol::*behaviour,
            zt::Placement placement) {
    logEvent(std::string("own ") + what, c);
    if (placement == zt::Placement::OwnRoutine) {
        c.walk(behaviour);
        logEvent(std::string("own ") + what + " done", c);
    }
}

struct PlacementCase {
    const char* behaviour;
    zt::Placement placement;
    std::vector<std::string> expected;
};

TEST_F(LifecycleTest, EachPlacementPutsTheOwnStatementsAroundTheWalk) {
    using P = zt::Placement;
    const std::vector<std::string> walk = {"x:top.a", "x:top.c"};
    auto with = [](std::vector<std::string> lines, const char* behaviour) {
        for (std::string& line : lines)
            if (line[0] == 'x')
                line = behaviour + line.substr(1);
        return lines;
    };
    std::vector<PlacementCase> cases;
    for (const char* behaviour : {"init", "reset", "disconnect", "terminate"}) {
        const std::string own = std::string("own ") + behaviour + ":top";
        cases.push_back({behaviour, P::BeforeWalk, with({own, "x:top.a", "x:top.c"}, behaviour)});
        cases.push_back({behaviour, P::AfterWalk, with({"x:top.a", "x:top.c", own}, behaviour)});
        cases.push_back({behaviour, P::OwnRoutine,
                         with({own, "x:top.a", "x:top.c", std::string("own ") + behaviour + " done:top"}, behaviour)});
    }
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(std::string(c.behaviour) + " placement " + std::to_string(int(c.placement)));
        zt::ComponentBehaviours hooks;
        hooks.init = [](zt::DescriptorComponent& d) {
            placed(d, "init", &zt::ZTControlProtocol::init, d.descriptor().behaviours->initPlacement);
        };
        hooks.reset = [](zt::DescriptorComponent& d, int32_t) {
            logEvent("own reset", d);
            if (d.descriptor().behaviours->resetPlacement == zt::Placement::OwnRoutine) {
                d.walk(&zt::ZTControlProtocol::reset, 3);
                logEvent("own reset done", d);
            }
        };
        hooks.disconnect = [](zt::DescriptorComponent& d) {
            placed(d, "disconnect", &zt::ZTControlProtocol::disconnect, d.descriptor().behaviours->disconnectPlacement);
        };
        hooks.terminate = [](zt::DescriptorComponent& d) {
            placed(d, "terminate", &zt::ZTControlProtocol::terminate, d.descriptor().behaviours->terminatePlacement);
        };
        hooks.initPlacement = hooks.resetPlacement = hooks.disconnectPlacement = hooks.terminatePlacement =
            c.placement;
        // "b" implements none of the behaviours and is skipped.
        const zt::ComponentDescriptor parent{
            "Placed", nullptr, {}, {},
            {{"a", &recordingChildFactory, {}}, {"b", &plainFactory, {}}, {"c", &recordingChildFactory, {}}},
            {}, false, "", &hooks};
        zt::DescriptorComponent top(parent, "top", nullptr, {});
        Driver driver(top);
        const std::string behaviour = c.behaviour;
        eventLog().clear();
        if (behaviour == "init")
            driver.control().init();
        else if (behaviour == "reset")
            driver.control().reset(3);
        else if (behaviour == "disconnect")
            driver.control().disconnect();
        else
            driver.control().terminate();
        EXPECT_THAT(eventLog(), ElementsAreArray(c.expected));
        eventLog().clear();
    }
}

TEST_F(LifecycleTest, ControlBehavioursALeafAndACompositeAnswer) {
    const zt::ComponentDescriptor leaf{"Leaf", nullptr, {}, {}, {}, {}, false, "", nullptr};
    const zt::ComponentDescriptor composite{"Composite", nullptr, {}, {}, {{"a", &recordingChildFactory, {}}},
                                            {}, false, "", nullptr};
    for (const zt::ComponentDescriptor* descriptor : {&leaf, &composite}) {
        SCOPED_TRACE(descriptor->type);
        zt::DescriptorComponent top(*descriptor, "top", nullptr, {});
        Driver driver(top);
        zt::ZTControlProtocol& c = driver.control();
        for (zt::ConnectorBase* bound :
             std::initializer_list<zt::ConnectorBase*>{&c.configure, &c.init, &c.interconnect, &c.reset,
                                                       &c.loadApplicationFile, &c.serializeState, &c.disconnect,
                                                       &c.terminate, &c.populateDoviMap, &c.step, &c.getProperty,
                                                       &c.bypass, &c.run, &c.stop, &c.idle, &c.setSimulationEngine})
            EXPECT_TRUE(bound->isBound()) << bound->getName();
        EXPECT_TRUE(c.interrupt.isUnbound());
        EXPECT_TRUE(c.setParameterAttribute.isUnbound());
        EXPECT_EQ(c.bypass("anything"), "");
        eventLog().clear();
        c.step();
        c.interconnect();
        c.run();
        c.stop();
        c.setSimulationEngine(nullptr);
        EXPECT_TRUE(eventLog().empty());
    }
}

// Counts what a declared member is asked to do, in a log shared with the ports.
int membersAlive = 0;
const zt::MemberKind kCountedMember{
    [] () -> void* {
        ++membersAlive;
        return new int(0);
    },
    [](void* object) {
        --membersAlive;
        eventLog().push_back("destroy member " + std::to_string(*static_cast<int*>(object)));
        delete static_cast<int*>(object);
    },
    [](void* object) { eventLog().push_back("revoke " + std::to_string(++*static_cast<int*>(object))); },
};

TEST_F(LifecycleTest, DeclaredMembersAreRevokedAfterThePrologueOfEveryResetAndDestroyedAfterThePorts) {
    static const zt::ComponentBehaviours kResetLog{
        nullptr, nullptr, nullptr, nullptr, [](zt::DescriptorComponent& c, int32_t) { logEvent("own reset", c); }};
    const zt::ComponentDescriptor d{"Members", nullptr, {}, {{"q", &zt::makePort<RecordingPort>, 2},
                                                             {"p", &zt::makePort<RecordingPort>}},
                                    {{"a", &recordingChildFactory, {}}}, {}, false, "", &kResetLog,
                                    false, {{"group", &kCountedMember}}};
    membersAlive = 0;
    {
        zt::DescriptorComponent top(d, "top", nullptr, {});
        ASSERT_NE(top.member("group"), nullptr);
        EXPECT_EQ(top.member("none"), nullptr);
        Driver driver(top);
        eventLog().clear();
        driver.control().reset(0);
        driver.control().reset(0);
        EXPECT_THAT(eventLog(), ElementsAre("revoke 1", "own reset:top", "reset:top.a", "revoke 2", "own reset:top",
                                            "reset:top.a"));
        eventLog().clear();
    }
    EXPECT_THAT(eventLog(), ElementsAre("destroy top.p", "destroy top.q[1]", "destroy top.q[0]", "destroy member 2",
                                        "delete top.a"));
    EXPECT_EQ(membersAlive, 0);
}

TEST_F(LifecycleTest, DeletingThroughTheSerializableBaseDestroysOnce) {
    const zt::ComponentDescriptor d{"Members", nullptr, {}, {}, {{"a", &recordingChildFactory, {}}}, {}, false, "",
                                    nullptr, false, {{"group", &kCountedMember}}};
    membersAlive = 0;
    cp::Serializable* serializable = new zt::DescriptorComponent(d, "top", nullptr, {});
    eventLog().clear();
    delete serializable;
    EXPECT_THAT(eventLog(), ElementsAre("destroy member 0", "delete top.a"));
    EXPECT_EQ(membersAlive, 0);
}

TEST_F(LifecycleTest, TerminateRunsOnceDeletesRunObjectsBeforeTheAdaptorAndNeedsNoConfigure) {
    static int terminations = 0;
    static bool adaptorStillThere = false;
    static const zt::ComponentBehaviours kTerminate = [] {
        zt::ComponentBehaviours b;
        b.terminate = [](zt::DescriptorComponent& c) {
            ++terminations;
            zt::DoviInterfaceMap map;
            c.populateDoviMap(map, "");
            adaptorStillThere = map.count("top") == 1;
        };
        b.terminatePlacement = zt::Placement::AfterWalk;
        return b;
    }();
    const zt::ComponentDescriptor d{"Terminated", nullptr, {}, {}, {{"a", &recordingChildFactory, {}}}, {}, true,
                                    "", &kTerminate};
    for (bool configured : {true, false}) {
        SCOPED_TRACE(configured ? "configured" : "never configured");
        terminations = 0;
        adaptorStillThere = false;
        zt::DescriptorComponent top(d, "top", nullptr, {});
        Driver driver(top);
        if (configured)
            driver.control().configure({});
        eventLog().clear();
        driver.control().terminate();
        driver.control().terminate();
        EXPECT_EQ(terminations, 1);
        EXPECT_EQ(adaptorStillThere, configured);
        EXPECT_EQ(std::count(eventLog().begin(), eventLog().end(), "terminate:top.a"), 1)
            << "the children are terminated once too";
        zt::DoviInterfaceMap after;
        top.populateDoviMap(after, "");
        EXPECT_EQ(after.count("top"), 0u);
    }
}

TEST_F(LifecycleTest, AFileLoadedTwiceIsListedOnceAndReachesTheChildrenTwice) {
    const zt::ComponentDescriptor d{"Loader", nullptr, {}, {},
                                    {{"a", &recordingChildFactory, {}}, {"b", &plainFactory, {}},
                                     {"c", &recordingChildFactory, {}}},
                                    {}, true, "", nullptr};
    zt::DescriptorComponent top(d, "top", nullptr, {});
    Driver driver(top);
    driver.control().configure({});
    zt::DoviInterfaceMap map;
    top.populateDoviMap(map, "");
    auto* adaptor = dynamic_cast<zt::DoviBase*>(map["top"]);
    ASSERT_NE(adaptor, nullptr);
    zt::DoviProtocol& port = adaptor->doviPort();

    std::map<std::string, std::string> listed{{"stale", "x"}};
    port.GetApplicationsAndCommandLineParams(listed);
    EXPECT_TRUE(listed.empty()) << "the caller's map is replaced";

    eventLog().clear();
    port.LoadApplicationFile("image.axf");
    port.LoadApplicationFile("image.axf");
    port.LoadApplicationFile("boot.bin");
    EXPECT_THAT(eventLog(), ElementsAre("load image.axf:top.a", "load image.axf:top.c", "load image.axf:top.a",
                                        "load image.axf:top.c", "load boot.bin:top.a", "load boot.bin:top.c"));
    port.GetApplicationsAndCommandLineParams(listed);
    EXPECT_THAT(listed, ElementsAre(std::pair<const std::string, std::string>{"boot.bin", ""},
                                    std::pair<const std::string, std::string>{"image.axf", ""}));

    std::string value = "stale";
    EXPECT_EQ(port.GetProperty("nothing", value), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(value, "");
    driver.control().terminate();
}

TEST_F(LifecycleTest, TheDebugMapAsksEachChildOnceAndKeepsWhatTheCallerHolds) {
    const zt::ComponentDescriptor d{"Mapped", nullptr, {}, {},
                                    {{"a", &recordingChildFactory, {}}, {"b", &zt::descriptorFactory<kLeaf>, {}}},
                                    {}, true, "", nullptr};
    zt::DescriptorComponent top(d, "top", nullptr, {});
    Driver driver(top);
    eventLog().clear();
    driver.control().configure({});
    EXPECT_THAT(eventLog(), ElementsAre("configure:top.b", "populateDoviMap:top.a"))
        << "the map is built in configure, after the children";

    eventLog().clear();
    zt::DoviInterfaceMap first;
    driver.control().populateDoviMap(first, "sim.");
    zt::DoviInterfaceMap second;
    auto* held = reinterpret_cast<vuruvi::CAInterface*>(&second);
    second["top.b"] = held;
    driver.control().populateDoviMap(second, "");
    EXPECT_TRUE(eventLog().empty()) << "no child is asked again";
    EXPECT_THAT(first, testing::Contains(testing::Key("sim.top.b")));
    EXPECT_EQ(second["top.b"], held);
    EXPECT_NE(second["top"], nullptr);
    driver.control().terminate();
}

} // namespace

namespace {

// The address-map side of a bus decoder: records every window asked for and answers each with
// a port of its own.
class WindowPort : public zt::Port {
public:
    zt::SlaveConnector<zt::Port*(uint64_t, uint64_t, uint64_t, uint64_t)> mapRange{this, "mapRange"};
    zt::SlaveConnector<void(zt::Port*)> unmapRange{this, "unmapRange"};
    zt::SlaveConnector<zt::Port*()> mapDefault{this, "mapDefault"};
};

class DecoderStandIn : public zt::Component {
public:
    DecoderStandIn(const std::string& name, zt::SimulationContext* context) : zt::Component(name, context) {
        publishPort("devud_m_range", ranges);
        ranges.mapRange.bind<&DecoderStandIn::map>(this);
    }

    zt::Port* map(uint64_t start, uint64_t end, uint64_t targetStart, uint64_t targetEnd) {
        char text[96];
        std::snprintf(text, sizeof text, "map 0x%llx..0x%llx as 0x%llx..0x%llx", (unsigned long long)start,
                      (unsigned long long)end, (unsigned long long)targetStart, (unsigned long long)targetEnd);
        eventLog().push_back(text);
        outputs.push_back(std::make_unique<ValuePort>());
        publishPortArrayElement("out", static_cast<uint32_t>(outputs.size() - 1), *outputs.back());
        return outputs.back().get();
    }

    WindowPort ranges;
    std::vector<std::unique_ptr<ValuePort>> outputs;
};

class DecoderFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& name, zt::SimulationContext* context,
                                   const zt::Params&) override {
        return new DecoderStandIn(name, context);
    }
};

zt::ComponentFactory* decoderFactory() { return new DecoderFactory; }

using zt::ConnectionKind;

const zt::ComponentDescriptor kRows{
    "Rows", nullptr, {},
    {{"ctl", &zt::makePort<ValuePort>, 0, true},
     {"elem", &zt::makePort<ValuePort>, 0, true},
     {"from", &zt::makePort<RecordingPort>, 2},
     {"to", &zt::makePort<RecordingPort>, 2}},
    {{"decoder", &decoderFactory, {}},
     {"a", &zt::descriptorFactory<kLeaf>, {}},
     {"b", &zt::descriptorFactory<kLeaf>, {}},
     {"pair", &zt::descriptorFactory<kPair>, {}}},
    {{"from", "to", ConnectionKind::ArrayLoop},
     {"decoder", "a.out", ConnectionKind::Range, 0x10000, 0x1ffff},
     {"ctl", "b.out"},
     {"decoder", "b.out", ConnectionKind::Range, 0x08000000, 0x0bffffff},
     {"elem", "pair.in[1]"}},
    false, "", nullptr};

TEST_F(LifecycleTest, ConnectionRowsOfEveryKind) {
    auto top = instantiate(zt::descriptorFactory<kRows>(), "top");
    auto& rows = *described(top.get());
    std::vector<std::string> made;
    for (const std::string& line : eventLog())
        if (line.rfind("map", 0) == 0 || line.rfind("connect", 0) == 0)
            made.push_back(line);
    EXPECT_THAT(made, ElementsAre("map 0x10000..0x1ffff as 0x0..0xffff", "map 0x8000000..0xbffffff as 0x0..0x3ffffff",
                                  "connect top.from[0] to top.to[0] level 0",
                                  "connect top.from[1] to top.to[1] level 0"))
        << "windows relative to their start; array loops last, element i to element i only";

    auto& decoder = static_cast<DecoderStandIn&>(*rows.child("decoder"));
    EXPECT_EQ(decoder.ranges.mapRange.masterCount(), 0u) << "the address-map port is let go after each window";

    eventLog().clear();
    decoder.outputs.at(0)->setValue(1);
    decoder.outputs.at(1)->setValue(2);
    static_cast<ValuePort*>(rows.internalPort("ctl"))->setValue(3);
    static_cast<ValuePort*>(rows.internalPort("elem"))->setValue(4);
    EXPECT_THAT(eventLog(), ElementsAre("value 1:top.a", "value 2:top.b", "value 3:top.b", "value 4:top.pair.a",
                                        "value 4:top.pair.b"));
    EXPECT_EQ(rows.lookupPort("ctl"), nullptr) << "internal ports are never published";
    EXPECT_NE(rows.lookupPort("from[1]"), nullptr);
}

class OddPort : public zt::Port {
public:
    OddPort() : zt::Port("Test::test.Value") {}
    zt::PeerConnector<void(uint64_t)> setValue{this, "setValue"};
};

const zt::ComponentDescriptor kOdd{
    "Odd", nullptr, {}, {{"odd", &zt::makePort<OddPort>}}, {{"a", &zt::descriptorFactory<kLeaf>, {}}},
    {{"odd", "a.out"}}, false, "", nullptr};

TEST_F(LifecycleTest, APairOfIncompatibleBehavioursEndsTheProcess) {
    EXPECT_EXIT(
        {
            printToStandardError();
            instantiate(zt::descriptorFactory<kOdd>(), "top");
        },
        testing::ExitedWithCode(1),
        "Connecting 'setValue' from top.odd.setValue to top.a.out.setValue : FAILED\n\n"
        "\\*\\*\\* ERROR: incompatible 'setValue' behavior in port protocols\\.");
}

} // namespace

namespace {

TEST_F(LifecycleTest, TheResetPrologueComesBeforeAnOwnResetRoutine) {
    static const zt::ComponentBehaviours kOwnReset = [] {
        zt::ComponentBehaviours b;
        b.reset = [](zt::DescriptorComponent& c, int32_t level) {
            logEvent("own reset", c);
            c.walk(&zt::ZTControlProtocol::reset, level);
        };
        b.resetPlacement = zt::Placement::OwnRoutine;
        return b;
    }();
    // The domain configuration names a parameter the type does not have: a prior error.
    const zt::ComponentDescriptor d{"Broken", kBrokenProperties, {}, {}, {{"a", &recordingChildFactory, {}}}, {},
                                    false, "", &kOwnReset};
    zt::DescriptorComponent top(d, "top", nullptr, {});
    zt::ZTControlProtocol engine;
    engine.connect(top.findPort("$control"));
    engine.message.bind(nullptr, [](void*, const std::string& text, int32_t level) {
        eventLog().push_back(std::to_string(level) + " " + text.substr(0, text.find('\n')));
    });
    engine.init();
    eventLog().clear();
    engine.reset(0);
    EXPECT_THAT(eventLog(), ElementsAre("-2 Shutting down due to prior errors.", "own reset:top", "reset:top.a"));
}

} // namespace

namespace {

TEST_F(LifecycleTest, ABoundSettingCarriesTheValueAsTheOwnParameterStoresIt) {
    const zt::ComponentDescriptor d{
        "Narrow", nullptr,
        {{"narrow", vuruvi::DOVI_PARAM_INT, 1, 0, 4, "", "Narrow", false, true, 0x30000002}},
        {}, {{"x", &zt::descriptorFactory<kTreeLeaf>, {{"level", nullptr, "narrow"}}}}, {}, false, "", nullptr};
    struct Case {
        const char* given;
        int64_t childLevel;
    };
    for (const Case& c : {Case{"9", 4}, Case{"3", 3}, Case{"", 1}, Case{"many", 1}}) {
        SCOPED_TRACE(c.given);
        zt::DescriptorComponent top(d, "top", nullptr, {{"narrow", c.given}});
        EXPECT_EQ(described(top.child("x"))->intParameter("level"), c.childLevel);
        EXPECT_EQ(top.intParameter("narrow"), c.childLevel);
    }
}

} // namespace
