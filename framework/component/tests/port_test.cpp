#include "framework/component/Port.h"
#include "framework/component/ProcessObjectTable.h"
#include "framework/component/StandardPorts.h"
#include "framework/component/ZTControlProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Small protocol ports built the way every protocol class of the system is declared.
struct PortAB : zt::Port {
    zt::SlaveConnector<int(int)> a{this, "a"};
    zt::SlaveConnector<int(int)> b{this, "b"};
};
struct PortBC : zt::Port {
    zt::SlaveConnector<int(int)> b{this, "b"};
    zt::SlaveConnector<int(int)> c{this, "c"};
};
struct MasterX : zt::Port {
    zt::MasterConnector<void()> x{this, "x"};
};
struct SlaveX : zt::Port {
    zt::SlaveConnector<void()> x{this, "x"};
};

int echo(void*, int v) { return v; }

std::vector<std::string> names(const zt::Port& port) {
    std::vector<std::string> result;
    for (const auto& behaviour : port.behaviours())
        result.push_back(behaviour.name);
    return result;
}

TEST(Port, ConnectsOnlyBehavioursBothSidesHave) {
    PortAB master;
    PortBC slave;
    slave.b.bind(nullptr, &echo);
    slave.c.bind(nullptr, &echo);
    EXPECT_TRUE(master.connect(slave));
    EXPECT_EQ(0u, master.a.slaveCount());
    EXPECT_EQ(1u, master.b.slaveCount());
    EXPECT_EQ(7, master.b(7));
    EXPECT_FALSE(master.isCompatibleWith(slave)) << "a has no partner";
    EXPECT_TRUE(master.disconnectPeer(slave));
    EXPECT_TRUE(master.b.isUnbound());
}

TEST(Port, CompatibilityFollowsTheBehaviourList) {
    PortAB ab, ab2;
    PortBC bc;
    zt::Port empty;
    MasterX master;
    SlaveX slave;
    EXPECT_TRUE(ab.isCompatibleWith(ab2));
    EXPECT_FALSE(ab.isCompatibleWith(bc));
    EXPECT_TRUE(empty.isCompatibleWith(ab)) << "no behaviours fit anything";
    EXPECT_FALSE(ab.isCompatibleWith(empty));
    EXPECT_FALSE(master.isCompatibleWith(slave));
    EXPECT_FALSE(ab.isCompatibleWith(ab.a)) << "a connector is not a port";
    EXPECT_FALSE(ab.connectPeer(ab2.a));
    EXPECT_FALSE(ab.disconnectPeer(ab2.a));
}

TEST(PortDeathTest, MiswiredPairReportsAndExitsWithOne) {
    // The report goes to standard output; redirect it to standard error for the matcher.
    SlaveX slave;
    MasterX master;
    slave.setName("dev");
    master.setName("ctl");
    EXPECT_EXIT(
        {
            std::cout.rdbuf(std::cerr.rdbuf());
            slave.connect(master);
        },
        testing::ExitedWithCode(1),
        "Connecting 'x' from dev.x to ctl.x : FAILED\n\n"
        "\\*\\*\\* ERROR: incompatible 'x' behavior in port protocols.\n"
        "  Cannot connect the following two behaviors:\n"
        "    Source: \"dev.x\" \\(class zt::SlaveConnector<void \\(\\)>\\)\n"
        "    Target: \"ctl.x\" \\(class zt::MasterConnector<void \\(\\)>\\)\n\n"
        "----- detailed dumps of failing connectors -----\n"
        "SlaveConnector:  dev.x.*MasterConnector: ctl.x.*"
        "----- end detailed dumps of failing connectors -----\n\n");
}

TEST(Port, ProtocolIdSyntax) {
    struct Case {
        const char* id;
        bool valid;
    } cases[] = {
        {"Vyx::zt.Signal", true}, {"Vyx::Builtin.ControlProtocol", true}, {"_a::b_1::c.D9", true},
        {"zt.Signal", true},      {"Signal", false},                      {"Vyx::zt", false},
        {"Vyx::.Signal", false},  {"Vyx::zt. Signal", false},             {"", false},
        {"Vyx::zt.Signal.", false}, {"9x.y", false},                      {"Vyx:zt.Signal", false},
    };
    for (const Case& c : cases) {
        zt::Port port("Old::p.Id");
        EXPECT_EQ(c.valid, port.setProtocolID(c.id)) << c.id;
        EXPECT_EQ(c.valid ? c.id : "Old::p.Id", port.getProtocolID()) << c.id;
    }
}

TEST(Port, DumpShowsConnectorsAndTheProtocolLineEmptyWithoutAnId) {
    zt::Signal signal;
    signal.setName("irq");
    CaptureStdout();
    signal.dump();
    std::string out = GetCapturedStdout();
    EXPECT_EQ(0u, out.find("<<< Port: irq\nPeerConnector: irq.setValue(")) << out;
    EXPECT_NE(std::string::npos, out.find("ProtocolID : Vyx::zt.Signal\n>>> Port: irq\n")) << out;

    PortAB plain;
    CaptureStdout();
    plain.dump();
    EXPECT_NE(std::string::npos, GetCapturedStdout().find("ProtocolID : \n>>> Port: "));
}

TEST(Port, CloneIsAnUnconnectedCopyOfTheShape) {
    zt::Signal a, b;
    a.setName("published");
    a.connect(b);
    std::unique_ptr<zt::Connectable> copy = a.clone();
    zt::Port* port = copy->asPort();
    ASSERT_NE(nullptr, port);
    EXPECT_EQ("(unpublished port)", port->getName());
    EXPECT_EQ("Vyx::zt.Signal", port->getProtocolID());
    ASSERT_EQ(names(a), names(*port));
    EXPECT_EQ(a.setValue.getTypeName(), port->behaviours()[0].connector->getTypeName());
    EXPECT_EQ(0u, port->behaviours()[0].connector->asPeerConnector()->peerCount());
    EXPECT_TRUE(port->isCompatibleWith(a));
}

TEST(Port, NullPortRefusesButCanBeConnectedTo) {
    PortAB port;
    EXPECT_FALSE(zt::nullPort().connectPeer(port));
    EXPECT_TRUE(port.connect(zt::nullPort())) << "no common behaviour, nothing linked";
    EXPECT_EQ(0u, port.a.slaveCount());
    EXPECT_EQ(&zt::nullPort(), lookupProcessObject("class zt::NullPort", false))
        << "other libraries in the process find the same null port";
}

TEST(Port, TypeNamesReadAsClassNames) {
    zt::Port port;
    EXPECT_EQ("class zt::Port", port.getTypeName());
    EXPECT_EQ("class zt::Signal", zt::Signal().getTypeName());
}

TEST(ControlProtocol, BehavioursInProtocolOrder) {
    zt::ZTControlProtocol control;
    EXPECT_EQ("Vyx::Builtin.ControlProtocol", control.getProtocolID());
    EXPECT_EQ((std::vector<std::string>{"configure", "init", "interconnect", "reset", "loadApplicationFile",
                                        "serializeState", "interrupt", "disconnect", "terminate", "populateDoviMap",
                                        "step", "getProperty", "bypass", "callSimEngine", "run", "stop", "idle",
                                        "quit", "setSimulationEngine", "message", "setParameterAttribute"}),
              names(control));
    zt::ZTControlProtocol other;
    EXPECT_TRUE(control.isCompatibleWith(other));
    EXPECT_TRUE(control.connect(other));
}

// Standard port classes.
TEST(Signal, UnconnectedSignalDoesNothingQuietly) {
    zt::Signal signal;
    CaptureStdout();
    testing::internal::CaptureStderr();
    signal.setValue(zt::Signal::Set);
    EXPECT_EQ("", GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(0, zt::Signal::Set);
    EXPECT_EQ(1, zt::Signal::Clear);
}

TEST(Signal, ConnectedSignalsReachEveryImplementation) {
    zt::Signal a, b;
    std::vector<std::pair<char, zt::Signal::State>> seen;
    struct Sink {
        std::vector<std::pair<char, zt::Signal::State>>* seen;
        char who;
        void set(zt::Signal::State s) { seen->push_back({who, s}); }
    } sinkA{&seen, 'a'}, sinkB{&seen, 'b'};
    a.setValue.bind<&Sink::set>(&sinkA);
    b.setValue.bind<&Sink::set>(&sinkB);
    a.connect(b);
    a.setValue(zt::Signal::Clear);
    b.setValue(zt::Signal::Set);
    EXPECT_EQ((std::vector<std::pair<char, zt::Signal::State>>{
                  {'a', zt::Signal::Clear}, {'b', zt::Signal::Clear}, {'a', zt::Signal::Set}, {'b', zt::Signal::Set}}),
              seen);
}

TEST(Signal, DestroyedPortLeavesNoPeerBehind) {
    zt::Signal survivor;
    int seen = 0;
    survivor.setValue.bind(&seen, [](void* target, zt::Signal::State) { ++*static_cast<int*>(target); });
    {
        zt::Signal gone;
        survivor.connect(gone);
        survivor.setValue(zt::Signal::Set);
    }
    survivor.setValue(zt::Signal::Clear);
    EXPECT_EQ(2, seen);
    EXPECT_EQ(0u, survivor.setValue.peerCount());
}

TEST(PChannel, DefaultsAnswerOneAndDropActivity) {
    zt::PChannel controller, device;
    EXPECT_EQ(1u, device.prequest(5));
    device.pactive(3);
    controller.connect(device);
    EXPECT_EQ(1u, controller.prequest(5));
    device.prequest.bind(nullptr, [](void*, uint32_t r) { return zt::PChannel::presp_t(r + 1); });
    EXPECT_EQ(6u, controller.prequest(5));
}

TEST(PCIDevice2Client, PairsAllSevenBehavioursAndNoneWithASignal) {
    zt::PCIDevice2Client_port_t device, client;
    zt::Signal signal;
    EXPECT_EQ(7u, device.behaviours().size());
    EXPECT_TRUE(device.connect(client));
    EXPECT_EQ(1u, device.identify.slaveCount());
    EXPECT_EQ(1u, client.generate_MSI_X.masterCount());
    EXPECT_TRUE(device.connect(signal));
    EXPECT_EQ(0u, signal.setValue.peerCount());
}

} // namespace
