#include "platform/glue/ProtocolCatalogue.h"

#include "framework/component/CorvanBinding.h"
#include "framework/devud/Remap.h"
#include "framework/timing/ClockSignal.h"
#include "framework/timing/ClockTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Lets a test make the next allocation fail. The replacement pair is malloc and free, which the
// compiler cannot see matching across the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> failNextAllocation{false};
}
void* operator new(size_t size) {
    if (failNextAllocation.exchange(false))
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using namespace Tovo4_RD_Halvard_NMS;
namespace proto = glue::proto;

std::vector<std::string> calls;

class Connections : public testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

struct Recorder {
    std::string name;
    pv::Tx_Result status = pv::Tx_Result::OK;
    pv::Tx_Result read(pv::ReadTransaction) {
        calls.push_back(name + ".read");
        return status;
    }
    void setValue(zt::Signal::State s) { calls.push_back(name + "=" + std::to_string(s)); }
    void cancel() { calls.push_back(name + ".cancel"); }
    std::string property(const std::string& key) { return name + ":" + key; }
};

// Generated and framework ports of one protocol connect either way round: the end that
// connects calls, the other implements.
TEST_F(Connections, GeneratedAndFrameworkPortsConnectBothWays) {
    Recorder r{"r"};
    {
        DEVud_93 master;
        pv::Bus slave;
        slave.read.bind<&Recorder::read>(&r);
        EXPECT_TRUE(master.isCompatibleWith(slave));
        master.connect(slave);
        EXPECT_EQ(pv::Tx_Result::OK, master[proto::DEVud::read](pv::ReadTransaction{}));
    }
    {
        pv::Bus master;
        DEVud_93 slave;
        slave[proto::DEVud::read].bind<&Recorder::read>(&r);
        master.connect(slave);
        master.read(pv::ReadTransaction{});
    }
    {
        Signal_93 generated;
        zt::Signal framework;
        framework.setValue.bind<&Recorder::setValue>(&r);
        generated.connect(framework);
        generated[proto::Signal::setValue](zt::Signal::Set);
        zt::Signal writer;
        Signal_93 reader;
        reader[proto::Signal::setValue].bind<&Recorder::setValue>(&r);
        writer.connect(reader);
        writer.setValue(zt::Signal::Clear);
    }
    {
        zt::ZTControlProtocol engine;
        Builtin__ControlProtocol_93 component;
        component[proto::Builtin__ControlProtocol::getProperty].bind<&Recorder::property>(&r);
        engine.connect(component);
        EXPECT_EQ("r:name", engine.getProperty("name"));
    }
    {
        TimerControl_93 user;
        zt::TimerControl timer;
        timer.cancel.bind<&Recorder::cancel>(&r);
        user.connect(timer);
        user.protocol().call<proto::TimerControl::cancel>();
    }
    {
        zt::ClockSignal library;
        ClockSignal_93 generated;
        zt::FrequencyConstant1Hz source("one");
        generated[proto::ClockSignal::getClock].bind(&source, [](void* s) {
            return static_cast<zt::v1_scheduler::FrequencySource*>(static_cast<zt::FrequencyConstant1Hz*>(s));
        });
        library.connect(generated);
        EXPECT_EQ(&source, library.getClock());
    }
    EXPECT_EQ((std::vector<std::string>{"r.read", "r.read", "r=0", "r=1", "r.cancel"}), calls);
}

TEST_F(Connections, AMismatchedPairStillExitsWithStatusOne) {
    EXPECT_EXIT(
        {
            TimerControl_93 narrow;
            zt::TimerControl64 wide;
            narrow.connect(wide);
        },
        testing::ExitedWithCode(1), "");
    TimerControl_93 narrow;
    zt::TimerControl64 wide;
    EXPECT_FALSE(narrow.isCompatibleWith(wide));
}

TEST_F(Connections, ATransactionFanOutReturnsTheLastStatus) {
    Recorder ok{"ok"}, error{"error", pv::Tx_Result::SLVERR};
    DEVud_93 master, first, second;
    first[proto::DEVud::read].bind<&Recorder::read>(&ok);
    second[proto::DEVud::read].bind<&Recorder::read>(&error);
    master.connect(first);
    master.connect(second);
    EXPECT_EQ(pv::Tx_Result::SLVERR, master.protocol().call<proto::DEVud::read>(pv::ReadTransaction{}));
    EXPECT_EQ((std::vector<std::string>{"ok.read", "error.read"}), calls);
}

TEST_F(Connections, EveryWriteOnASignalLineReachesEveryMemberTheWritersOwnIncluded) {
    Recorder a{"a"}, b{"b"}, c{"c"};
    Signal_93 pa, pb, pc;
    pa[proto::Signal::setValue].bind<&Recorder::setValue>(&a);
    pb[proto::Signal::setValue].bind<&Recorder::setValue>(&b);
    pc[proto::Signal::setValue].bind<&Recorder::setValue>(&c);
    pa.connect(pb);
    pb.connect(pc);
    pa[proto::Signal::setValue](zt::Signal::Set);
    pc[proto::Signal::setValue](zt::Signal::Clear);
    // No wired-OR: the last writer's level is what every member saw last.
    EXPECT_EQ((std::vector<std::string>{"a=0", "b=0", "c=0", "a=1", "b=1", "c=1"}), calls);
}

TEST_F(Connections, ATextReachesEveryPeerWhole) {
    struct Printer {
        std::vector<std::string> texts;
        void print(uint32_t, std::string text) { texts.push_back(std::move(text)); }
    } printers[3];
    DX630CppToRuma_93 ports[3];
    for (int i = 0; i < 3; ++i)
        ports[i][proto::DX630CppToRuma::message_printer].bind<&Printer::print>(&printers[i]);
    ports[0].connect(ports[1]);
    ports[0].connect(ports[2]);
    const std::string text(100, 'x');
    ports[1].protocol().call<proto::DX630CppToRuma::message_printer>(7u, text);
    for (const Printer& p : printers)
        EXPECT_EQ(std::vector<std::string>{text}, p.texts);
}

TEST_F(Connections, DestroyingAConnectedPortLeavesThePeerUndefined) {
    Recorder r{"r"};
    Signal_93 writer;
    auto reader = std::make_unique<Signal_93>();
    (*reader)[proto::Signal::setValue].bind<&Recorder::setValue>(&r);
    writer.connect(*reader);
    writer.protocol().call<0>(zt::Signal::Set);
    reader.reset();
    EXPECT_TRUE(writer[proto::Signal::setValue].isUnbound());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    writer.protocol().call<0>(zt::Signal::Clear);
    EXPECT_EQ("*** Call to undefined behaviour:\n", testing::internal::GetCapturedStderr());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::vector<std::string>{"r=0"}, calls);
}

TEST_F(Connections, TheImplementationReturnsWhatTheBehaviourReturns) {
    static int generator;
    PVTransactionMaster_93 port, owner;
    owner[proto::PVTransactionMaster::createStreamingTransactionGenerator].bind(&generator, [](void* g) {
        return reinterpret_cast<pv::StreamingTransactionGenerator*>(g);
    });
    port.connect(owner);
    protocol_PVTransactionMaster& asInterface = port.protocol();
    EXPECT_EQ(reinterpret_cast<pv::StreamingTransactionGenerator*>(&generator),
              asInterface.call<proto::PVTransactionMaster::createStreamingTransactionGenerator>());
}

// A component serving port arrays: each member takes the element's index first.
struct ArrayOwner {
    std::vector<std::string> seen;
    void note(std::string what) { seen.push_back(std::move(what)); }
    const VisRasterLayout* lock(int32_t i) {
        note("lock " + std::to_string(i));
        return nullptr;
    }
    void update(int32_t i, int x, int y, uint32_t w, uint32_t h) {
        note("update " + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
             std::to_string(w) + " " + std::to_string(h));
    }
    void layout(int32_t i, uint32_t a, uint32_t b, uint32_t c) {
        note("layout " + std::to_string(i) + " " + std::to_string(a + b + c));
    }
    pv::Tx_Result read(int32_t i, pv::ReadTransaction) {
        note("read " + std::to_string(i));
        return pv::Tx_Result::OK;
    }
    bool check(int32_t i, const pv::TransactionAttributes*, uint64_t address, bool, pv::RemapRequest&, bool& out) {
        note("check " + std::to_string(i) + " " + std::to_string(address));
        out = true;
        return true;
    }
    uint32_t remap(int32_t i, pv::RemapRequest&) {
        note("remap " + std::to_string(i));
        return 3;
    }
    void signal(int32_t i, zt::Signal::State s) { note("signal " + std::to_string(i) + " " + std::to_string(s)); }
};

TEST_F(Connections, IndexedBindingsPassTheElementIndexFirstForEveryShape) {
    ArrayOwner owner;
    LCD_93 lcd[2];
    DEVud_93 frames[2];
    VLFilterControl_93 filters[2];
    DEVudMapperControl_93 mappers[2];
    Signal_93 inputs[2];
    for (int32_t i = 0; i < 2; ++i) {
        zt::bindIndexedMemberBehaviour<&ArrayOwner::lock>(lcd[i][proto::LCD::lock], i, &owner);
        zt::bindIndexedMemberBehaviour<&ArrayOwner::update>(lcd[i][proto::LCD::update], i, &owner);
        zt::bindIndexedMemberBehaviour<&ArrayOwner::layout>(lcd[i][proto::LCD::setPreferredLayout], i, &owner);
        zt::bindIndexedMemberBehaviour<&ArrayOwner::read>(frames[i][proto::DEVud::read], i, &owner);
        zt::bindIndexedMemberBehaviour<&ArrayOwner::check>(filters[i][proto::VLFilterControl::checkPermission], i,
                                                           &owner);
        zt::bindIndexedMemberBehaviour<&ArrayOwner::remap>(mappers[i][proto::DEVudMapperControl::remap], i, &owner);
        zt::bindIndexedMemberBehaviour<&ArrayOwner::signal>(inputs[i][proto::Signal::setValue], i, &owner);
    }
    lcd[1].protocol().call<proto::LCD::lock>();
    lcd[1].protocol().call<proto::LCD::update>(1, 2, 3u, 4u);
    lcd[1].protocol().call<proto::LCD::setPreferredLayout>(1u, 2u, 3u);
    frames[1].protocol().call<proto::DEVud::read>(pv::ReadTransaction{});
    struct Request : pv::RemapRequest {
        pv::Transaction getTransaction() override { return {}; }
        void completeTransaction(pv::Tx_Result) override {}
    } request;
    bool out = false;
    EXPECT_TRUE(filters[1][proto::VLFilterControl::checkPermission](nullptr, 0x40, false, request, out));
    EXPECT_TRUE(out);
    EXPECT_EQ(3u, mappers[1][proto::DEVudMapperControl::remap](request));
    inputs[1][proto::Signal::setValue](zt::Signal::Clear);
    inputs[0][proto::Signal::setValue](zt::Signal::Set);
    EXPECT_EQ((std::vector<std::string>{"lock 1", "update 1 1 2 3 4", "layout 1 6", "read 1", "check 1 64", "remap 1",
                                        "signal 1 1", "signal 0 0"}),
              owner.seen);
}

TEST_F(Connections, AnIndexedBindingThatCannotBeMadeBindsNothing) {
    ArrayOwner owner;
    Signal_93 input;
    failNextAllocation = true;
    EXPECT_THROW(zt::bindIndexedMemberBehaviour<&ArrayOwner::signal>(input[proto::Signal::setValue], 1, &owner),
                 std::bad_alloc);
    EXPECT_TRUE(input[proto::Signal::setValue].isUnbound());
    EXPECT_TRUE(input[proto::Signal::setValue].localBindings().normal.empty());
}

TEST_F(Connections, MemberBehavioursBindOnEveryPort) {
    Recorder r{"r"};
    Signal_93 line;
    zt::bindMemberBehaviour<&Recorder::setValue>(line[proto::Signal::setValue], &r);
    line.protocol().call<0>(zt::Signal::Set);
    EXPECT_EQ(std::vector<std::string>{"r=0"}, calls);
}

} // namespace
