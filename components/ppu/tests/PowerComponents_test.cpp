#include "components/ppu/ClusterWakerequestLogic.h"
#include "components/ppu/PChannelListener.h"
#include "components/ppu/PPUMultiThread.h"
#include "framework/devud/tests/EventRows.h"
#include "framework/timing/tests/TimingTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The SystemC library wants one; the tests drive the kernel themselves.
int sc_main(int, char**) { return 0; }

namespace {

using zt::Signal;

timing_test::Simulation& simulation() {
    static auto* sim = new timing_test::Simulation();
    return *sim;
}

template <class Factory>
std::unique_ptr<zt::ComponentBase> make(const std::string& name, const zt::Params& params) {
    Factory factory;
    return std::unique_ptr<zt::ComponentBase>(factory.instantiate(name, &simulation().context, params));
}

std::string captured(const std::function<void()>& act) {
    testing::internal::CaptureStdout();
    act();
    return testing::internal::GetCapturedStdout();
}

// A listener on a signal: every level it was driven to.
struct Line {
    Signal port;
    std::vector<Signal::State> seen;
    Line() {
        port.setValue.bind(this, [](void* self, Signal::State s) { static_cast<Line*>(self)->seen.push_back(s); });
    }
    ~Line() { port.disconnectAll(); }
};

// The power policy unit's end of a P-channel: sends requests, hears device-active vectors.
struct PpuEnd {
    zt::PChannel port;
    std::vector<uint32_t> vectors;
    PpuEnd() {
        port.pactive.bind(this, [](void* self, uint32_t v) { static_cast<PpuEnd*>(self)->vectors.push_back(v); });
    }
    ~PpuEnd() { port.disconnectAll(); }
};

// A scripted core: answers requests with its script, reports vectors on demand.
struct CoreEnd {
    zt::PChannel port;
    std::vector<uint32_t> requests;
    uint32_t answer = 0;
    CoreEnd() {
        port.prequest.bind(this, [](void* self, uint32_t p) {
            auto* core = static_cast<CoreEnd*>(self);
            core->requests.push_back(p);
            return zt::PChannel::presp_t(core->answer);
        });
    }
    ~CoreEnd() { port.disconnectAll(); }
};

TEST(PChannelListener, AcceptsEveryRequestAndTracesItAsAStaticTransition) {
    auto owned = make<PChannelListener_Component::PChannelListenerFactory>("top.listener", {{"diagnostics", "1"}});
    auto& listener = static_cast<PChannelListener_Component::PChannelListener&>(*owned);
    pv::testing::EventRows rows;
    listener.staticTrace().addConsumer(&rows);
    zt::PChannel ppu;
    ASSERT_TRUE(ppu.connect(listener.findPort("dev_pchannel_s")));

    const std::string out = captured([&] {
        EXPECT_EQ(0u, uint32_t(ppu.prequest(8)));
        EXPECT_EQ(0u, uint32_t(ppu.prequest(0x17)));
    });
    EXPECT_EQ("INFO: top.listener: Got PREQ with PSTATE: 0x8: ON - Executing Static transition\n"
              "INFO: top.listener: Got PREQ with PSTATE: 0x17: <unknown> - Executing Static transition\n",
              out);
    ASSERT_EQ(2u, rows.rows.size());
    EXPECT_EQ("0", rows.field(0, "OLD_STATE")) << "OFF before the first request";
    EXPECT_EQ("8", rows.field(0, "NEW_STATE"));
    EXPECT_EQ("8", rows.field(1, "OLD_STATE"));
    EXPECT_EQ("23", rows.field(1, "NEW_STATE"));
    listener.staticTrace().removeConsumer(&rows);
    ppu.disconnectAll();

    auto quiet = make<PChannelListener_Component::PChannelListenerFactory>("top.quiet", {});
    zt::PChannel other;
    ASSERT_TRUE(other.connect(quiet->findPort("dev_pchannel_s")));
    EXPECT_EQ("", captured([&] { EXPECT_EQ(0u, uint32_t(other.prequest(2))); }));
    other.disconnectAll();
}

TEST(PPUMTWakerequest, FoldsThreadRequestsIntoTheVectorInMultiThreadMode) {
    auto adapter = make<PPUMTSupport::PPUMTWakerequestComponentFactory>("top.mt", {{"mt_mode", "true"}});
    PpuEnd ppu;
    CoreEnd core;
    Line wake;
    Signal thread0, thread1;
    ASSERT_TRUE(ppu.port.connect(adapter->findPort("ppu_pchannel_s")));
    ASSERT_TRUE(adapter->findPort("cpu_pchannel_m").connect(core.port)) << "the requester connects";
    ASSERT_TRUE(wake.port.connect(adapter->findPort("wakerequest")));
    ASSERT_TRUE(thread0.connect(adapter->findPortElement("thread_wake_request", 0)));
    ASSERT_TRUE(thread1.connect(adapter->findPortElement("thread_wake_request", 1)));

    core.answer = 0;
    EXPECT_EQ(0u, uint32_t(ppu.port.prequest(0x8)));
    EXPECT_EQ(std::vector<uint32_t>{0x8}, core.requests);
    core.port.pactive(0x100);
    thread1.setValue(Signal::Set);
    EXPECT_EQ(0x20100u, ppu.vectors.back());
    EXPECT_EQ(Signal::Set, wake.seen.back());
    thread0.setValue(Signal::Set);
    EXPECT_EQ(0x30100u, ppu.vectors.back());
    thread1.setValue(Signal::Clear);
    EXPECT_EQ(0x10100u, ppu.vectors.back()) << "thread 0 still asks";
    EXPECT_EQ(Signal::Clear, wake.seen.back()) << "the line follows the thread that changed last";
    core.port.pactive(0x4);
    EXPECT_EQ(0x10004u, ppu.vectors.back());
    thread0.disconnectAll();
    thread1.disconnectAll();
}

TEST(PPUMTWakerequest, PassesEverythingUnchangedInSingleThreadModeAndWarnsWhenUnconnected) {
    auto adapter = make<PPUMTSupport::PPUMTWakerequestComponentFactory>("top.st", {});
    PpuEnd ppu;
    Signal thread0;
    ASSERT_TRUE(ppu.port.connect(adapter->findPort("ppu_pchannel_s")));
    ASSERT_TRUE(thread0.connect(adapter->findPortElement("thread_wake_request", 0)));
    EXPECT_NE(0u, uint32_t(ppu.port.prequest(0x8))) << "no core: denied";
    EXPECT_EQ("WARNING: top.st wakerequest didn't connected to PPU\n",
              captured([&] { thread0.setValue(Signal::Set); }));
    EXPECT_TRUE(ppu.vectors.empty());

    CoreEnd core;
    Line wake;
    ASSERT_TRUE(adapter->findPort("cpu_pchannel_m").connect(core.port)) << "the requester connects";
    ASSERT_TRUE(wake.port.connect(adapter->findPort("wakerequest")));
    core.port.pactive(0x100);
    EXPECT_EQ(std::vector<uint32_t>{0x100}, ppu.vectors);
    thread0.setValue(Signal::Clear);
    EXPECT_EQ(std::vector<Signal::State>{Signal::Clear}, wake.seen);
    thread0.disconnectAll();

    auto lonely = make<PPUMTSupport::PPUMTWakerequestComponentFactory>("top.lonely", {});
    CoreEnd lonelyCore;
    ASSERT_TRUE(lonely->findPort("cpu_pchannel_m").connect(lonelyCore.port));
    EXPECT_EQ("WARNING: top.lonely ppu_pchannel_s didn't connected to PPU\n",
              captured([&] { lonelyCore.port.pactive(0x1); }));
}

TEST(PPUMultiThreadModeSwitch, RoutesTheSixteenLinesByMode) {
    struct Case {
        bool mt;
        uint32_t line;
        int core;        // -1: nowhere
        bool warning;
    } cases[] = {
        {false, 3, 3, false}, {false, 12, -1, true}, {true, 5, 2, false}, {true, 9, 4, false}, {true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mt) + " line " + std::to_string(c.line));
        auto sw = make<PPUMTSupport::PPUMultiThreadModeSwitchComponentFactory>(
            "top.switch", {{"mt_mode", c.mt ? "true" : "false"}});
        std::vector<std::unique_ptr<Line>> toPpu;
        std::vector<std::unique_ptr<PpuEnd>> ppus;
        for (int32_t i = 0; i < 8; ++i) {
            toPpu.push_back(std::make_unique<Line>());
            ASSERT_TRUE(toPpu.back()->port.connect(sw->findPortElement("wakerequest_to_ppu_m", i)));
            ppus.push_back(std::make_unique<PpuEnd>());
            ASSERT_TRUE(ppus.back()->port.connect(sw->findPortElement("pchannel_from_ppu_s", i)));
        }
        Signal gic;
        ASSERT_TRUE(gic.connect(sw->findPortElement("wakerequest_from_gic_s", int32_t(c.line))));
        const std::string out = captured([&] { gic.setValue(Signal::Set); });
        EXPECT_EQ(c.warning, out.find("Under non-MultiThread mode, can only use wakerequest_from_gic_s[0-7]") !=
                                 std::string::npos)
            << out;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(i == c.core ? 1u : 0u, toPpu[i]->seen.size()) << "core " << i;
        // Odd lines are thread 1 of a multi-thread core: its bit folds into the vector.
        if (c.mt && c.core >= 0 && c.core < 4) {
            ASSERT_FALSE(ppus[c.core]->vectors.empty());
            EXPECT_EQ(c.line % 2 ? 0x20000u : 0x10000u, ppus[c.core]->vectors.back());
        }
        gic.disconnectAll();
    }
}

struct Cluster {
    std::unique_ptr<zt::ComponentBase> logic;
    std::vector<std::unique_ptr<Line>> out;
    Line cluster;
    std::array<Signal, 8> in;
    PPUBaseNS::ValuePort status;
    Signal reset;

    explicit Cluster(const zt::Params& params)
        : logic(make<PPUv1_Cluster_Wakerequest_Logic_::PPUv1_Cluster_Wakerequest_LogicFactory>("top.cwl", params)) {
        for (int32_t i = 0; i < 8; ++i) {
            out.push_back(std::make_unique<Line>());
            EXPECT_TRUE(out.back()->port.connect(logic->findPortElement("core_wake_request_out", i)));
            EXPECT_TRUE(in[i].connect(logic->findPortElement("core_wake_request_in", i)));
        }
        EXPECT_TRUE(cluster.port.connect(logic->findPort("cluster_wake_request")));
        EXPECT_TRUE(status.connect(logic->findPort("ppuhwstat")));
        EXPECT_TRUE(reset.connect(logic->findPort("reset_in")));
    }
    ~Cluster() {
        for (Signal& s : in)
            s.disconnectAll();
        status.disconnectAll();
        reset.disconnectAll();
    }
};

TEST(ClusterWakerequestLogic, HoldsCoreRequestsUntilTheClusterIsOnOrInFunctionalRetention) {
    Cluster c({{"enable_cluster_wakeup_if_cluster_on_funcret", "true"},
               {"core_ppu_wakerequest_stall_condition_after_reset", "true"}});
    c.reset.setValue(Signal::Set);
    c.in[2].setValue(Signal::Set);
    c.in[5].setValue(Signal::Set);
    c.in[5].setValue(Signal::Clear); // withdrawn while held: nothing left for core 5
    EXPECT_TRUE(c.out[2]->seen.empty());
    EXPECT_EQ(0x4u, static_cast<PPUv1_Cluster_Wakerequest_Logic_::PPUv1_Cluster_Wakerequest_Logic&>(*c.logic)
                        .stalledRequests());
    c.status.setValue(1u << zt::pchannel::MEM_RET);
    EXPECT_TRUE(c.out[2]->seen.empty());
    c.status.setValue(1u << zt::pchannel::ON);
    EXPECT_EQ(std::vector<Signal::State>{Signal::Set}, c.out[2]->seen);
    EXPECT_TRUE(c.out[5]->seen.empty());
    // Passed straight on once released.
    c.in[2].setValue(Signal::Clear);
    EXPECT_EQ(Signal::Clear, c.out[2]->seen.back());
}

TEST(ClusterWakerequestLogic, CombinesCoreRequestsIntoOneClusterRequest) {
    Cluster c({{"enable_cluster_wakeup_if_cluster_on_funcret", "true"}});
    c.reset.setValue(Signal::Set);
    c.in[1].setValue(Signal::Set);
    c.in[4].setValue(Signal::Set);
    c.in[4].setValue(Signal::Set); // repeated: passed on, nothing new
    EXPECT_EQ(std::vector<Signal::State>{Signal::Set}, c.cluster.seen);
    EXPECT_EQ(2u, c.out[4]->seen.size());
    c.in[1].setValue(Signal::Clear);
    EXPECT_EQ(1u, c.cluster.seen.size());
    c.in[4].setValue(Signal::Clear);
    EXPECT_EQ((std::vector<Signal::State>{Signal::Set, Signal::Clear}), c.cluster.seen);
}

TEST(ClusterWakerequestLogic, WithoutClusterWakeupAResetStallDropsRequestsUntilAStatus) {
    Cluster disabled({{"core_ppu_wakerequest_stall_condition_after_reset", "true"}});
    disabled.in[0].setValue(Signal::Set);
    EXPECT_EQ(1u, disabled.out[0]->seen.size()) << "before the first reset nothing stalls";
    disabled.reset.setValue(Signal::Set);
    disabled.in[0].setValue(Signal::Set);
    EXPECT_EQ(1u, disabled.out[0]->seen.size()) << "dropped, neither passed nor held";
    disabled.status.setValue(0);
    disabled.in[0].setValue(Signal::Set);
    EXPECT_EQ(2u, disabled.out[0]->seen.size());
    EXPECT_TRUE(disabled.cluster.seen.empty());

    Cluster never({{"enable_cluster_wakeup_if_cluster_on_funcret", "true"},
                   {"core_ppu_wakerequest_stall_condition_after_reset", "true"},
                   {"disable_core_ppu_wakerequest_input_stall", "true"}});
    never.reset.setValue(Signal::Set);
    never.status.setValue(0);
    never.in[3].setValue(Signal::Set);
    EXPECT_EQ(1u, never.out[3]->seen.size());
}

TEST(PowerComponentFactories, PublishTheirTargetsAndParameters) {
    struct Case {
        zt::ComponentFactory* factory;
        const char* name;
        uint32_t parameters;
    } cases[] = {
        {new PChannelListener_Component::PChannelListenerFactory, "PChannelListener", 1},
        {new PPUMTSupport::PPUMTWakerequestComponentFactory, "PPUMTWakerequest", 3},
        {new PPUMTSupport::PPUMultiThreadModeSwitchComponentFactory, "PPUMultiThreadModeSwitch", 1},
        {new PPUv1_Cluster_Wakerequest_Logic_::PPUv1_Cluster_Wakerequest_LogicFactory,
         "PPUv1_Cluster_Wakerequest_Logic", 3},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(1u, c.factory->getNumberOfTargetInfos());
        const auto* entry = c.factory->getTargetInfo(0);
        EXPECT_STREQ(c.name, entry->targetInfo->targetName);
        EXPECT_STREQ("Peripheral", entry->targetInfo->componentType);
        EXPECT_EQ(c.parameters, entry->parameterCount);
        c.factory->release();
    }
}

} // namespace
