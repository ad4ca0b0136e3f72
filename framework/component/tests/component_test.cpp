#include "framework/component/Component.h"
#include "framework/component/ComponentWithPorts.h"
#include "framework/component/StandardPorts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

vuruvi::CAInterface* fakeInterface(uintptr_t n) { return reinterpret_cast<vuruvi::CAInterface*>(n); }

// A hand-written component that records the control calls it answers.
class Probe : public zt::Component {
public:
    Probe(const std::string& name, std::vector<std::string>* log) : zt::Component(name, nullptr), log_(log) {
        controlPort().init.bind<&Probe::init>(this);
        controlPort().populateDoviMap.bind<&Probe::populate>(this);
        publishPort("irq", irq);
    }
    ~Probe() override {
        if (log_)
            log_->push_back("~" + getName());
    }
    Probe* add(const std::string& child) {
        auto owned = std::make_unique<Probe>(makeChildName(child), log_);
        Probe* raw = owned.get();
        addSubcomponent(std::move(owned));
        return raw;
    }
    std::ostream& info() { return infoStream; }

    zt::Signal irq;

private:
    void init() { log_->push_back(getInstanceName()); }
    void populate(zt::DoviInterfaceMap& map, const std::string& prefix) {
        log_->push_back("populate " + getName());
        populateDoviMap(map, prefix);
    }
    std::vector<std::string>* log_;
};

// The engine's side of the top component's "$control" port.
struct Engine {
    zt::ZTControlProtocol port;
    std::vector<std::pair<std::string, int32_t>> messages;
    Engine() { port.message.bind<&Engine::message>(this); }
    void message(const std::string& text, int32_t severity) { messages.push_back({text, severity}); }
};

TEST(Component, InstanceNamesFollowTheParentChildForm) {
    struct Case {
        const char* constructed;
        const char* nodeName;
        const char* instanceName;
        const char* belowTop;
    } cases[] = {
        {"top:cpu0", "cpu0", "top.cpu0", "cpu0"},
        {"top.cpu0:x", "x", "top.cpu0.x", "cpu0.x"},
        {"a:b:c", "c", "a:b.c", "c"},
        {"top", "top", "top", "top"},
    };
    for (const Case& c : cases) {
        Probe probe(c.constructed, nullptr);
        EXPECT_EQ(c.nodeName, probe.getName()) << c.constructed;
        EXPECT_EQ(c.instanceName, probe.getHierarchicalName()) << c.constructed;
        EXPECT_EQ(c.belowTop, zt::getInstancePathBelowTop(probe)) << c.constructed;
    }
    Probe cpu("top:cpu0", nullptr);
    EXPECT_EQ("top.cpu0.irq", cpu.irq.getHierarchicalName());
    EXPECT_EQ("top.cpu0.irq.setValue", cpu.irq.setValue.getHierarchicalName());
    EXPECT_EQ("top.cpu0:x", cpu.makeChildName("x"));
}

TEST(Component, ControlCallReachesOwnBindingThenChildrenInOrder) {
    std::vector<std::string> log;
    Engine engine;
    Probe top("top", &log);
    Probe* a = top.add("a");
    a->add("a1");
    top.add("b");
    engine.port.connect(top.findPort("$control"));
    engine.port.init();
    EXPECT_EQ((std::vector<std::string>{"top", "top.a", "top.a.a1", "top.b"}), log);
}

TEST(Component, PopulateDoviMapIsAnsweredLocallyAndForwardedWithPrefixes) {
    std::vector<std::string> log;
    Engine engine;
    Probe top("top", &log);
    Probe* a = top.add("a");
    Probe* a1 = a->add("a1");
    top.registerDoviInterface("", fakeInterface(1));
    a->registerDoviInterface("", fakeInterface(2));
    a1->registerDoviInterface("core", fakeInterface(3));
    a1->registerDoviInterface("core", fakeInterface(4));
    engine.port.connect(top.findPort("$control"));
    zt::DoviInterfaceMap map;
    engine.port.populateDoviMap(map, "");
    EXPECT_EQ((std::vector<std::string>{"populate top", "populate a", "populate a1"}), log)
        << "each component answers once";
    EXPECT_EQ((zt::DoviInterfaceMap{{"top", fakeInterface(1)}, {"top.a", fakeInterface(2)},
                                    {"top.a.a1.core", fakeInterface(3)}}),
              map);
    EXPECT_EQ(fakeInterface(3), a1->unregisterDoviInterface("core"));
    EXPECT_EQ(nullptr, a1->unregisterDoviInterface("core"));
}

TEST(Component, UndeliveredMessagesArePrintedWithTheirSeverity) {
    struct Case {
        int32_t severity;
        const char* printed;
    } cases[] = {
        {0, "WARNING: text\n"}, {1, "INFO: text\n"}, {2, "DEBUG: text\n"}, {-1, "ERROR: text\n"}, {7, "text\n"},
    };
    Probe probe("top", nullptr);
    for (const Case& c : cases) {
        CaptureStdout();
        probe.printMessage("text", c.severity);
        EXPECT_EQ(c.printed, GetCapturedStdout()) << c.severity;
    }
    CaptureStdout();
    probe.printMessagef(1, "%s=%d", "x", 5);
    probe.info() << "streamed" << std::flush;
    probe.info() << std::flush;
    EXPECT_EQ("INFO: x=5\nINFO: streamed\n", GetCapturedStdout()) << "an empty flush prints nothing";
}

TEST(ComponentDeathTest, UndeliverableFatalMessageAborts) {
    Probe probe("top", nullptr);
    EXPECT_DEATH(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            probe.printMessage("boom", -2);
        },
        "FATAL ERROR: boom");
}

TEST(Component, BoundMessageBehaviourCarriesMessagesUpTheTree) {
    std::vector<std::string> log;
    Engine engine;
    Probe top("top", &log);
    Probe* child = top.add("child");
    engine.port.connect(top.findPort("$control"));
    CaptureStdout();
    child->printMessage("fatal but delivered", -2);
    child->info() << "hello\n" << std::flush;
    EXPECT_EQ("", GetCapturedStdout());
    EXPECT_EQ((std::vector<std::pair<std::string, int32_t>>{{"fatal but delivered", -2}, {"hello\n", 1}}),
              engine.messages);
}

TEST(Component, PortDiscoveryAnswersOnlyWhenEnabled) {
    zt::Component::internal_t::slave_port_t tool;
    Probe probe("top", nullptr);
    ASSERT_TRUE(tool.connect(probe.findPort("$extra_control_port")));
    unsetenv("QZ_ENABLE_PORT_DISCOVERY");
    EXPECT_EQ(nullptr, tool.discoverPorts());
    setenv("QZ_ENABLE_PORT_DISCOVERY", "", 1);
    const zt::PortMap* ports = tool.discoverPorts();
    unsetenv("QZ_ENABLE_PORT_DISCOVERY");
    ASSERT_NE(nullptr, ports);
    EXPECT_EQ(3u, ports->size());
    EXPECT_EQ(1u, ports->count("irq"));
}

TEST(Component, ChildrenAreDestroyedInTheOrderAdded) {
    std::vector<std::string> log;
    {
        Probe top("top", &log);
        top.add("a");
        top.add("b");
    }
    EXPECT_EQ((std::vector<std::string>{"~top", "~a", "~b"}), log) << "the base deletes children after the derived part";
}

// Port publication is shared by both component bases; exercised here through the generated-code base.
class Publisher : public zt::ComponentWithPorts {
public:
    using zt::ComponentWithPorts::ComponentWithPorts;
};

TEST(ComponentWithPorts, DuplicateNameKeepsTheFirstPort) {
    Publisher c("top");
    zt::Signal first, second;
    c.publishPort("a", first);
    CaptureStdout();
    EXPECT_TRUE(c.publishPort("a", second));
    std::string out = GetCapturedStdout();
    std::ostringstream expected;
    expected << "publishPeerPort(a, (unpublished port) @" << static_cast<const void*>(&second)
             << ") : a port with that name already exists!\n";
    EXPECT_EQ(expected.str(), out);
    EXPECT_EQ(&first, &c.findPort("a"));
    EXPECT_EQ("a", second.getName());
    EXPECT_EQ(&c, second.getParent());
}

TEST(ComponentWithPorts, OnePortUnderTwoNamesAndArrayElements) {
    Publisher c("top");
    zt::Signal port, element;
    c.publishPort("x", port);
    c.publishPort("y", port);
    EXPECT_EQ(&port, c.lookupPort("x"));
    EXPECT_EQ(&port, c.lookupPort("y"));
    EXPECT_EQ("y", port.getName());
    c.publishPortArrayElement("irq", 3, element);
    EXPECT_EQ(&element, &c.findPort("irq[3]"));
    EXPECT_EQ(&element, &c.findPortElement("irq", 3));
    EXPECT_EQ(nullptr, c.lookupPortElement("irq", 4));
}

TEST(ComponentWithPorts, FailedFindListsPortsAndReturnsTheNullPort) {
    Publisher c("top");
    CaptureStdout();
    zt::Port& missing = c.findPort("nope");
    EXPECT_EQ("findPort() failed for 'nope' in top (class (anonymous namespace)::Publisher)\nPublished ports are:\n",
              GetCapturedStdout());
    EXPECT_EQ(&zt::nullPort(), &missing);
    zt::Signal s;
    c.publishPort("clk", s);
    CaptureStdout();
    c.findPort("nope");
    EXPECT_NE(std::string::npos, GetCapturedStdout().find("Published ports are:\n\tclk\tclass zt::Signal\n"));
}

TEST(ComponentWithPorts, PopulateDoviMapPrefixesAndKeepsExistingKeys) {
    Publisher c("cpu");
    c.debugInterfaces()["cpu"] = fakeInterface(1);
    c.debugInterfaces()["other"] = fakeInterface(2);
    zt::DoviInterfaceMap map{{"top.other", fakeInterface(9)}};
    c.populateDoviMap(map, "top.");
    EXPECT_EQ((zt::DoviInterfaceMap{{"top.cpu", fakeInterface(1)}, {"top.other", fakeInterface(9)}}), map);
}

} // namespace
