#include "EngineTestSupport.h"
#include "ExitingChild.h"
#include "SchedulerFixture.h"

#include "framework/component/SimulationSingleton.h"
#include "framework/viz/EngineEntry.h"
#include "framework/viz/ExportedVirtualSubsystem.h"
#include "framework/viz/viz_module_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

int sc_main(int, char**) { return 0; }

namespace {

using engine_test::eventLog;
using engine_test::startEngine;
using testing::ElementsAre;

struct Module : sc_core::sc_module, viz::viz_evs_base {
    Module(sc_core::sc_module_name n, zt::ComponentFactory* factory)
        : sc_core::sc_module(n), viz::viz_evs_base(sc_core::sc_module::name(), factory) {}
    void before_end_of_elaboration() override { viz::viz_evs_base::before_end_of_elaboration(); }
    void end_of_elaboration() override { viz::viz_evs_base::end_of_elaboration(); }
    void start_of_simulation() override { viz::viz_evs_base::start_of_simulation(); }
    void end_of_simulation() override { viz::viz_evs_base::end_of_simulation(); }
};

// Elaborates, starts and ends one simulation of the module; stopping outside sc_start ends it.
void runThroughSystemC() {
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    sc_core::sc_stop();
}

std::vector<std::string> without(const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& e : eventLog())
        if (e.rfind(prefix, 0) != 0)
            kept.push_back(e);
    return kept;
}

class NamedRegistries : public vuruvi::CAInterfaceVisitor, public zt::ComponentRegistry::ComponentListVisitor {
public:
    std::vector<std::string> names;
    void visit(const char* name, vuruvi::if_rev_t) override { names.push_back(name); }
    void visit(const char* name, vuruvi::CAInterface*) override { names.push_back(name); }
};

TEST(EngineConstruction, RegistersTheNamedComponentsAndPublishesItsPorts) {
    viz::SimulationEngine* engine = startEngine();
    NamedRegistries components;
    engine->simulationContext().componentRegistry().enumerateComponents(&components);
    EXPECT_THAT(components.names, ElementsAre("doviSimulation", "scheduler", "zubRegistry"));
    EXPECT_NE(engine->lookupPort("doviExec"), nullptr);
    EXPECT_NE(engine->lookupPort("simExec"), nullptr);
    EXPECT_EQ(engine->getSchedulerInterface(),
              zt::getSchedulerInterface(&engine->simulationContext(), "test", "t"));
    EXPECT_TRUE(engine->isSynchronousThread(std::this_thread::get_id()));
    EXPECT_EQ(engine->stopMode(), viz::SimulationEngine::VIZ_STOP_ALL_DEBUGGABLE);
    EXPECT_EQ(viz::viz_engine_scheduler(), engine->getSchedulerInterface());
}

class NoScheduler : public engine_test::RecordingController {
public:
    viz::scheduler_mapping* get_scheduler() override { return nullptr; }
};

TEST(EngineConstruction, WithoutASchedulerReportsAndStaysUnconnected) {
    viz_test::ReportLog log;
    static NoScheduler controller;
    viz::setGlobalReportHandler(controller.get_report_handler());
    viz::SimulationEngine* engine = viz::SimulationEngine::create("lonely", &controller);
    EXPECT_EQ(log.count("get scheduler failed: lonely: null pointer returned"), 1);
    EXPECT_EQ(engine->lookupPort("doviExec"), nullptr);
    EXPECT_EQ(engine->simulationContext().componentRegistry().getComponent("doviSimulation"), nullptr);
    EXPECT_EQ(viz::viz_engine_scheduler(), nullptr);
}

struct ProxyingCase {
    const char* name;
    const char* value;  // null: unset
    bool proxying;
};

class EngineProxying : public testing::TestWithParam<ProxyingCase> {};

TEST_P(EngineProxying, FollowsTheEnvironmentAndWarnsOnlyWhenDisabled) {
    if (GetParam().value)
        setenv("QZ_VIZ_DISABLE_DOVI_PROXYING", GetParam().value, 1);
    viz_test::ReportLog log;
    viz::SimulationEngine* engine = startEngine();
    EXPECT_EQ(engine->proxyingEnabled(), GetParam().proxying);
    EXPECT_EQ(log.count("disabling thread marshalling"), GetParam().proxying ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Values, EngineProxying,
                         testing::Values(ProxyingCase{"unset", nullptr, true}, ProxyingCase{"zero", "0", true},
                                         ProxyingCase{"notABoolean", "maybe", true}, ProxyingCase{"one", "1", false},
                                         ProxyingCase{"yes", "yes", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineConstruction, AnyValueOfDebugOneStopsOneTarget) {
    setenv("QJ_VIZ_DEBUG_ONE", "0", 1);
    EXPECT_EQ(startEngine()->stopMode(), viz::SimulationEngine::VIZ_STOP_ONE_DEBUGGABLE);
}

TEST(EngineAccess, WithoutAnEngineTheProcessEnds) {
    EXPECT_EXIT(
        {
            childExitsEarly();
            viz::SimulationEngine::getSimulationEngine();
        },
        testing::ExitedWithCode(1), "simulation not properly initialized: did you forget to call viz_initialize\\(\\)\\?");
    EXPECT_EXIT(
        {
            childExitsEarly();
            viz::viz_set_debug_access(false, false, true);
        },
        testing::ExitedWithCode(1), "Fatal: simulation not properly initialized");
}

// Host threads register themselves while the simulation thread asks; none may be lost.
TEST(EngineThreads, SynchronousThreadsRegisteredConcurrentlyAreAllKnown) {
    viz::SimulationEngine* engine = startEngine();
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done)
            engine->isSynchronousThread(std::this_thread::get_id());
    });
    std::vector<std::thread> hosts;
    std::vector<std::thread::id> ids(8);
    std::atomic<int> registered{0};
    for (int i = 0; i < 8; ++i)
        hosts.emplace_back([&, i] {
            ids[i] = std::this_thread::get_id();
            for (int k = 0; k < 200; ++k)
                engine->registerSynchronousThread(ids[i]);
            ++registered;
            while (registered < 8)
                std::this_thread::yield();
            EXPECT_TRUE(engine->isSynchronousThread(ids[i]));
        });
    for (auto& h : hosts)
        h.join();
    done = true;
    reader.join();
}

TEST(EngineTargets, ADuplicateInstanceNameKeepsTheFirstRecord) {
    viz::SimulationEngine* engine = startEngine();
    viz_test::ReportLog log;
    auto record = [](const char* instance, const char* type) {
        return std::make_unique<vuruvi::DoviTargetInfo_t>(0, type, instance, "1.0", "", "", 0, false, 0, "", 0, "",
                                                          false);
    };
    engine->registerTarget(record("top.cpu", "first"), nullptr, false);
    engine->registerTarget(record("top.cpu", "second"), nullptr, false);
    engine->registerTarget(record("top.mem", "third"), nullptr, false);
    EXPECT_EQ(log.count("top.cpu: target already registered"), 1);
    ASSERT_EQ(engine->targetRecords().size(), 2u);
    EXPECT_STREQ(engine->targetRecords().front()->targetName, "first");
    EXPECT_EQ(engine->targetRecords().back()->id, 1u);
    EXPECT_STREQ(engine->targetRecords().back()->systemName, "Corvan:Tovo4_RD_Halvard");
}

// The whole life of a one-subsystem platform, elaborated and ended by SystemC.
TEST(EngineLifecycle, PhasesAndComponentCallsComeInOrder) {
    viz::SimulationEngine* engine = startEngine();
    {
        Module top("Tovo4_RD_Halvard", zt::descriptorFactory<engine_test::kTop>());
        runThroughSystemC();
    }
    EXPECT_THAT(without("callback object"),
                ElementsAre("phase 0", "phase 1", "phase 2",
                            "construct:Tovo4_RD_Halvard.a", "construct:Tovo4_RD_Halvard.b", "construct:Tovo4_RD_Halvard",
                            "phase 3",
                            "configure:Tovo4_RD_Halvard.a", "configure:Tovo4_RD_Halvard.b", "configure:Tovo4_RD_Halvard",
                            "phase 4", "phase 5",
                            "init:Tovo4_RD_Halvard", "init:Tovo4_RD_Halvard.a", "init:Tovo4_RD_Halvard.b",
                            "phase 6",
                            "interconnect:Tovo4_RD_Halvard", "interconnect:Tovo4_RD_Halvard.a",
                            "interconnect:Tovo4_RD_Halvard.b",
                            "phase 7",
                            "controller stop", "phase 8",
                            "phase 9", "phase 10",
                            "reset:Tovo4_RD_Halvard", "reset:Tovo4_RD_Halvard.a", "reset:Tovo4_RD_Halvard.b",
                            "phase 11", "phase 12", "controller run",
                            "phase 16", "controller shutdown", "phase 17", "phase 18",
                            "terminate:Tovo4_RD_Halvard", "terminate:Tovo4_RD_Halvard.a",
                            "terminate:Tovo4_RD_Halvard.b",
                            "phase 19"));
    EXPECT_EQ(engine->subsystems().size(), 0u);
}

struct SharedProbe {
    static inline int destroyed = 0;
    virtual ~SharedProbe() { ++destroyed; }
};

TEST(EngineLifecycle, TheEndReleasesTheSimulationsSharedObjects) {
    viz::SimulationEngine* engine = startEngine();
    zt::ComponentRegistry& registry = engine->simulationContext().componentRegistry();
    {
        Module top("Tovo4_RD_Halvard", zt::descriptorFactory<engine_test::kTop>());
        { zt::SimulationSingleton<SharedProbe> user(&engine->simulationContext()); }
        EXPECT_NE(registry.getComponent("SingletonRegistry"), nullptr);
        runThroughSystemC();
    }
    EXPECT_EQ(SharedProbe::destroyed, 1);
    EXPECT_EQ(registry.getComponent("SingletonRegistry"), nullptr);
}

TEST(EngineLifecycle, TargetsAreNumberedInRegistrationOrderWithTheirInstanceNames) {
    viz::SimulationEngine* engine = startEngine();
    Module top("Tovo4_RD_Halvard", zt::descriptorFactory<engine_test::kTop>());
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    std::vector<std::pair<uint32_t, std::string>> targets;
    for (auto& record : engine->targetRecords())
        targets.emplace_back(record->id, record->instanceName);
    using Target = std::pair<uint32_t, std::string>;
    EXPECT_THAT(targets, ElementsAre(Target{0, "Tovo4_RD_Halvard"}, Target{1, "Tovo4_RD_Halvard.a"},
                                     Target{2, "Tovo4_RD_Halvard.b"}));
    // Every target received the engine's callback object, in name order.
    EXPECT_THAT(engine_test::eventLog(),
                testing::IsSupersetOf({"callback object Tovo4_RD_Halvard", "callback object Tovo4_RD_Halvard.a",
                                       "callback object Tovo4_RD_Halvard.b"}));
    EXPECT_TRUE(engine->isResetComplete());
}

TEST(EngineLifecycle, DebugIsEnabledOnlyBeforeInit) {
    viz::SimulationEngine* engine = startEngine();
    Module top("Tovo4_RD_Halvard", zt::descriptorFactory<engine_test::kTop>());
    engine->enableDebug(false, false, true);
    EXPECT_TRUE(engine->debugEnabled());
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    engine->enableDebug(true, false, true);
    EXPECT_FALSE(engine->debugEnabled());
    EXPECT_FALSE(engine->doviServerEnabled());
    // With debugging on and no run requested, the start of simulation leaves the platform stopped.
    EXPECT_EQ(std::count(eventLog().begin(), eventLog().end(), "controller run"), 0);
}

// A target whose interface has no Dovi, beside one that has.
class PlainTarget : public vuruvi::CAInterface {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
};

class DoviTarget : public vuruvi::DoviAllUnsupported {
public:
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::string(name) == vuruvi::Dovi::IFNAME() ? this : nullptr;
    }
    vuruvi::DoviReturn_t DoviXfaceAddCallback(vuruvi::DoviCallbackObj*, const char* enable) override {
        engine_test::logEvent(std::string("add callback, doString ") + (enable[4] ? "on" : "off"));
        return vuruvi::DOVI_STATUS_OK;
    }
};

class TwoTargetTop : public zt::Component {
public:
    TwoTargetTop(const std::string& name, zt::SimulationContext* context) : zt::Component(name, context) {
        engine_test::logEvent("instantiate " + name);
        registerDoviInterface("", &plain_);
        registerDoviInterface("dovi", &dovi_);
        controlPort().populateDoviMap.bind<&TwoTargetTop::populateDoviMap>(this);
    }

private:
    PlainTarget plain_;
    DoviTarget dovi_;
};

class TwoTargetFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string& name, zt::SimulationContext* context, const zt::Params&) override {
        return new TwoTargetTop(name, context);
    }
};

// Without SystemC: each subsystem connects on its own; the shared phases go with the first
// and the last of them.
TEST(EngineLifecycle, TwoSubsystemsShareThePhasesOfOneConnect) {
    viz::SimulationEngine* engine = startEngine();
    sc_core::sc_report_handler::set_verbosity_level(500);
    viz_test::ReportLog log;
    viz::ExportedVirtualSubsystem first("one", new TwoTargetFactory);
    viz::ExportedVirtualSubsystem second("two", new TwoTargetFactory);
    engine->registerTarget(std::make_unique<vuruvi::DoviTargetInfo_t>(0, "Ghost", "ghost", "", "", "", 0, false, 0, "",
                                                                      0, "", false),
                           nullptr, false);
    engine->connect(static_cast<viz::ExportedVirtualSubsystem*>(nullptr));
    EXPECT_THAT(without("x"), ElementsAre("phase 0", "phase 1", "phase 2"));
    engine->connect(&first);
    EXPECT_THAT(without("x"), ElementsAre("phase 0", "phase 1", "phase 2", "instantiate one", "phase 4", "phase 5"));
    engine->connect(&second);
    EXPECT_THAT(without("x"), ElementsAre("phase 0", "phase 1", "phase 2", "instantiate one", "phase 4", "phase 5",
                                          "instantiate two", "phase 3", "phase 6", "phase 7"));
    engine->init();
    EXPECT_EQ(log.count("init(): skipping 'ghost'"), 1);
    std::vector<std::pair<uint32_t, std::string>> targets;
    for (auto& record : engine->targetRecords())
        targets.emplace_back(record->id, record->instanceName);
    EXPECT_TRUE(targets.empty());  // the factory publishes no targets; the ghost is gone
    EXPECT_THAT(engine->targetTable(), ElementsAre(testing::Key("one"), testing::Key("one.dovi"), testing::Key("two"),
                                                   testing::Key("two.dovi")));
}

class ThrowingFactory : public zt::QZComponentFactory {
public:
    zt::ComponentBase* instantiate(const std::string&, zt::SimulationContext*, const zt::Params&) override {
        throw std::runtime_error("no memory for the board");
    }
};

TEST(EngineLifecycle, APlatformThatCannotBeMadeEndsTheSimulationBeforeItStarts) {
    viz::SimulationEngine* engine = startEngine("top");
    viz_test::ReportLog log;
    Module top("top", new ThrowingFactory);
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    EXPECT_EQ(log.count("instantiate() failed: top: no memory for the board"), 1);
    EXPECT_TRUE(engine->instantiation_failed());
    EXPECT_TRUE(engine->exitRequested());
    EXPECT_THAT(without("phase"), testing::Contains("controller shutdown"));
    EXPECT_THAT(without("phase"), testing::Not(testing::Contains("controller run")));
}

// A target without Dovi must not keep the others from their callbacks, nor the platform from
// being stopped before the host asks it to run.
TEST(EngineLifecycle, ATargetWithoutDoviIsSkippedAndThePlatformStillStops) {
    startEngine("top");
    viz_test::ReportLog log;
    Module top("top", new TwoTargetFactory);
    sc_core::sc_start(sc_core::SC_ZERO_TIME);
    EXPECT_EQ(log.count("add callback failed: 'top'"), 1);
    EXPECT_THAT(without("phase"), testing::IsSupersetOf({"callback object top.dovi", "add callback, doString on",
                                                          "controller stop"}));
}

TEST(EngineLifecycle, ASecondInitOrEndOnlyTraces) {
    viz::SimulationEngine* engine = startEngine();
    Module top("Tovo4_RD_Halvard", zt::descriptorFactory<engine_test::kTop>());
    runThroughSystemC();
    size_t events = eventLog().size();
    engine->init();
    engine->end();
    engine->destructSimulationEngine();
    EXPECT_EQ(eventLog().size(), events);
}

TEST(EngineLifecycle, QuitInterruptsOnceAndShutsTheControllerDown) {
    viz::SimulationEngine* engine = startEngine();
    engine->quit();
    engine->quit();
    EXPECT_TRUE(engine->exitRequested());
    EXPECT_EQ(std::count(eventLog().begin(), eventLog().end(), "controller shutdown"), 1);
}

struct BannerCase {
    const char* name;
    bool disabled, validation;
    const char* starts;
};

class EngineBanner : public testing::TestWithParam<BannerCase> {};

TEST_P(EngineBanner, IsPrintedOnceForTheFirstSubsystemUnlessDisabled) {
    if (GetParam().disabled)
        setenv("QZ_VIZ_DISABLE_BANNER", "0", 1);
    if (GetParam().validation)
        setenv("QZ_VIZ_PRINT_VALIDATION_PLATFORM_BANNER", "", 1);
    startEngine();
    testing::internal::CaptureStdout();
    viz::ExportedVirtualSubsystem first("first", zt::descriptorFactory<engine_test::kTop>());
    viz::ExportedVirtualSubsystem second("second", zt::descriptorFactory<engine_test::kTop>());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind(GetParam().starts, 0), 0u) << printed;
    if (!printed.empty()) {
        EXPECT_EQ(printed.back(), '\n');
        EXPECT_EQ(printed.find("Zararad", printed.find("Zararad") + 1), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, EngineBanner,
                         testing::Values(BannerCase{"product", false, false, "\nZararad"},
                                         BannerCase{"validation", false, true, "Zararad\n\nTovo4_RD_Halvard"},
                                         BannerCase{"disabled", true, true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineSubsystems, DuplicatesAndASecondSubsystemInSingleModeAreRefused) {
    viz::SimulationEngine* engine = startEngine();
    viz_test::ReportLog log;
    viz::ExportedVirtualSubsystem first("sys", zt::descriptorFactory<engine_test::kTop>());
    viz::ExportedVirtualSubsystem again("sys", zt::descriptorFactory<engine_test::kTop>());
    EXPECT_EQ(log.count("EVS already exists: 'sys'"), 1);
    engine->setSingleEvs(true);
    viz::ExportedVirtualSubsystem other("other", zt::descriptorFactory<engine_test::kTop>());
    EXPECT_EQ(log.count("viz::viz_set_single_evs() called but multiple EVSes are attempting to be registered.(other)"), 1);
    EXPECT_EQ(engine->subsystems(), std::vector<viz::ExportedVirtualSubsystem*>{&first});
    // The refused ones registered no targets.
    EXPECT_EQ(engine->targetRecords().size(), 3u);
    EXPECT_STREQ(engine->targetRecords().back()->instanceName, "sys.b");
}

// One component's trace sources, as the trace manager offers them.
class ComponentSources : public Zub::v1::ComponentTraceInterface {
public:
    explicit ComponentSources(std::vector<zt::EventSourceBase*> sources) : sources_(std::move(sources)) {}
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    uint32_t getNumberOfTraceSources() override { return static_cast<uint32_t>(sources_.size()); }
    Zub::v1::TraceSource* findTraceSource(const char*) override { return nullptr; }
    Zub::v1::TraceSource* getTraceSource(uint32_t index) override { return sources_.at(index); }
    const char* getComponentTypeName() override { return "Test"; }
    const char* getComponentVersion() override { return "1.0"; }

private:
    std::vector<zt::EventSourceBase*> sources_;
};

class TraceManager : public Zub::v1::SystemTraceInterface {
public:
    std::vector<std::pair<std::string, ComponentSources*>> components;
    vuruvi::CAInterface* ObtainInterface(const char* name, vuruvi::if_rev_t, vuruvi::if_rev_t*) override {
        return std::string(name) == IFNAME() ? this : nullptr;
    }
    uint32_t getNumberOfComponents() override { return static_cast<uint32_t>(components.size()); }
    const char* getComponentName(uint32_t i) override { return components.at(i).first.c_str(); }
    Zub::v1::ComponentTraceInterface* getComponentTrace(const char*) override { return nullptr; }
    Zub::v1::ComponentTraceInterface* getComponentTraceByIndex(uint32_t i) override { return components.at(i).second; }
};

class TraceServices : public engine_test::RecordingServices {
public:
    TraceManager* manager = nullptr;
    vuruvi::CAInterface* createTraceManager(const viz::TargetTable&) override { return manager; }
};

using ExitSource = zt::EventSource<int32_t, const char*, const char*>;

ExitSource* exitSource(bool kind, bool reason) {
    auto* source = new ExitSource("ArchMsg.Error.exit_code", "");
    source->addField("EXITCODE", "", zt::kFieldSigned, 4, 0);
    if (kind)
        source->addField("KIND", "", zt::kFieldText, 0, 32);
    if (reason)
        source->addField("REASON", "", zt::kFieldText, 0, 32);
    return source;
}

TEST(EngineExitCodes, AreRecordedFromEverySourceThatHasTheirFields) {
    viz::SimulationEngine* engine = startEngine();
    sc_core::sc_report_handler::set_verbosity_level(500);
    viz_test::ReportLog log;
    std::unique_ptr<ExitSource> full(exitSource(true, true)), noKind(exitSource(false, false)),
        noReason(exitSource(true, false));
    zt::EventSource<uint32_t> other("ArchMsg.Error.other", "");
    other.addField("EXITCODE", "", zt::kFieldSigned, 4, 0);
    ComponentSources cpu({&other, full.get()}), dsp({noKind.get()}), gpu({noReason.get()});
    TraceManager manager;
    manager.components = {{"top.cpu", &cpu}, {"top.dsp", &dsp}, {"top.gpu", &gpu}};
    static TraceServices services;
    services.manager = &manager;
    viz::setEngineServices(&services);

    engine->init();
    EXPECT_EQ(log.count("trace source ArchMsg.Error.exit_code of component top.dsp field KIND not present -> skipping"), 1);
    full->fire(-3, "exit", "halted");
    noReason->fire(7, "abort", nullptr);
    using Record = viz::SimulationEngine::ExitCodeRecord;
    auto seen = [&] {
        std::vector<std::string> out;
        for (const Record& r : engine->exitCodeRecords())
            out.push_back(std::to_string(r.exitCode) + " " + r.component + " " + r.kind + " '" + r.reason + "'");
        return out;
    };
    EXPECT_THAT(seen(), ElementsAre("-3 top.cpu exit 'halted'", "7 top.gpu abort ''"));

    // The end of simulation detaches the engine: later events are not recorded.
    engine->end();
    full->fire(1, "exit", "again");
    EXPECT_EQ(engine->exitCodeRecords().size(), 2u);
    viz::setEngineServices(nullptr);
}

TEST(EngineEntry, PluginsAskedForAfterLoadingAreRefused) {
    viz::SimulationEngine* engine = startEngine();
    viz_test::ReportLog log;
    viz::viz_add_plugin("early=<<internal><CPIPerClass>>");
    engine->connect(static_cast<viz::ExportedVirtualSubsystem*>(nullptr));
    viz::viz_add_plugin("late=<<internal><CPIPerClass>>");
    EXPECT_EQ(engine->pluginRequests(), std::vector<std::string>{"early=<<internal><CPIPerClass>>"});
    EXPECT_EQ(log.count("late=<<internal><CPIPerClass>>: plug-in not loaded: viz_get_parameter() or "
                        "viz_set_parameter() already called?"),
              1);
}

TEST(EngineEntry, SyncLatencyIsRoundedToTicks) {
    viz::SimulationEngine* engine = startEngine();
    zt::v1_scheduler::SchedulerInterfaceForComponents* scheduler = engine->getSchedulerInterface();
    scheduler->setSecondsPerTick(1e-12);
    viz::viz_set_sync_latency_seconds(1e-6);
    EXPECT_EQ(scheduler->getMinSyncLatency(static_cast<zt::v1_scheduler::FrequencySource*>(nullptr)), 1000000u);
    viz::viz_set_sync_latency_seconds(2.4e-12);
    EXPECT_EQ(scheduler->getMinSyncLatency(static_cast<zt::v1_scheduler::FrequencySource*>(nullptr)), 2u);
}

} // namespace
