// The instance registry as its Ostrel functions serve it: ids and names, lists, lookups, and the
// ways instances leave it.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelJson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <future>

namespace {

using namespace ostrel::r0main;

struct Registry : testing::Test {
    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", OSTREL_REGISTER_UNIQUIFY};

    std::vector<InstanceInfo> list(const std::string& prefix, bool properties = false) {
        std::vector<InstanceInfo> infos;
        EXPECT_EQ(tool.throwingCaller().instanceRegistry_getList(prefix, properties, infos), E_ok);
        return infos;
    }
    static std::vector<std::string> names(const std::vector<InstanceInfo>& infos) {
        std::vector<std::string> result;
        for (const InstanceInfo& info : infos)
            result.push_back(std::to_string(info.instId) + ":" + info.instName);
        return result;
    }
    int32_t call(const char* method, const OstrelU64JsonKey& key, uint64_t value, std::string* message = nullptr) {
        OstrelPendingRequest request(method, 0);
        request.params().writeMember(key, value);
        const int32_t code = tool.call(request);
        if (message)
            *message = request.getErrorMessage();
        return code;
    }
};

using Names = std::vector<std::string>;

TEST(OstrelRegistryLog, EveryRoutedMessageIsSummarisedWhenAsked) {
    ::setenv("OSTREL_GLOBAL_INSTANCE_LOG_MESSAGES", "1", 1);
    testing::internal::CaptureStdout();
    {
        OstrelGlobalInstance global;
        OstrelInstance tool(&global, "client.tool", 0);
        OstrelValue answer;
        tool.nonThrowingCaller().instance_ping(0, nullptr, answer);
    }
    ::unsetenv("OSTREL_GLOBAL_INSTANCE_LOG_MESSAGES");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("OstrelGI:REQ:0: -> framework.GlobalInstance instanceRegistry_registerInstance(instId:0, "
                       "instName:\"client.tool\", channelId:1)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("OstrelGlobalInstance: registered new instance 'client.tool' with instId=2\n"), std::string::npos);
    // Requests 1 and 2 of the tool make its stream on OSTREL_SHUTDOWN_LEAVE.
    EXPECT_NE(log.find("OstrelGI:REQ:1: client.tool -> framework.GlobalInstance event_getEventSource(instId:0, "
                       "name:\"OSTREL_SHUTDOWN_LEAVE\")\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("OstrelGI:REQ:3: client.tool -> framework.GlobalInstance instance_ping(instId:0)\n"),
              std::string::npos);
    EXPECT_NE(log.find("OstrelGI:RES:3: client.tool <- result=null\n"), std::string::npos);
}

int32_t plugInHandler(void* context, const uint64_t* words) {
    static_cast<std::vector<uint64_t>*>(context)->push_back(words[2]);
    return words[2] == 0 ? 0 : E_io_error;
}

TEST(OstrelRegistryChannels, APlugInsFunctionChannelThrowsItsFailures) {
    std::vector<uint64_t> seen;
    OstrelCChannel channel(&plugInHandler, &seen);
    const std::vector<uint64_t> good{0xE120000000000003, 0, 0};
    const std::vector<uint64_t> bad{0xE120000000000003, 0, 4};
    EXPECT_EQ(channel.ostrelHandleMessage(good.data(), good.size()), E_ok);
    try {
        channel.ostrelHandleMessage(bad.data(), bad.size());
        ADD_FAILURE();
    } catch (const OstrelErrorException& error) {
        EXPECT_EQ(error.getErrorCode(), E_io_error);
    }
    EXPECT_EQ(seen, (std::vector<uint64_t>{0, 4}));
}

TEST(OstrelRegistryFresh, ListsOnlyItself) {
    OstrelGlobalInstance global;
    OstrelInstance loose(nullptr, "", 0);
    OstrelPendingRequest request("instanceRegistry_getList", 0);
    OstrelInstance& own = global.ownInstance();
    EXPECT_EQ(own.call(request), E_ok);
    std::vector<InstanceInfo> infos;
    OstrelU64JsonReader result = request.getResult();
    readRecordList(result, infos);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].instId, 0u);
    EXPECT_EQ(infos[0].instName, "framework.GlobalInstance");
}

TEST_F(Registry, IdsNamesAndTheEngineAlwaysOne) {
    auto a = std::make_unique<OstrelInstance>(&global, "component.a", 0);
    auto b = std::make_unique<OstrelInstance>(&global, "component.b", 0);
    EXPECT_EQ(tool.getInstId(), 2u) << "1 waits for the engine";
    EXPECT_EQ(a->getInstId(), 3u);
    b.reset();
    a.reset();
    OstrelInstance engine(&global, "framework.SimulationEngine", OSTREL_REGISTER_THROW);
    EXPECT_EQ(engine.getInstId(), 1u) << "even with ids above 1 free";
    EXPECT_THROW(OstrelInstance(&global, "framework.SimulationEngine", OSTREL_REGISTER_THROW), OstrelErrorException);
    OstrelInstance next(&global, "component.n", 0);
    EXPECT_EQ(next.getInstId(), 3u) << "the last released first";

    std::vector<std::unique_ptr<OstrelInstance>> same;
    for (int i = 0; i < 3; ++i)
        same.push_back(std::make_unique<OstrelInstance>(&global, "client.N", OSTREL_REGISTER_UNIQUIFY));
    EXPECT_EQ(same[2]->getName(), "client.N_2");
    EXPECT_EQ(same[2]->properties().at("instName").asString(), "client.N_2");
    same[1].reset();
    OstrelInstance again(&global, "client.N", OSTREL_REGISTER_UNIQUIFY);
    EXPECT_EQ(again.getName(), "client.N_1");

    std::string message;
    OstrelPendingRequest taken("instanceRegistry_registerInstance", 0);
    taken.params().writeMember(makeU64JsonKey("instName"), std::string("client.N"));
    taken.params().writeMember(makeU64JsonKey("channelId"), tool.getChannelId());
    EXPECT_EQ(tool.call(taken), E_instance_already_registered);
    EXPECT_EQ(taken.getErrorMessage(), "instance \"client.N\" already registered and uniquify=false");
}

TEST_F(Registry, ListsByWholeNamePartsWithOrWithoutProperties) {
    OstrelInstance component(&global, "component", 0);
    OstrelInstance child(&global, "component.x", 0);
    OstrelInstance other(&global, "components.x", 0);
    const std::string c = std::to_string(component.getInstId());
    const std::string x = std::to_string(child.getInstId());
    EXPECT_EQ(names(list("component")), (Names{c + ":component", x + ":component.x"}));
    EXPECT_EQ(names(list("nothing")), Names{});
    EXPECT_EQ(list("").size(), 5u);
    for (const InstanceInfo& info : list(""))
        EXPECT_TRUE(info.properties.empty());
    for (const InstanceInfo& info : list("", true))
        EXPECT_EQ(info.properties.at("instId").asNumberU64(), info.instId) << info.instName;

    InstanceInfo found;
    OstrelPendingRequest byName("instanceRegistry_getInstanceInfoByName", 0);
    byName.params().writeMember(makeU64JsonKey("instName"), std::string("component.x"));
    ASSERT_EQ(tool.call(byName), E_ok);
    OstrelU64JsonReader result = byName.getResult();
    readRecord(result, found);
    EXPECT_EQ(found.instId, child.getInstId());
    OstrelPendingRequest unknownName("instanceRegistry_getInstanceInfoByName", 0);
    unknownName.params().writeMember(makeU64JsonKey("instName"), std::string("component.y"));
    EXPECT_EQ(tool.call(unknownName), E_unknown_instance_name);
    std::string message;
    EXPECT_EQ(call("instanceRegistry_getInstanceInfoByInstId", makeU64JsonKey("aInstId"), child.getInstId()), E_ok);
    EXPECT_EQ(call("instanceRegistry_getInstanceInfoByInstId", makeU64JsonKey("aInstId"), 99, &message),
              E_unknown_instance_id);
    EXPECT_EQ(message, "instance with this id is not registered in the instance registry");
}

TEST_F(Registry, AnInstanceUnregisteringItselfIsStillAnswered) {
    EXPECT_EQ(call("instanceRegistry_unregisterInstance", makeU64JsonKey("aInstId"), tool.getInstId()), E_ok);
    EXPECT_EQ(global.findInstance("client.tool"), kNoId);
    std::string message;
    OstrelInstance other(&global, "client.other", 0);
    EXPECT_EQ(other.nonThrowingCaller().instanceRegistry_unregisterInstance(77), E_unknown_instance_id);
}

TEST_F(Registry, TheGlobalInstanceCannotBeUnregistered) {
    std::string message;
    EXPECT_EQ(call("instanceRegistry_unregisterInstance", makeU64JsonKey("aInstId"), 0, &message),
              E_unsupported_argument_value);
    EXPECT_EQ(message, "the global instance cannot be unregistered");
    EXPECT_THROW(global.unregisterInstance(0), OstrelErrorException);
    EXPECT_EQ(list("framework.GlobalInstance").size(), 1u) << "the registry still answers";
}

TEST_F(Registry, ARegistrationNamingNoChannelRegistersNothing) {
    testing::internal::CaptureStdout();
    OstrelPendingRequest request("instanceRegistry_registerInstance", 0);
    request.params().writeMember(makeU64JsonKey("instName"), std::string("client.ghost"));
    request.params().writeMember(makeU64JsonKey("channelId"), uint64_t(999));
    EXPECT_EQ(tool.call(request), E_index_out_of_range) << "a caller with an id is told";
    EXPECT_EQ(request.getErrorMessage(), "failed to add instance");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "OstrelGI:Error:OstrelGlobalInstance::instanceRegistry_registerInstance(): channelId is not a valid "
              "channel\n");
    EXPECT_EQ(global.findInstance("client.ghost"), kNoId);
    std::string name = "client.ghost";
    EXPECT_THROW(global.registerInstance(name, 999, false), OstrelErrorException);
    EXPECT_EQ(list("").size(), 2u);
}

TEST_F(Registry, AnInstanceUnregisteredBySomeoneElseLeavesOnlyThroughItsOwnChannel) {
    auto first = std::make_unique<OstrelInstance>(&global, "component.first", 0);
    const uint64_t id = first->getInstId();
    ASSERT_EQ(call("instanceRegistry_unregisterInstance", makeU64JsonKey("aInstId"), id), E_ok);
    OstrelInstance second(&global, "component.second", 0);
    ASSERT_EQ(second.getInstId(), id) << "the freed id is handed out again";
    first.reset();
    EXPECT_EQ(global.findInstance("component.second"), id) << "the newcomer keeps its id";
    OstrelValue answer;
    EXPECT_EQ(tool.nonThrowingCaller().instance_ping(id, nullptr, answer), E_ok);
}

TEST_F(Registry, TheInstanceListIsRefilledForIdsItDoesNotKnow) {
    EXPECT_EQ(tool.getInstanceInfo(tool.getInstId()).instName, "client.tool");
    OstrelInstance later(&global, "component.later", 0);
    EXPECT_EQ(tool.getInstanceInfo(later.getInstId()).instName, "component.later");
    EXPECT_EQ(tool.getInstanceInfo(later.getInstId()).properties.at("instName").asString(), "component.later");
    try {
        tool.getInstanceInfo(99);
        ADD_FAILURE();
    } catch (const OstrelErrorException& error) {
        EXPECT_EQ(error.getErrorCode(), E_unknown_instance_id);
        EXPECT_EQ(error.getMessage(), "Unknown instance id");
    }
}

// Delivers only when the thread that waits serves its queue, one message at a time, as the
// engine's proxy does for the simulation thread.
class OneThreadQueue : public OstrelProxyInterface {
public:
    OstrelErrorCode proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) override {
        std::lock_guard<std::mutex> lock(lock_);
        queue_.push_back({target, std::vector<uint64_t>(words, words + count)});
        return E_ok;
    }
    uint32_t processQueuedMessages(bool) override {
        for (;;) {
            std::pair<OstrelInterface*, std::vector<uint64_t>> next;
            {
                std::lock_guard<std::mutex> lock(lock_);
                if (queue_.empty())
                    return E_ok;
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next.first->ostrelHandleMessage(next.second.data(), next.second.size());
        }
    }

private:
    std::mutex lock_;
    std::deque<std::pair<OstrelInterface*, std::vector<uint64_t>>> queue_;
};

// An instance whose answer to instance_getProperties first asks the registry something, as any
// instance may while it is being asked.
class AskingChannel : public OstrelInterface {
public:
    AskingChannel(OstrelGlobalInstance& global, OstrelInterface* decoder) : global_(global), decoder_(decoder) {}
    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override {
        OstrelU64JsonWriter ask;
        {
            OstrelU64JsonRequestWriter request(ask, "instanceRegistry_getInstanceInfoByName", 0);
            request.params().writeMember(makeU64JsonKey("instName"), std::string("client.tool"));
        }
        global_.ostrelHandleMessage(ask.words().data(), ask.size());
        return decoder_->ostrelHandleMessage(words, count);
    }

private:
    OstrelGlobalInstance& global_;
    OstrelInterface* decoder_;
};

TEST_F(Registry, RegistryRequestsServedWhileARegistryFunctionWaitsDoNotDeadlock) {
    OstrelInstance asking(nullptr, "", 0);
    AskingChannel channel(global, &asking.getDecoder());
    asking.setConnectionInterface(&global);
    std::string name = "component.asking";
    const uint64_t channelId = global.registerOstrelInterface(&channel);
    asking.setIdentity(global.registerInstance(name, channelId, false), name, channelId);

    OneThreadQueue queue;
    global.setProxyInterface(&queue);
    auto served = std::async(std::launch::async, [&] {
        // Everything below runs on this thread: the list waits for the properties, whose answer
        // waits behind a registry request in the same queue.
        std::vector<InstanceInfo> infos;
        const int32_t code = tool.nonThrowingCaller().instanceRegistry_getList("", true, infos);
        OstrelInstance late(&global, "component.late", 0);
        return code == E_ok && infos.size() == 3 && late.isRegistered();
    });
    if (served.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "deadlocked";
        std::_Exit(1);
    }
    EXPECT_TRUE(served.get());
    global.setProxyInterface(nullptr);
    global.unregisterOstrelInterface(channelId);
}

} // namespace
