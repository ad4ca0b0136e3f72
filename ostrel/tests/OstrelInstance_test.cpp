// Instances as clients see them: the decoder's answers, its built-in and proxy functions, the
// blocking call, pings and object interfaces.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelJson.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace ostrel::r0main;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

struct Fixture : testing::Test {
    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", OSTREL_REGISTER_UNIQUIFY};
    OstrelInstance target{&global, "component.target", 0};

    // Calls `method` at `to` with params given as JSON members; the answer stays in the request.
    std::unique_ptr<OstrelPendingRequest> call(const std::string& method, uint64_t to, const std::string& params = "{}") {
        auto request = std::make_unique<OstrelPendingRequest>(method, to);
        OstrelU64JsonWriter words;
        jsonToU64Json(params, words);
        OstrelValue members = OstrelU64JsonReader(words.words().data(), words.words().data() + words.size()).readValue();
        OstrelU64JsonReader reader(members);
        OstrelU64JsonObjectReader object = reader.openObject();
        std::string name;
        OstrelValue value;
        while (object.readNextMember(name, value))
            request->params().writeMember(name, value);
        tool.call(*request);
        return request;
    }
    static std::string result(const OstrelPendingRequest& request) {
        if (request.getErrorCode() != E_ok)
            return "error " + getOstrelErrorCodeText(request.getErrorCode()) + ": " + request.getErrorMessage();
        OstrelU64JsonReader reader = request.getResult();
        return u64JsonToJsonString(reader.position(), reader.end() - reader.position(), JSON_COMPACT);
    }
    static std::string errorData(const OstrelPendingRequest& request) {
        const std::vector<uint64_t> data = request.getErrorDataWords();
        return data.empty() ? "" : u64JsonToJsonString(data.data(), data.size(), JSON_ANNOTATED);
    }
};

TEST_F(Fixture, UnknownFunctionsAreAnsweredOrLoggedForNotifications) {
    auto request = call("nope", target.getInstId());
    EXPECT_EQ(result(*request), "error E_function_not_supported_by_instance: OstrelFunctionDecoder::"
                                "ostrelHandleRequest(): Function 'nope' not supported by instance instId=" +
                                    std::to_string(target.getInstId()));
    EXPECT_EQ(errorData(*request), "");

    OstrelPendingRequest notification("nope", target.getInstId());
    notification.setExpectsResponse(false);
    CaptureStdout();
    EXPECT_EQ(tool.call(notification), E_ok);
    const std::string log = GetCapturedStdout();
    EXPECT_EQ(log.rfind("component.target:Error:Caught exception in OstrelFunctionDecoder::ostrelHandleRequest(): "
                        "OstrelErrorExceptionString(errorCode=E_function_not_supported_by_instance",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("\nCall was: {jsonrpc:\"2.0\", method:\"nope\""), std::string::npos) << log;
}

// A caller waiting behind a raw channel: what the instance answers to words that are no request.
struct Recorder : OstrelInterface {
    OstrelErrorCode ostrelHandleMessage(const uint64_t* words, size_t count) override {
        received.assign(words, words + count);
        return E_ok;
    }
    std::vector<uint64_t> received;
};

TEST_F(Fixture, MalformedRequestsAreAnsweredWhenTheirCallerCanBeTold) {
    Recorder recorder;
    const uint64_t channelId = global.registerOstrelInterface(&recorder);
    std::string name = "client.raw";
    const uint64_t raw = global.registerInstance(name, channelId, false);
    // A request whose method is followed by no params object.
    const std::vector<uint64_t> words{0xE020000000000004, (raw << 32) | 9, target.getInstId(), 0x2000000000007801};
    global.ostrelHandleMessage(words.data(), words.size());
    ASSERT_GE(recorder.received.size(), 5u);
    EXPECT_EQ(recorder.received[1], (raw << 32) | 9);
    EXPECT_EQ(static_cast<int32_t>(recorder.received[3] & 0xFFFFFFFF), E_malformatted_request);
    EXPECT_EQ(u64JsonToJsonString(recorder.received.data(), recorder.received.size(), JSON_COMPACT),
              "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string((raw << 32) | 9) +
                  ",\"error\":{\"code\":-177,\"message\":\"Received malformatted request. Expecting optional id "
                  "(NumberU64), mandatory method (String), optional params (Object).\"}}");
    global.unregisterOstrelInterface(channelId);
}

TEST_F(Fixture, HandlerFailuresBecomeErrorAnswers) {
    target.getDecoder().registerFunction("throws_runtime", [](OstrelU64JsonRequestReader&) {
        throw std::runtime_error("disk on fire");
    });
    target.getDecoder().registerFunction("throws_ostrel", [](OstrelU64JsonRequestReader&) {
        throw OstrelErrorExceptionString(E_io_error, "bad", "{name:'x'}");
    });
    EXPECT_EQ(result(*call("throws_runtime", target.getInstId())), "error E_internal_error: disk on fire");
    auto ostrel = call("throws_ostrel", target.getInstId());
    EXPECT_EQ(result(*ostrel), "error E_io_error: bad");
    EXPECT_EQ(errorData(*ostrel), "{name:\"x\"}");
    // Arguments are named in the data when missing or of the wrong kind.
    auto missing = call("instance_registerProxyFunction", target.getInstId());
    EXPECT_EQ(result(*missing), "error E_missing_mandatory_argument: Missing mandatory argument.");
    EXPECT_EQ(errorData(*missing), "{name:\"name\"}");
    auto mismatch = call("instance_registerProxyFunction", target.getInstId(), "{name:5}");
    EXPECT_EQ(result(*mismatch), "error E_argument_type_mismatch: Value is not a string.");
}

TEST(OstrelInstanceArguments, UndeclaredArgumentsAreRefusedOnlyWhenTheCheckIsOn) {
    for (const char* setting : {"1", "0", static_cast<const char*>(nullptr)}) {
        if (setting)
            ::setenv("OSTREL_CHECK_UNSUPPORTED_ARGUMENTS", setting, 1);
        else
            ::unsetenv("OSTREL_CHECK_UNSUPPORTED_ARGUMENTS");
        OstrelGlobalInstance global;
        OstrelInstance tool(&global, "client.tool", 0);
        OstrelInstance target(&global, "component.target", 0);
        OstrelPendingRequest declared("instance_ping", target.getInstId());
        declared.params().writeMember(makeU64JsonKey("payload"), uint64_t(5));
        EXPECT_EQ(tool.call(declared), E_ok);
        OstrelPendingRequest extra("instance_ping", target.getInstId());
        extra.params().writeMember(makeU64JsonKey("x"), uint64_t(5));
        const bool on = setting && std::string(setting) == "1";
        EXPECT_EQ(tool.call(extra), on ? E_unsupported_argument_name : E_ok) << (setting ? setting : "unset");
        if (on) {
            EXPECT_EQ(extra.getErrorMessage(), "Unsupported argument");
            const std::vector<uint64_t> data = extra.getErrorDataWords();
            EXPECT_EQ(u64JsonToJsonString(data.data(), data.size(), JSON_ANNOTATED), "{name:\"x\"}");
        }
    }
    ::unsetenv("OSTREL_CHECK_UNSUPPORTED_ARGUMENTS");
}

TEST_F(Fixture, FunctionSupportAndFunctionInfo) {
    struct Case {
        const char* functions;
        const char* answer;
    } cases[] = {
        {"{functions:[]}", "true"},
        {"{functions:[{name:'instance_ping'}]}", "true"},
        {"{functions:[{name:'instance_ping',args:['payload']}]}", "true"},
        {"{functions:[{name:'instance_ping',args:['payload','x']}]}", "false"},
        {"{functions:[{name:'instance_ping'},{name:'nope'}]}", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(result(*call("instance_checkFunctionSupport", target.getInstId(), c.functions)), c.answer)
            << c.functions;
    EXPECT_EQ(result(*call("instance_getFunctionInfo", target.getInstId(), "{prefix:'zzz'}")), "{}");
    const std::string pings = result(*call("instance_getFunctionInfo", target.getInstId(), "{prefix:'instance_ping'}"));
    EXPECT_EQ(pings.rfind("{\"instance_ping\":{\"description\":\"Ping instance. This function has no effect", 0), 0u)
        << pings;
    EXPECT_NE(pings.find("\"instance_ping2\":{"), std::string::npos);
    EXPECT_EQ(pings.find("instance_getProperties"), std::string::npos);
    const std::string all = result(*call("instance_getFunctionInfo", target.getInstId()));
    for (const char* name : {"instance_checkFunctionSupport", "instance_getCppInterfaceOstrelInstance",
                             "ec_OstrelInstance_OSTREL_SHUTDOWN_LEAVE"})
        EXPECT_NE(all.find(std::string("\"") + name + "\":{"), std::string::npos) << name;
    // The ec_ description is the relaxed template, read once at registration.
    EXPECT_NE(all.find("\"ec_OstrelInstance_OSTREL_SIMULATION_TIME_EVENT\":{\"description\":\"Keep track of run "
                       "state.\",\"args\":{\"instId\":"),
              std::string::npos);
}

TEST_F(Fixture, FunctionInfoIsReadIntoTheCallersMapOverwritingOnlyWhatCameBack) {
    target.getDecoder().registerFunction(
        "target_sum", [](OstrelU64JsonRequestReader& r) { r.setNullResult(); },
        "{description:'Adds.',args:{a:{type:'NumberU64'}},errors:['E_ok'],retval:{type:'NumberU64'}}");
    std::map<std::string, FunctionInfo> functions;
    functions["target_sum"].description = "stale";
    functions["kept"].description = "from before";
    ASSERT_EQ(tool.nonThrowingCaller().getFunctionInfo(target.getInstId(), functions, "target_"), E_ok);
    EXPECT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions["target_sum"].description, "Adds.");
    EXPECT_EQ(functions["target_sum"].args.count("a"), 1u);
    EXPECT_EQ(functions["target_sum"].retval.type, "NumberU64");
    EXPECT_EQ(functions["kept"].description, "from before");
    // No prefix: every function.
    ASSERT_EQ(tool.nonThrowingCaller().getFunctionInfo(target.getInstId(), functions, ""), E_ok);
    EXPECT_EQ(functions.count("instance_ping"), 1u);
    EXPECT_EQ(tool.nonThrowingCaller().getFunctionInfo(77, functions, ""), E_unknown_instance_id) << "no throw";
}

TEST_F(Fixture, ASecondRegistrationOfANameThrowsAndKeepsTheFirst) {
    target.getDecoder().registerFunction("target_twice", [](OstrelU64JsonRequestReader& r) { r.beginResult().writeString("first"); },
                                         "{description:'First.'}");
    try {
        target.getDecoder().registerFunction(
            "target_twice", [](OstrelU64JsonRequestReader& r) { r.beginResult().writeString("second"); },
            "{description:'Second.'}");
        ADD_FAILURE() << "the second registration is accepted";
    } catch (const OstrelInternalError& error) {
        EXPECT_EQ(error.getMessage(), "OstrelFunctionDecoder::registerFunction(target_twice): function is already registered");
    }
    EXPECT_EQ(result(*call("target_twice", target.getInstId())), "\"first\"");
    EXPECT_EQ(result(*call("instance_getFunctionInfo", target.getInstId(), "{prefix:'target_twice'}")),
              "{\"target_twice\":{\"description\":\"First.\"}}");
}

TEST_F(Fixture, AProxiedRequestKeepsItsIdAndReachesTheTarget) {
    std::vector<uint64_t> seen;
    target.getDecoder().registerFunction(
        "target_echo",
        [&](OstrelU64JsonRequestReader& request) {
            seen.assign(request.words(), request.words() + request.length());
            request.beginResult().writeString("from target");
        },
        "{description:'Echo.',args:{a:{type:'NumberU64'}},errors:['E_ok'],retval:{type:'String'}}");
    target.getDecoder().registerFunction("target_echo_more", [](OstrelU64JsonRequestReader& r) { r.setNullResult(); });
    OstrelInstance proxy(&global, "framework.proxy", 0);
    auto registered = call("instance_registerProxyFunction", proxy.getInstId(),
                           "{name:'target_echo',targetInstId:" + std::to_string(target.getInstId()) + "}");
    ASSERT_EQ(registered->getErrorCode(), E_ok) << registered->getErrorMessage();
    EXPECT_EQ(result(*call("instance_registerProxyFunction", proxy.getInstId(),
                           "{name:'target_echo',targetInstId:" + std::to_string(target.getInstId()) + "}")),
              "error E_function_already_registered: function was already registered, either as a proxy or a "
              "non-proxy function");
    EXPECT_EQ(result(*call("instance_registerProxyFunction", proxy.getInstId(),
                           "{name:'nope',targetInstId:" + std::to_string(target.getInstId()) + "}")),
              "error E_unknown_function_name: proxy function nope not known in target instance");
    // The target answers its longer names to the prefix query: only an exact name counts.
    EXPECT_EQ(result(*call("instance_registerProxyFunction", proxy.getInstId(),
                           "{name:'target_echo_',targetInstId:" + std::to_string(target.getInstId()) + "}")),
              "error E_unknown_function_name: proxy function target_echo_ not known in target instance");
    EXPECT_FALSE(proxy.getDecoder().hasFunction("target_echo_"));
    EXPECT_EQ(result(*call("instance_registerProxyFunction", proxy.getInstId(), "{name:'x',targetInstId:99}")),
              "error E_unknown_instance_id: error getting function info for proxy function");
    // Without a target the caller is the target.
    EXPECT_EQ(result(*call("instance_registerProxyFunction", proxy.getInstId(), "{name:'instance_ping'}")),
              "error E_function_already_registered: function was already registered, either as a proxy or a "
              "non-proxy function");
    tool.getDecoder().registerFunction("tool_only", [](OstrelU64JsonRequestReader& r) { r.beginResult().writeBoolean(true); });
    EXPECT_EQ(result(*call("instance_registerProxyFunction", proxy.getInstId(), "{name:'tool_only'}")), "null");
    EXPECT_EQ(result(*call("tool_only", proxy.getInstId())), "true");

    auto echoed = call("target_echo", proxy.getInstId(), "{a:1}");
    EXPECT_EQ(result(*echoed), "\"from target\"");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[1], echoed->getRequestId()) << "the target answers the first caller";
    EXPECT_EQ(seen[2], target.getInstId());
    EXPECT_EQ(u64JsonToJsonString(seen.data(), seen.size(), JSON_COMPACT),
              "{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(echoed->getRequestId()) +
                  ",\"method\":\"target_echo\",\"params\":{\"instId\":" + std::to_string(target.getInstId()) +
                  ",\"a\":1}}");
    // The proxy's FunctionInfo is the target's, without its error list.
    EXPECT_EQ(result(*call("instance_getFunctionInfo", proxy.getInstId(), "{prefix:'target_echo'}")),
              "{\"target_echo\":{\"description\":\"Echo.\",\"args\":{\"a\":{\"type\":\"NumberU64\"}},"
              "\"retval\":{\"type\":\"String\"}}}");

    EXPECT_EQ(result(*call("instance_unregisterProxyFunction", proxy.getInstId(), "{name:'instance_ping'}")),
              "error E_unknown_function_name: function was not previously registered as proxy function");
    EXPECT_EQ(result(*call("instance_unregisterProxyFunction", proxy.getInstId(), "{name:'target_echo'}")), "null");
    EXPECT_EQ(call("target_echo", proxy.getInstId())->getErrorCode(), E_function_not_supported_by_instance);
    EXPECT_EQ(result(*call("instance_ping", proxy.getInstId())), "null") << "a normal function stays";
}

TEST_F(Fixture, TwoCallersOfOneInstanceAreEachWokenByTheirOwnAnswer) {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::vector<uint64_t>> held;
    target.getDecoder().registerFunction("slow", [&](OstrelU64JsonRequestReader& request) {
        uint64_t tag = 0;
        request.params().readOptionalMember(makeU64JsonKey("tag"), tag, uint64_t(0));
        request.beginResult().writeNumberU64(tag);
        request.deferResponse();
        std::lock_guard<std::mutex> guard(lock);
        held.push_back(request.finishResponse());
        arrived.notify_all();
    });
    auto caller = [&](uint64_t tag) {
        OstrelPendingRequest request("slow", target.getInstId());
        request.params().writeMember(makeU64JsonKey("tag"), tag);
        tool.call(request);
        return request.getResult().readUint64();
    };
    auto a = std::async(std::launch::async, caller, 1);
    auto b = std::async(std::launch::async, caller, 2);
    {
        std::unique_lock<std::mutex> guard(lock);
        arrived.wait(guard, [&] { return held.size() == 2; });
    }
    // Answer the second request first: only its caller returns.
    const size_t second = OstrelU64JsonReader(held[0].data() + 4, held[0].data() + held[0].size()).readUint64() == 2 ? 0 : 1;
    global.ostrelHandleMessage(held[second].data(), held[second].size());
    EXPECT_EQ(b.get(), 2u);
    EXPECT_EQ(a.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    global.ostrelHandleMessage(held[1 - second].data(), held[1 - second].size());
    EXPECT_EQ(a.get(), 1u);

    CaptureStdout();
    global.ostrelHandleMessage(held[0].data(), held[0].size());
    EXPECT_NE(GetCapturedStdout().find("client.tool:Warning:OstrelPendingRequestSet: Received response with request id "
                                       "0x"),
              std::string::npos)
        << "an answer delivered twice is unexpected the second time";
}

TEST(OstrelInstanceCalls, ACallBeforeRegistrationSendsNothing) {
    OstrelGlobalInstance global;
    OstrelInstance loose(nullptr, "", 0);
    loose.setConnectionInterface(&global);
    OstrelPendingRequest request("instance_ping", 0);
    EXPECT_EQ(loose.call(request), E_not_connected);
    EXPECT_EQ(request.getErrorMessage(), "Calling instance has no instId yet. instanceRegistry_registerInstance() "
                                         "must be called before calling Ostrel functions.");
    OstrelValue result;
    try {
        loose.throwingCaller().instance_ping(0, nullptr, result);
        ADD_FAILURE() << "the throwing caller throws";
    } catch (const OstrelErrorExceptionRequest& error) {
        EXPECT_EQ(error.getErrorCode(), E_not_connected);
        EXPECT_EQ(error.getCall(), "instance.3758096384->framework.GlobalInstance.instance_ping(instId:0)");
    }
}

// Loses every message and reports a broken transport to a waiting caller.
struct BrokenTransport : OstrelProxyInterface {
    OstrelErrorCode proxyOstrelMessage(OstrelInterface*, const uint64_t* words, size_t count) override {
        lost.assign(words, words + count);
        return E_ok;
    }
    uint32_t processQueuedMessages(bool) override { return E_not_connected; }
    std::vector<uint64_t> lost;
};

TEST_F(Fixture, ATransportFailureEndsTheWaitAndALateAnswerIsUnexpected) {
    BrokenTransport broken;
    global.setProxyInterface(&broken);
    OstrelPendingRequest request("instance_ping", target.getInstId());
    try {
        tool.call(request);
        ADD_FAILURE() << "the failure is thrown";
    } catch (const OstrelErrorException& error) {
        EXPECT_EQ(error.getErrorCode(), E_not_connected);
    }
    global.setProxyInterface(nullptr);
    ASSERT_FALSE(broken.lost.empty());
    // The target's late answer finds no record to write into.
    testing::internal::CaptureStdout();
    target.getDecoder().ostrelHandleMessage(broken.lost.data(), broken.lost.size());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("but no such request is waiting for a response "
                                                          "(numPendingRequests=0)"),
              std::string::npos);
    EXPECT_FALSE(request.hasResponse());
}

TEST_F(Fixture, ErrorAnswersBecomeExceptionsWithTheirCallText) {
    OstrelValue info;
    try {
        tool.throwingCaller().instance_getFunctionInfo(77, "x", info);
        ADD_FAILURE();
    } catch (const OstrelErrorExceptionRequest& error) {
        EXPECT_EQ(error.getErrorCode(), E_unknown_instance_id);
        EXPECT_EQ(error.toString(), "E_unknown_instance_id: unknown instance id in ostrelHandleMessage(), instance id "
                                    "not registered in instance registry (call=client.tool->instance.77."
                                    "instance_getFunctionInfo(instId:77 /*0x4du*/, prefix:\"x\"))");
    }
    EXPECT_EQ(tool.nonThrowingCaller().instance_getFunctionInfo(77, "x", info), E_unknown_instance_id);
    EXPECT_NE(tool.nonThrowingCaller().lastErrorText().find("(call=client.tool->instance.77."), std::string::npos);
}

TEST_F(Fixture, PingsReturnTheirPayloadAndPing2CallsBack) {
    OstrelValue answer;
    const OstrelValue five = OstrelValue::numberU64(5);
    EXPECT_EQ(tool.nonThrowingCaller().instance_ping(target.getInstId(), nullptr, answer), E_ok);
    EXPECT_EQ(answer.getKind(), U64JSON_NULL);
    EXPECT_EQ(tool.nonThrowingCaller().instance_ping(target.getInstId(), &five, answer), E_ok);
    EXPECT_EQ(answer, five);

    struct Case {
        const char* params;
        const char* result;
    } cases[] = {
        {"{}", "{}"},
        {"{recursive:0}", "{\"recursive\":0}"},
        {"{recursive:1,nCalls:0}", "{\"recursive\":1,\"numCallsOk\":0}"},
        {"{recursive:1,nCalls:3,seqNr:7,payload:'p'}", "{\"payload\":\"p\",\"seqNr\":7,\"recursive\":1,\"numCallsOk\":3}"},
        {"{recursive:3,nCalls:2}", "{\"recursive\":3,\"numCallsOk\":4}"},
        {"{recursive:17}", "error E_unsupported_argument_value: instance_ping2: at most 1000000 calls and 16 levels"},
        {"{recursive:1,nCalls:1000001}",
         "error E_unsupported_argument_value: instance_ping2: at most 1000000 calls and 16 levels"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(result(*call("instance_ping2", target.getInstId(), c.params)), c.result) << c.params;

    // Reverse pings that fail record their code, or E_io_error when a payload went unanswered.
    tool.getDecoder().unregisterFunction("instance_ping2");
    EXPECT_EQ(result(*call("instance_ping2", target.getInstId(), "{recursive:1,nCalls:2}")),
              "{\"recursive\":1,\"numCallsOk\":0,\"errors\":[57616,57616]}");
    EXPECT_EQ(result(*call("instance_ping2", target.getInstId(), "{recursive:1,payload:1}")),
              "{\"payload\":1,\"recursive\":1,\"numCallsOk\":0,\"errors\":[57622]}");
}

TEST_F(Fixture, ClientOperationsSendOnlyWhatSaysSomething) {
    std::vector<std::string> sent;
    target.getDecoder().registerFunction("eventStream_create", [&](OstrelU64JsonRequestReader& request) {
        const uint64_t* params = request.words() + 3;
        params += getU64JsonValueSize(params);
        sent.push_back(u64JsonToJsonString(params, request.words() + request.length() - params, JSON_COMPACT));
        request.beginResult().writeNumberU64(7);
    });
    uint64_t esId = 0;
    EventStreamRequest plain;
    plain.evSrcId = 1;
    plain.ecInstId = 2;
    EXPECT_EQ(tool.nonThrowingCaller().eventStream_create(target.getInstId(), plain, esId), E_ok);
    EXPECT_EQ(esId, 7u);
    EventCounterMode mode;
    mode.overflowStopSim = true;
    const std::vector<std::string> fields{"A"};
    EventStreamRequest full = plain;
    full.counterMode = &mode;
    full.fields = &fields;
    full.ecFunc = "ec_x";
    full.minEsId = 3;
    EXPECT_EQ(tool.nonThrowingCaller().eventStream_create(target.getInstId(), full, esId), E_ok);
    const std::string id = std::to_string(target.getInstId());
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "{\"instId\":" + id + ",\"evSrcId\":1,\"ecInstId\":2}",
                        "{\"instId\":" + id + ",\"evSrcId\":1,\"ecInstId\":2,\"fields\":[\"A\"],\"ecFunc\":\"ec_x\","
                        "\"counterMode\":{\"overflowStopSim\":true},\"minEsId\":3}"}));
    SimulationTimeObject time;
    EXPECT_EQ(tool.nonThrowingCaller().simulationTime_get(target.getInstId(), time), E_function_not_supported_by_instance);
    EXPECT_EQ(result(*call("instance_checkFunctionSupport", target.getInstId(), "{functions:5}")),
              "error E_argument_type_mismatch: Expected array.");
}

TEST_F(Fixture, TheInstancePublishesItselfAsAnObjectInterface) {
    auto request = call("instance_getCppInterfaceOstrelInstance", target.getInstId());
    ASSERT_EQ(request->getErrorCode(), E_ok);
    OstrelU64JsonReader reader = request->getResult();
    CppInterfacePointer pointer;
    readRecord(reader, pointer);
    EXPECT_EQ(pointer.pointer, reinterpret_cast<uint64_t>(&target));
    EXPECT_EQ(pointer.size, sizeof(OstrelInstance));
    EXPECT_EQ(pointer.pid, static_cast<uint64_t>(::getpid()));
    EXPECT_EQ(pointer.typeidName, typeid(OstrelInstance).name());

    int other = 0;
    target.addCppInterface<int>("Counter", nullptr, "none");
    EXPECT_FALSE(target.getDecoder().hasFunction("instance_getCppInterfaceCounter"));
    target.addCppInterface("Counter", &other, "A counter.");
    EXPECT_TRUE(target.getDecoder().hasFunction("instance_getCppInterfaceCounter"));
    const std::string info = result(*call("instance_getFunctionInfo", target.getInstId(), "{prefix:'instance_getCppInterfaceCounter'}"));
    EXPECT_NE(info.find("\"description\":\"A counter.\\n\\nWhen this function is present"), std::string::npos) << info;
}

TEST_F(Fixture, EventCallbacksAnswerRequestsAndLogFailedNotifications) {
    target.registerEventCallback(
        [](uint64_t esId, const std::map<std::string, OstrelValue>& fields, uint64_t, uint64_t, bool,
           std::string& error) {
            error = "no " + std::to_string(esId) + " " + fields.at("A").toString();
            return int32_t(E_unknown_event_stream_id);
        },
        "ec_test", "Test callback.");
    const std::string event = "{esId:4,fields:{A:1},time:0,sInstId:0}";
    EXPECT_EQ(result(*call("ec_test", target.getInstId(), event)), "error E_unknown_event_stream_id: no 4 0x1");
    EXPECT_EQ(call("ec_test", target.getInstId(), "{esId:4}")->getErrorCode(), E_missing_mandatory_argument);

    OstrelPendingRequest notification("ec_test", target.getInstId());
    notification.setExpectsResponse(false);
    for (auto [key, value] : {std::pair{makeU64JsonKey("esId"), uint64_t(4)}, {makeU64JsonKey("time"), uint64_t(0)},
                              {makeU64JsonKey("sInstId"), uint64_t(0)}})
        notification.params().writeMember(key, value);
    notification.params().member(makeU64JsonKey("fields"), [](OstrelU64JsonWriter& w) {
        OstrelU64JsonObjectWriter fields = w.openObject();
        fields.writeMember(makeU64JsonKey("A"), uint64_t(2));
    });
    CaptureStdout();
    tool.call(notification);
    EXPECT_EQ(GetCapturedStdout(), "component.target:Error:ec_test returned E_unknown_event_stream_id: no 4 0x2");

    EXPECT_FALSE(target.isRunning());
    EXPECT_EQ(result(*call("ec_OstrelInstance_OSTREL_SIMULATION_TIME_EVENT", target.getInstId(),
                           "{esId:1,fields:{RUNNING:true},time:0,sInstId:1}")),
              "null");
    EXPECT_TRUE(target.isRunning());
}

} // namespace
