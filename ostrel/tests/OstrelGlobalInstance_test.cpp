// The instance registry, routing through the proxy, and the add-ons as a tool reaches them.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelSimulationAddOns.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using namespace ostrel::r0main;
using testing::ElementsAre;

// A tool of the test: one instance that calls others and waits for their answers.
struct Tool {
    explicit Tool(OstrelGlobalInstance& global) : instance(&global, "client.tool", OSTREL_REGISTER_UNIQUIFY) {}
    int32_t call(OstrelPendingRequest& request) { return instance.call(request); }
    OstrelInstance instance;
};

TEST(OstrelGlobalInstance, IdsAreHandedOutAndReusedLastReleasedFirst) {
    OstrelGlobalInstance global;
    std::vector<std::unique_ptr<OstrelInstance>> instances;
    for (const char* name : {"a", "b", "c", "d"})
        instances.push_back(std::make_unique<OstrelInstance>(&global, name, 0));
    EXPECT_EQ(instances[0]->getInstId(), 2u) << "1 is kept for the engine";
    OstrelInstance engine(&global, "framework.SimulationEngine", 0);
    EXPECT_EQ(engine.getInstId(), 1u);
    instances[1].reset();  // id 3
    instances[3].reset();  // id 5
    OstrelInstance e(&global, "e", 0);
    OstrelInstance f(&global, "f", 0);
    EXPECT_EQ(e.getInstId(), 5u);
    EXPECT_EQ(f.getInstId(), 3u);
}

TEST(OstrelGlobalInstance, TakenNamesAreMadeUniqueOnlyWhenAsked) {
    OstrelGlobalInstance global;
    OstrelInstance first(&global, "component.x", OSTREL_REGISTER_UNIQUIFY);
    auto second = std::make_unique<OstrelInstance>(&global, "component.x", OSTREL_REGISTER_UNIQUIFY);
    OstrelInstance third(&global, "component.x", OSTREL_REGISTER_UNIQUIFY);
    EXPECT_EQ(second->getName(), "component.x_1");
    EXPECT_EQ(third.getName(), "component.x_2");
    second.reset();
    OstrelInstance fourth(&global, "component.x", OSTREL_REGISTER_UNIQUIFY);
    EXPECT_EQ(fourth.getName(), "component.x_1");

    OstrelInstance refused(&global, "component.x", 0);
    EXPECT_FALSE(refused.isRegistered());
    OstrelPendingRequest request("instance_getProperties", 0);
    EXPECT_EQ(refused.call(request), E_not_connected) << "no answer could reach it";
    EXPECT_THROW(OstrelInstance(&global, "component.x", OSTREL_REGISTER_THROW), OstrelErrorException);
}

class ThreadRecordingProxy : public OstrelProxyInterface {
public:
    OstrelErrorCode proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) override {
        ++delivered;
        return target->ostrelHandleMessage(words, count);
    }
    uint32_t processQueuedMessages(bool) override { return E_current_thread_does_not_have_a_message_queue; }
    int delivered = 0;
};

TEST(OstrelGlobalInstance, EveryMessageGoesThroughTheCurrentProxyUntilTheDefaultReturns) {
    OstrelGlobalInstance global;
    OstrelInstance target(&global, "framework.target", 0);
    Tool tool(global);
    ThreadRecordingProxy proxy;
    global.setProxyInterface(&proxy);
    OstrelPendingRequest request("instance_getProperties", target.getInstId());
    EXPECT_EQ(tool.call(request), E_ok);
    EXPECT_EQ(proxy.delivered, 2) << "the request and its answer";
    global.setProxyInterface(nullptr);
    OstrelPendingRequest again("instance_getProperties", target.getInstId());
    EXPECT_EQ(tool.call(again), E_ok);
    EXPECT_EQ(proxy.delivered, 2);
    EXPECT_EQ(global.processEvents(false), E_current_thread_does_not_have_a_message_queue);
}

// Keeps every message for later, as a proxy that carries them to another thread does.
class QueueingProxy : public OstrelProxyInterface {
public:
    OstrelErrorCode proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) override {
        queued.push_back({target, std::vector<uint64_t>(words, words + count)});
        return E_ok;
    }
    uint32_t processQueuedMessages(bool) override {
        for (auto& [target, words] : queued)
            target->ostrelHandleMessage(words.data(), words.size());
        queued.clear();
        return E_ok;
    }
    std::vector<std::pair<OstrelInterface*, std::vector<uint64_t>>> queued;
};

TEST(OstrelGlobalInstance, AMessageQueuedForAnInstanceThatWentIsDropped) {
    OstrelGlobalInstance global;
    auto target = std::make_unique<OstrelInstance>(&global, "framework.target", 0);
    QueueingProxy proxy;
    global.setProxyInterface(&proxy);
    OstrelU64JsonWriter buffer;
    { OstrelU64JsonRequestWriter request(buffer, "instance_getProperties", target->getInstId()); }
    global.ostrelHandleMessage(buffer.words().data(), buffer.size());
    ASSERT_EQ(proxy.queued.size(), 1u);
    target.reset();
    EXPECT_EQ(global.processEvents(false), E_ok) << "delivered to nothing";
    global.setProxyInterface(nullptr);
}

TEST(OstrelGlobalInstance, UnknownTargetsAndFunctionsAreAnsweredWithErrors) {
    OstrelGlobalInstance global;
    Tool tool(global);
    OstrelPendingRequest unknownInstance("instance_getProperties", 77);
    EXPECT_EQ(tool.call(unknownInstance), E_unknown_instance_id);
    OstrelPendingRequest unknownFunction("no_such_function", 0);
    EXPECT_EQ(tool.call(unknownFunction), E_function_not_supported_by_instance);
    EXPECT_EQ(unknownFunction.getErrorMessage(),
              "OstrelFunctionDecoder::ostrelHandleRequest(): Function 'no_such_function' not supported by instance "
              "instId=0");
    const uint64_t claimsMore[] = {0xE020000000000009ull, 0, 0};
    EXPECT_THROW(global.ostrelHandleMessage(claimsMore, 3), OstrelErrorException);
}

TEST(OstrelGlobalInstance, AToolOnAnotherThreadWaitsForItsAnswer) {
    OstrelGlobalInstance global;
    OstrelInstance target(&global, "framework.target", 0);
    target.setProperty("componentName", "Target");
    std::string name;
    std::thread([&] {
        Tool tool(global);
        OstrelPendingRequest request("instance_getProperties", target.getInstId());
        ASSERT_EQ(tool.call(request), E_ok);
        OstrelU64JsonReader result = request.getResult();
        OstrelU64JsonObjectReader object = result.openObject();
        object.readMember(makeU64JsonKey("componentName"), name);
    }).join();
    EXPECT_EQ(name, "Target");
}

TEST(OstrelGlobalInstance, ChannelsAreReusedAndRefusedOnceGone) {
    OstrelGlobalInstance global;
    OstrelFunctionDecoder a, b, c;
    EXPECT_EQ(global.registerOstrelInterface(&a), 1u) << "0 is the global instance's own";
    EXPECT_EQ(global.registerOstrelInterface(&b), 2u);
    EXPECT_EQ(global.registerOstrelInterface(&c), 3u);
    global.unregisterOstrelInterface(2);
    global.unregisterOstrelInterface(1);
    EXPECT_EQ(global.registerOstrelInterface(&a), 1u);
    EXPECT_EQ(global.registerOstrelInterface(&b), 2u);
    global.unregisterOstrelInterface(3);
    EXPECT_THROW(global.unregisterOstrelInterface(3), OstrelErrorException);
}

// An instance that offers per-instance execution control; `onSet` runs inside its setState.
struct ExecutionControlled {
    ExecutionControlled(OstrelGlobalInstance& global, const char* name) : instance(&global, name, 0) {
        instance.getDecoder().registerFunction("perInstanceExecution_setState", [this](OstrelU64JsonRequestReader& r) {
            enabled = readArgument<bool>(r, makeU64JsonKey("enable"));
            if (onSet)
                onSet();
            r.setNullResult();
        });
        instance.getDecoder().registerFunction("perInstanceExecution_getState", [this](OstrelU64JsonRequestReader& r) {
            r.beginResult().openObject().writeMember(makeU64JsonKey("enable"), enabled);
        });
    }
    OstrelInstance instance;
    bool enabled = true;
    std::function<void()> onSet;
};

struct StateAll {
    std::vector<uint64_t> enabled, disabled;
};

int32_t setStateAll(Tool& tool, bool enable, const std::vector<uint64_t>& instanceSet) {
    OstrelPendingRequest request("perInstanceExecution_setStateAll", 0);
    request.params().writeMember(makeU64JsonKey("enable"), enable);
    request.params().writeMember(makeU64JsonKey("instanceSet"), instanceSet);
    return tool.call(request);
}

StateAll getStateAll(Tool& tool) {
    OstrelPendingRequest request("perInstanceExecution_getStateAll", 0);
    EXPECT_EQ(tool.call(request), E_ok) << request.getErrorMessage();
    StateAll state;
    OstrelU64JsonReader result = request.getResult();
    OstrelU64JsonObjectReader object = result.openObject();
    object.readMember(makeU64JsonKey("enabledSet"), state.enabled);
    object.readMember(makeU64JsonKey("disabledSet"), state.disabled);
    return state;
}

TEST(OstrelGlobalInstance, ExecutionStateIsSetAndReadForEveryInstanceThatOffersIt) {
    OstrelGlobalInstance global;
    Tool tool(global);  // id 2, without the functions
    ExecutionControlled a(global, "component.a"), b(global, "component.b"), c(global, "component.c");
    EXPECT_TRUE(getStateAll(tool).disabled.empty());
    EXPECT_THAT(getStateAll(tool).enabled, ElementsAre(3, 4, 5));

    ASSERT_EQ(setStateAll(tool, true, {4}), E_ok);
    EXPECT_THAT(getStateAll(tool).enabled, ElementsAre(4));
    EXPECT_THAT(getStateAll(tool).disabled, ElementsAre(3, 5));
    ASSERT_EQ(setStateAll(tool, false, {}), E_ok) << "an empty set with false enables all";
    EXPECT_THAT(getStateAll(tool).enabled, ElementsAre(3, 4, 5));
    ASSERT_EQ(setStateAll(tool, true, {}), E_ok);
    EXPECT_THAT(getStateAll(tool).disabled, ElementsAre(3, 4, 5));

    OstrelPendingRequest bad("perInstanceExecution_setStateAll", 0);
    bad.params().writeMember(makeU64JsonKey("enable"), true);
    bad.params().writeMember(makeU64JsonKey("instanceSet"), std::vector<uint64_t>{3, 99});
    EXPECT_EQ(tool.call(bad), E_unknown_instance_id);
    EXPECT_EQ(bad.getErrorMessage(), "Found an unknown instance id in instanceSet");
    EXPECT_THAT(getStateAll(tool).disabled, ElementsAre(3, 4, 5)) << "nothing changed";
}

TEST(OstrelGlobalInstance, InstancesCalledForTheirStateMayRegisterAndUnregisterMeanwhile) {
    OstrelGlobalInstance global;
    Tool tool(global);
    ExecutionControlled first(global, "component.first");  // 3
    auto gone = std::make_unique<ExecutionControlled>(global, "component.gone");  // 4
    ExecutionControlled last(global, "component.last");  // 5
    std::unique_ptr<OstrelInstance> added;
    // Registering from inside the call would wait for ever on a registry held over the calls.
    first.onSet = [&] {
        added = std::make_unique<OstrelInstance>(&global, "component.added", 0);
        gone.reset();
    };
    ASSERT_EQ(setStateAll(tool, true, {3, 4}), E_ok) << "an instance that went is skipped";
    EXPECT_TRUE(added && added->isRegistered());
    EXPECT_TRUE(first.enabled);
    EXPECT_FALSE(last.enabled);
}

OstrelPendingRequest loadPlugin(Tool& tool, const std::string& path) {
    OstrelPendingRequest request("plugin_load", 0);
    request.params().writeMember(makeU64JsonKey("path"), path);
    tool.call(request);
    return request;
}

TEST(OstrelGlobalInstance, APluginRegistersItsInstancesOnceAndBadLibrariesAreRefused) {
    OstrelGlobalInstance global;
    Tool tool(global);
    OstrelPendingRequest loaded = loadPlugin(tool, TEST_PLUGIN);
    ASSERT_EQ(loaded.getErrorCode(), E_ok) << loaded.getErrorMessage();
    std::vector<std::string> names;
    OstrelU64JsonReader result = loaded.getResult();
    OstrelU64JsonArrayReader array = result.openArray();
    for (uint64_t i = 0; i < array.count(); ++i) {
        InstanceInfo info;
        readRecord(array.reader(), info);
        names.push_back(info.instName);
    }
    EXPECT_THAT(names, ElementsAre("client.plugin_a", "client.plugin_b"));
    EXPECT_NE(global.findInstance("client.plugin_b"), kNoId);

    OstrelPendingRequest again = loadPlugin(tool, TEST_PLUGIN);
    EXPECT_EQ(again.getErrorCode(), E_plugin_already_loaded);
    EXPECT_EQ(again.getErrorMessage(), std::string("Plugin \"") + TEST_PLUGIN + "\" has already been loaded");

    OstrelPendingRequest missing = loadPlugin(tool, "no/such/plugin.so");
    EXPECT_EQ(missing.getErrorCode(), E_error_loading_dso);
    EXPECT_EQ(missing.getErrorMessage(), "Failed to open DSO \"no/such/plugin.so\"");

    OstrelPendingRequest noEntry = loadPlugin(tool, TEST_NO_ENTRY);
    EXPECT_EQ(noEntry.getErrorCode(), E_internal_error);
    EXPECT_THAT(noEntry.getErrorMessage(), testing::StartsWith("Failed to find symbol \"ostrelInitPlugin\": "));
    EXPECT_THAT(noEntry.getErrorMessage(), testing::HasSubstr("ostrelInitPlugin"));
    EXPECT_NE(loadPlugin(tool, TEST_NO_ENTRY).getErrorCode(), E_plugin_already_loaded) << "a failure keeps nothing";
}

// An instance with the simulation add-ons, as the engine sets them up.
struct SimulationFixture : testing::Test {
    SimulationFixture() {
        OstrelInstanceAddOns& addOns = engine.getAddOns();
        simulation.setEventHandler(&addOns.createEventAddOn());
        simulation.setGetInstantiationParameterInfoDelegate([this](std::vector<ResourceInfo>& infos) {
            ++infoCalls;
            infos.clear();
            for (const char* name : {"a.b", "a.b.c", "a.bc"}) {
                ResourceInfo info;
                info.name = name;
                info.isParameter = true;
                infos.push_back(info);
            }
            return E_ok;
        });
    }
    std::vector<std::string> parameterNames(const std::string& prefix) {
        OstrelPendingRequest request("simulation_getInstantiationParameterInfo", engine.getInstId());
        request.params().writeMember(makeU64JsonKey("prefix"), prefix);
        EXPECT_EQ(tool.call(request), E_ok) << request.getErrorMessage();
        std::vector<std::string> names;
        OstrelU64JsonReader result = request.getResult();
        OstrelU64JsonArrayReader array = result.openArray();
        for (uint64_t i = 0; i < array.count(); ++i) {
            OstrelU64JsonObjectReader object = array.reader().openObject();
            std::string name;
            object.readMember(makeU64JsonKey("name"), name);
            names.push_back(name);
        }
        return names;
    }
    int32_t callSimple(const char* method) {
        OstrelPendingRequest request(method, engine.getInstId());
        return tool.call(request);
    }

    OstrelGlobalInstance global;
    OstrelInstance engine{&global, "framework.SimulationEngine", OSTREL_REGISTER_THROW};
    OstrelInstanceSimulation simulation{&engine};
    Tool tool{global};
    int infoCalls = 0;
};

TEST_F(SimulationFixture, ParameterInformationIsCachedByModeAndFilteredByWholeNameParts) {
    EXPECT_THAT(parameterNames("a.b"), ElementsAre("a.b", "a.b.c"));
    EXPECT_THAT(parameterNames(""), ElementsAre("a.b", "a.b.c", "a.bc"));
    EXPECT_EQ(infoCalls, 2) << "mode 0 asks every time";
    simulation.setParameterInfoCacheMode(OstrelInstanceSimulation::CACHE_NEXT);
    parameterNames("");
    parameterNames("");
    EXPECT_EQ(infoCalls, 3) << "mode 1 asks once";
}

TEST_F(SimulationFixture, InstantiationWithdrawsItsFunctionsAndOffersReset) {
    EXPECT_EQ(callSimple("simulation_reset"), E_function_not_supported_by_instance);
    simulation.setResetDelegate([](const ResetOptions& options) {
        return options.allowPartialReset ? E_ok : E_full_reset_not_supported;
    });
    simulation.enterInstantiatedState();
    EXPECT_EQ(callSimple("simulation_getInstantiationParameterInfo"), E_function_not_supported_by_instance);
    EXPECT_EQ(callSimple("simulation_instantiate"), E_function_not_supported_by_instance);
    EXPECT_EQ(callSimple("simulation_reset"), E_full_reset_not_supported);
    OstrelPendingRequest partial("simulation_reset", engine.getInstId());
    partial.params().writeMember(makeU64JsonKey("allowPartialReset"), true);
    EXPECT_EQ(tool.call(partial), E_ok);
}

TEST_F(SimulationFixture, PhaseElevenAnswersThoseWaitingForInstantiation) {
    int32_t answer = E_no_response_yet;
    std::thread waiter([&] { answer = callSimple("simulation_waitForInstantiation"); });
    for (int phase = 0; phase < OSTREL_SIM_PHASE_INITIAL_RESET_LEAVE; ++phase)
        simulation.notifySimPhase(100, phase);
    EXPECT_EQ(answer, E_no_response_yet);
    // The waiter may still be on its way: phase 11 answers it either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    simulation.notifySimPhase(100, OSTREL_SIM_PHASE_INITIAL_RESET_LEAVE);
    waiter.join();
    EXPECT_EQ(answer, E_ok);
    EXPECT_EQ(callSimple("simulation_waitForInstantiation"), E_ok) << "answered at once afterwards";

    for (int invalid : {-1, int(OSTREL_SIM_PHASE_NUM)}) {
        try {
            simulation.notifySimPhase(0, invalid);
            ADD_FAILURE() << invalid;
        } catch (const OstrelInternalError& error) {
            EXPECT_EQ(error.getMessage(), "Invalid simulation phase");
        }
    }
    EXPECT_STREQ(getSimPhaseName(OSTREL_SIM_PHASE_TERMINATE_LEAVE), "OSTREL_SIM_PHASE_TERMINATE_LEAVE");
}

TEST_F(SimulationFixture, UnsetDelegatesAnswerNotImplemented) {
    OstrelInstanceSimulationTime time(&engine, engine.getEventAddOn());
    engine.getAddOns().createCheckpointAddOn();
    EXPECT_EQ(callSimple("simulationTime_run"), E_not_implemented);
    EXPECT_EQ(callSimple("simulation_requestShutdown"), E_not_implemented);
    OstrelPendingRequest save("checkpoint_save", engine.getInstId());
    save.params().writeMember(makeU64JsonKey("checkpointDir"), std::string("/tmp"));
    EXPECT_EQ(tool.call(save), E_not_implemented);
    EXPECT_EQ(save.getErrorMessage(), "Failed to save checkpoint");
    EXPECT_EQ(callSimple("checkpoint_restore"), E_missing_mandatory_argument);
}

TEST_F(SimulationFixture, StringResourcesAreReadThroughTheirDelegates) {
    OstrelInstanceAddOns& addOns = engine.getAddOns();
    EXPECT_THROW(addOns.addStringRegister("early", ""), OstrelInternalError);
    addOns.setDefaultResourceReadDelegate([](const ResourceInfo& resource, ResourceValue& value) {
        value.text = "value of " + resource.name;
        return E_ok;
    });
    addOns.beginResourceGroup("Group", "", kNoId);
    ResourceInfo& info = addOns.addStringRegister("R", "");
    info.rwMode = "r";
    EXPECT_EQ(info.rscId, 0u);
    EXPECT_EQ(info.subRscId, kNoId);
    OstrelPendingRequest read("resource_read", engine.getInstId());
    read.params().writeMember(makeU64JsonKey("rscIds"), std::vector<uint64_t>{0});
    ASSERT_EQ(tool.call(read), E_ok);
    OstrelU64JsonReader result = read.getResult();
    OstrelU64JsonObjectReader object = result.openObject();
    ASSERT_TRUE(object.findMember(makeU64JsonKey("strings")));
    OstrelU64JsonArrayReader strings = object.reader().openArray();
    EXPECT_EQ(strings.reader().readString(), "value of R");

    OstrelPendingRequest unknown("resource_read", engine.getInstId());
    unknown.params().writeMember(makeU64JsonKey("rscIds"), std::vector<uint64_t>{9});
    EXPECT_EQ(tool.call(unknown), E_unknown_resource_id);
}

} // namespace
