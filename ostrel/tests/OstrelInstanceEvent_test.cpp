// Event sources, streams and buffers as a tool reaches them: a source instance with one
// producer, a client instance that records every callback it receives.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/OstrelJson.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace ostrel::r0main;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr OstrelU64JsonKey kValue = makeU64JsonKey("VALUE");
constexpr OstrelU64JsonKey kText = makeU64JsonKey("TEXT");

std::string json(const uint64_t* words, size_t count) { return u64JsonToJsonString(words, count, JSON_COMPACT); }

struct Received {
    std::string method;
    std::string params;
};

// Records every call of its functions; `onCall` may answer differently or act meanwhile.
struct Client {
    Client(OstrelGlobalInstance& global, const std::string& name)
        : instance(&global, name, OSTREL_REGISTER_UNIQUIFY) {}
    void listen(const std::string& function) {
        instance.getDecoder().registerFunction(function, [this](OstrelU64JsonRequestReader& request) {
            const uint64_t* params = request.words() + 3;
            params += getU64JsonValueSize(params);
            calls.push_back({request.getMethod(), json(params, getU64JsonValueSize(params))});
            if (onCall)
                onCall(request);
            request.setNullResult();
        });
    }
    uint64_t id() const { return instance.getInstId(); }
    OstrelInstance instance;
    std::vector<Received> calls;
    std::function<void(OstrelU64JsonRequestReader&)> onCall;
};

struct Events : testing::Test {
    OstrelGlobalInstance global;
    OstrelInstance source{&global, "component.source", 0};
    OstrelInstanceEvent& events = source.getAddOns().createEventAddOn();
    Client client{global, "client.tool"};

    // A source with a uint, an int, a bool and a string field, emitting through its own set.
    uint64_t addProducer(const std::string& name = "INST") {
        const uint64_t id = events.addEventSource(name, "A test source.");
        EventSourceEntry& entry = events.enhanceEventSource(name);
        entry.info.fields = {{"VALUE", "uint", 8, "", {}}, {"SIGNED", "int", 8, "", {}},
                             {"FLAG", "bool", 1, "", {}}, {"TEXT", "string", 0, "", {}}};
        return id;
    }
    void emit(uint64_t evSrcId, uint64_t value, uint64_t pc = kNoId) {
        OstrelEventStreamSet& set = events.streamSet(evSrcId);
        set.beginEvent(value * 10, pc);
        set.writeField(kValue, value);
        set.writeField(kText, std::string("t"));
        set.endEvent();
    }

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
        client.instance.call(*request);
        return request;
    }
    static std::string result(const OstrelPendingRequest& request) {
        if (request.getErrorCode() != E_ok)
            return "error " + getOstrelErrorCodeText(request.getErrorCode()) + ": " + request.getErrorMessage();
        OstrelU64JsonReader reader = request.getResult();
        return json(reader.position(), reader.end() - reader.position());
    }
    static uint64_t number(const OstrelPendingRequest& request) {
        EXPECT_EQ(request.getErrorCode(), E_ok) << request.getErrorMessage();
        return request.getErrorCode() == E_ok ? request.getResult().readUint64() : kNoId;
    }
    // A stream of `evSrcId` to the client's "ec_record", with further arguments as JSON members.
    std::unique_ptr<OstrelPendingRequest> create(uint64_t evSrcId, const std::string& more = "") {
        return call("eventStream_create", source.getInstId(),
                    "{evSrcId:" + std::to_string(evSrcId) + ", ecInstId:" + std::to_string(client.id()) +
                        ", ecFunc:'ec_record'" + more + "}");
    }
    std::vector<uint64_t> values() const {
        std::vector<uint64_t> seen;
        for (const Received& call : client.calls) {
            const size_t at = call.params.find("\"VALUE\":");
            if (at != std::string::npos)
                seen.push_back(std::stoull(call.params.substr(at + 8)));
        }
        return seen;
    }
};

TEST_F(Events, SourcesAreListedByIdWithHiddenOnesFoundOnlyByName) {
    EXPECT_EQ(result(*call("event_getEventSources", source.getInstId())), "[]");
    events.addEventSource("VISIBLE", false);
    events.addEventSource("SECRET", true).info.description = "hidden";
    EXPECT_EQ(result(*call("event_getEventSources", source.getInstId())),
              R"([{"name":"VISIBLE","fields":[],"evSrcId":0}])");
    EXPECT_EQ(result(*call("event_getEventSource", source.getInstId(), "{name:'SECRET'}")),
              R"({"name":"SECRET","fields":[],"evSrcId":1,"description":"hidden"})");
    EXPECT_EQ(result(*call("event_getEventSource", source.getInstId(), "{name:'NONE'}")),
              "error E_unknown_event_source: Unknown event source");
}

TEST_F(Events, DeletedSourcesKeepTheirIdsAndRenamesKeepTheirs) {
    events.addEventSource("A", false);
    events.addEventSource("B", false);
    events.deleteEventSource("A");
    EXPECT_EQ(result(*call("event_getEventSource", source.getInstId(), "{name:'A'}")),
              "error E_unknown_event_source: Unknown event source");
    EXPECT_EQ(events.addEventSource("A", false).info.evSrcId, 2u) << "a new, larger id";

    events.renameEventSource("A", "B");
    EXPECT_EQ(result(*call("event_getEventSource", source.getInstId(), "{name:'B'}")),
              R"({"name":"B","fields":[],"evSrcId":2})");
    EXPECT_EQ(result(*call("event_getEventSources", source.getInstId())), R"([{"name":"B","fields":[],"evSrcId":2}])")
        << "the old B became invalid";
    events.renameEventSource("B", "B");
    EXPECT_TRUE(events.hasEventSource("B"));

    EventSourceEntry duplicate;
    duplicate.info.name = "B";
    EXPECT_THROW(events.addEventSource(duplicate), OstrelInternalError);
    EXPECT_EQ(events.sources().size(), 3u);
    EXPECT_THROW(events.deleteEventSource("nope"), OstrelInternalError);
    EXPECT_THROW(events.renameEventSource("nope", "x"), OstrelInternalError);
    EXPECT_THROW(events.enhanceEventSource("nope"), OstrelInternalError);
}

TEST_F(Events, EveryEventIsOneCallWithTheParamsInOrder) {
    client.listen("ec_record");
    const uint64_t id = addProducer();
    const uint64_t esId = number(*create(id));
    emit(id, 5);
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0].params, "{\"instId\":" + std::to_string(client.id()) +
                                          ",\"time\":50,\"fields\":{\"VALUE\":5,\"TEXT\":\"t\"},\"esId\":" +
                                          std::to_string(esId) + ",\"sInstId\":" + std::to_string(source.getInstId()) +
                                          "}");
    EXPECT_EQ(events.streamCount(id), 1u);

    EXPECT_EQ(result(*call("eventStream_disable", source.getInstId(), "{esId:0}")), "null");
    EXPECT_EQ(result(*call("eventStream_disable", source.getInstId(), "{esId:0}")), "null") << "twice is fine";
    emit(id, 6);
    EXPECT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(result(*call("eventStream_enable", source.getInstId(), "{esId:0}")), "null");
    emit(id, 7);
    EXPECT_THAT(values(), ElementsAre(5u, 7u));
    EXPECT_EQ(result(*call("eventStream_destroy", source.getInstId(), "{esId:0}")), "null");
    emit(id, 8);
    EXPECT_EQ(client.calls.size(), 2u);
    for (const char* function : {"eventStream_destroy", "eventStream_enable", "eventStream_getCounter"})
        EXPECT_EQ(result(*call(function, source.getInstId(), "{esId:0}")),
                  "error E_unknown_event_stream_id: Unknown event stream id");
}

TEST_F(Events, CallbackFunctionsMustStartWithEcUnderscore) {
    const uint64_t id = addProducer();
    const struct {
        const char* ecFunc;
        const char* answer;
    } cases[] = {
        {", ecFunc:'ec'", "error E_unsupported_argument_value: ecFunc must always start with 'ec_'"},
        {", ecFunc:'cb_x'", "error E_unsupported_argument_value: ecFunc must always start with 'ec_'"},
        {", ecFunc:''", "ec_INST"},
        {"", "ec_INST"},
    };
    for (const auto& c : cases) {
        auto request = call("eventStream_create", source.getInstId(),
                            "{evSrcId:" + std::to_string(id) + ", ecInstId:" + std::to_string(client.id()) + c.ecFunc +
                                ", disable:true}");
        SCOPED_TRACE(c.ecFunc);
        if (request->getErrorCode() != E_ok) {
            EXPECT_EQ(result(*request), c.answer);
            continue;
        }
        client.listen(c.answer);
        EXPECT_EQ(result(*call("eventStream_enable", source.getInstId(),
                               "{esId:" + std::to_string(number(*request)) + "}")),
                  "null");
        emit(id, 1);
        ASSERT_FALSE(client.calls.empty());
        EXPECT_EQ(client.calls.back().method, c.answer);
        call("eventStream_destroy", source.getInstId(), "{esId:" + std::to_string(number(*request)) + "}");
        client.instance.getDecoder().unregisterFunction(c.answer);
    }
}

TEST_F(Events, CreationChecksSourceCallbackInstanceAndMinEsId) {
    const uint64_t id = addProducer();
    EXPECT_EQ(result(*call("eventStream_create", source.getInstId(), "{evSrcId:9, ecInstId:0}")),
              "error E_unknown_event_source_id: Unknown event source id");
    EXPECT_EQ(result(*call("eventStream_create", source.getInstId(),
                           "{evSrcId:" + std::to_string(id) + ", ecInstId:4711}")),
              "error E_unknown_callback_instance_id: Unknown callback instance id 4711");
    EXPECT_EQ(result(*create(id, ", minEsId:65537")),
              "error E_unsupported_argument_value: minEsId 65537 is beyond the stream table (0 streams) by more than "
              "65536");
    EXPECT_EQ(result(*create(id, ", fields:['VALUE'], options:{speed:1}")),
              "error E_not_supported_for_event_source: Error setting options for event 'INST': ");
    EXPECT_EQ(number(*create(id, ", minEsId:10")), 10u) << "nothing was left behind by the failures";
    for (uint64_t expected = 0; expected < 10; ++expected)
        EXPECT_EQ(number(*create(id)), expected) << "skipped ids come next, lowest first";
    EXPECT_EQ(number(*create(id)), 11u);
    EXPECT_EQ(number(*create(id, ", minEsId:65548")), 65548u) << "table size plus 65536 is the limit";
}

TEST_F(Events, CountersReportOverflowsAndReload) {
    client.listen("ec_record");
    const uint64_t id = addProducer();
    const uint64_t plain = number(*create(id, ", disable:true"));
    EXPECT_EQ(result(*call("eventStream_getCounter", source.getInstId(), "{esId:" + std::to_string(plain) + "}")),
              "error E_not_a_counter: Not a counter");
    const struct {
        const char* mode;
        std::vector<uint64_t> sent;
    } cases[] = {
        {"{overflowTrace:true}", {2}},
        {"{overflowTrace:true, overflowReload:true}", {2, 4, 6}},
        {"{nonOverflowTrace:true}", {1, 3, 4, 5, 6}},
        {"{overflowTrace:true, overflowDisableTrace:true}", {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        client.calls.clear();
        const uint64_t esId = number(*create(
            id, std::string(", counter:true, startVal:0xFFFFFFFFFFFFFFFE, counterMode:") + c.mode));
        for (uint64_t event = 1; event <= 6; ++event)
            emit(id, event);
        EXPECT_EQ(values(), c.sent);
        call("eventStream_destroy", source.getInstId(), "{esId:" + std::to_string(esId) + "}");
    }
    const uint64_t esId = number(*create(id, ", counter:true, startVal:7"));
    emit(id, 1);
    EXPECT_EQ(number(*call("eventStream_getCounter", source.getInstId(), "{esId:" + std::to_string(esId) + "}")), 8u);
}

TEST_F(Events, AStopOnOverflowThatNobodyAnswersIsLoggedNotThrown) {
    client.listen("ec_record");
    const uint64_t id = addProducer();
    number(*create(id, ", counter:true, startVal:0xFFFFFFFFFFFFFFFF, counterMode:{overflowTrace:true, "
                       "overflowStopSim:true}"));
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(emit(id, 1)) << "there is no engine instance to stop";
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("could not stop the simulation"));
    EXPECT_THAT(values(), ElementsAre(1u));
}

TEST_F(Events, TraceRangesGateOnThePcOrOnAField) {
    client.listen("ec_record");
    const uint64_t id = addProducer();
    const std::string esId = std::to_string(number(*create(id)));
    const auto ranges = [&](const std::string& aspect, const std::string& words) {
        return result(*call("eventStream_setTraceRanges", source.getInstId(),
                            "{esId:" + esId + ", aspect:'" + aspect + "', ranges:" + words + "}"));
    };
    const std::string refused = "error E_not_supported_for_event_source: Failed to set ranges for the given aspect";
    EXPECT_EQ(ranges(":pc", "[1,2,3,4]"), refused);
    EXPECT_EQ(ranges("TEXT", "[1,2,3]"), refused) << "a string field";
    EXPECT_EQ(ranges("NOPE", "[1,2,3]"), refused);

    EXPECT_EQ(ranges(":pc", "[0x1000, 0x1FFF, 0xFFFFFFFFFFFFFFFF]"), "null");
    emit(id, 1, 0xFFF);
    emit(id, 2, 0x1000);
    emit(id, 3, 0x1FFF);
    emit(id, 4, 0x2000);
    emit(id, 5);  // no pc: passes
    EXPECT_THAT(values(), ElementsAre(2u, 3u, 5u));

    client.calls.clear();
    EXPECT_EQ(ranges("VALUE", "[10, 11, 0xFF, 20, 20, 0xFF]"), "null");
    for (uint64_t value : {9, 10, 11, 12, 20, 0x114})
        emit(id, value);
    EXPECT_THAT(values(), ElementsAre(10u, 11u, 20u, 0x114u)) << "compared under the mask";

    client.calls.clear();
    EXPECT_EQ(ranges("VALUE", "[]"), "null");
    emit(id, 99);
    EXPECT_THAT(values(), ElementsAre(99u));
}

TEST_F(Events, AStreamDestroyedInsideItsSynchronousCallbackGoesAfterIt) {
    client.listen("ec_record");
    const uint64_t id = addProducer();
    const uint64_t esId = number(*create(id, ", syncEc:true"));
    std::string destroyAnswer;
    client.onCall = [&](OstrelU64JsonRequestReader&) {
        OstrelPendingRequest destroy("eventStream_destroy", source.getInstId());
        destroy.params().writeMember(makeU64JsonKey("esId"), esId);
        client.instance.call(destroy);
        destroyAnswer = result(destroy);
        EXPECT_EQ(events.streamCount(id), 0u) << "gone from the table at once";
    };
    emit(id, 1);
    EXPECT_EQ(destroyAnswer, "null");
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_THAT(client.calls[0].params, HasSubstr("\"syncEc\":true,\"time\":10"));
    client.onCall = nullptr;
    emit(id, 2);
    EXPECT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(number(*create(id)), esId) << "its id is free again";
}

TEST_F(Events, StreamsOfAnUnregisteredClientGoAndTheirIdsAreReused) {
    const uint64_t id = addProducer();
    auto other = std::make_unique<Client>(global, "client.other");
    other->listen("ec_record");
    const uint64_t esId = number(*call("eventStream_create", source.getInstId(),
                                       "{evSrcId:" + std::to_string(id) + ", ecInstId:" + std::to_string(other->id()) +
                                           ", ecFunc:'ec_record'}"));
    emit(id, 1);
    EXPECT_EQ(other->calls.size(), 1u);
    other.reset();
    EXPECT_EQ(events.streamCount(id), 0u);
    EXPECT_NO_THROW(emit(id, 2));
    EXPECT_EQ(number(*create(id)), esId);
}

// --- Buffers ---

struct Buffers : Events {
    uint64_t id = 0;
    void SetUp() override {
        id = addProducer();
        client.listen("ebc_record");
    }
    std::unique_ptr<OstrelPendingRequest> createBuffer(const std::string& more) {
        return call("eventBuffer_create", source.getInstId(),
                    "{eventStreamInfos:[{sInstId:" + std::to_string(source.getInstId()) + ", evSrcId:" +
                        std::to_string(id) + ", fields:['VALUE']}], ebcFunc:'ebc_record'" + more + "}");
    }
    uint64_t bufferId(const OstrelPendingRequest& request) {
        EXPECT_EQ(request.getErrorCode(), E_ok) << request.getErrorMessage();
        OstrelU64JsonReader reader = request.getResult();
        uint64_t evBufId = kNoId;
        reader.openObject().readMember(makeU64JsonKey("evBufId"), evBufId);
        return evBufId;
    }
};

TEST_F(Buffers, ModesDecideWhatAFullBufferKeeps) {
    const struct {
        const char* args;
        std::vector<std::string> callbacks;
    } cases[] = {
        // Each event is 14 words; a one-byte buffer holds one word, so each is sent on its own.
        {", mode:'send', bufferSize:1",
         {R"("reason":"send","events":[{"fields":{"VALUE":1,"TEXT":"t"},"time":10,"esInfoId":0}])",
          R"("reason":"send","events":[{"fields":{"VALUE":2,"TEXT":"t"},"time":20,"esInfoId":0}])",
          R"("reason":"send","events":[{"fields":{"VALUE":3,"TEXT":"t"},"time":30,"esInfoId":0}])",
          R"("reason":"flush","events":[])"}},
        // 15 words: the second event fills it, the third is lost.
        {", mode:'drop', bufferSize:120",
         {R"("reason":"flush","events":[{"fields":{"VALUE":1,"TEXT":"t"},"time":10,"esInfoId":0},)"
          R"({"fields":{"VALUE":2,"TEXT":"t"},"time":20,"esInfoId":0}])"}},
        // The newest events whose total just exceeds 15 words.
        {", mode:'overwrite', bufferSize:120",
         {R"("reason":"flush","events":[{"fields":{"VALUE":2,"TEXT":"t"},"time":20,"esInfoId":0},)"
          R"({"fields":{"VALUE":3,"TEXT":"t"},"time":30,"esInfoId":0}])"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        client.calls.clear();
        const uint64_t evBufId = bufferId(*createBuffer(c.args));
        for (uint64_t value = 1; value <= 3; ++value)
            emit(id, value);
        EXPECT_EQ(result(*call("eventBuffer_flush", source.getInstId(), "{evBufId:" + std::to_string(evBufId) + "}")),
                  "null");
        std::vector<std::string> seen;
        for (const Received& callback : client.calls)
            if (callback.method == "ebc_record")
                seen.push_back(callback.params.substr(callback.params.find("\"reason\"")));
        for (std::string& text : seen)
            text.pop_back();
        EXPECT_EQ(seen, c.callbacks);
        EXPECT_EQ(result(*call("eventBuffer_destroy", source.getInstId(), "{evBufId:" + std::to_string(evBufId) + "}")),
                  "null");
        EXPECT_EQ(events.streamCount(id), 0u) << "its streams went with it";
    }
}

TEST_F(Buffers, CallbackNamesTheBufferAndTheSource) {
    const uint64_t evBufId = bufferId(*createBuffer(""));
    call("eventBuffer_flush", source.getInstId(), "{evBufId:" + std::to_string(evBufId) + "}");
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0].params, "{\"instId\":" + std::to_string(client.id()) + ",\"sInstId\":" +
                                          std::to_string(source.getInstId()) + ",\"evBufId\":" +
                                          std::to_string(evBufId) + ",\"reason\":\"flush\",\"events\":[]}");
}

TEST_F(Buffers, CreationRefusesBadModesSizesAndSources) {
    const struct {
        std::string args;
        std::string answer;
    } cases[] = {
        {", mode:'Send'", "error E_unsupported_mode: Unknown event buffer mode"},
        {", mode:''", "error E_unsupported_mode: Unknown event buffer mode"},
        {", bufferSize:0xFFFFFFFFFFFFFFFF",
         "error E_unsupported_argument_value: bufferSize 18446744073709551615 is above the limit of 268435456 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(result(*createBuffer(c.args)), c.answer);
    EXPECT_EQ(result(*call("eventBuffer_create", source.getInstId(),
                           "{eventStreamInfos:[{sInstId:" + std::to_string(source.getInstId()) + ", evSrcId:" +
                               std::to_string(id) + "}, {sInstId:" + std::to_string(source.getInstId()) + "}]}")),
              "error E_unknown_event_source_id: Need either event source id or name");
    EXPECT_EQ(events.streamCount(id), 0u) << "the first stream was destroyed again";
    auto byName = call("eventBuffer_create", source.getInstId(),
                       "{eventStreamInfos:[{sInstId:" + std::to_string(source.getInstId()) + ", evSrcName:'INST'}]}");
    EXPECT_THAT(result(*byName), HasSubstr(R"("evSrcId":0,"evSrcName":"INST")"));
    EXPECT_EQ(bufferId(*byName), 0u) << "the failed creations left no buffer";
    for (const char* function : {"eventBuffer_flush", "eventBuffer_destroy"})
        EXPECT_THAT(result(*call(function, source.getInstId(), "{evBufId:5}")),
                    HasSubstr("error E_unknown_event_buffer_id: Unknown event buffer id (in " + std::string(function)));
}

TEST_F(Buffers, IdsAreReusedLastFreedFirst) {
    for (uint64_t expected = 0; expected < 6; ++expected)
        EXPECT_EQ(bufferId(*createBuffer("")), expected);
    for (const char* evBufId : {"3", "5"})
        EXPECT_EQ(result(*call("eventBuffer_destroy", source.getInstId(), std::string("{evBufId:") + evBufId + "}")),
                  "null");
    EXPECT_EQ(result(*call("eventBuffer_destroy", source.getInstId(), "{evBufId:5}")),
              "error E_unknown_event_buffer_id: Unknown event buffer id (in eventBuffer_destroy())");
    EXPECT_EQ(bufferId(*createBuffer("")), 5u);
    EXPECT_EQ(bufferId(*createBuffer("")), 3u);
}

TEST_F(Buffers, StrayEventsAreIgnoredWithAWarning) {
    const struct {
        const char* params;
        const char* warning;
    } cases[] = {
        {"{}", "ec_eventBuffer(sInstId=-1, esId=-1)"},
        {"{sInstId:0xFFFFFFFFFF, esId:0xFFFFFFFFFF}", "ec_eventBuffer(sInstId=1099511627775, esId=1099511627775)"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(result(*call("ec_eventBuffer", source.getInstId(), c.params)), "null");
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(c.warning));
    }
}

TEST_F(Buffers, ABufferOfAClientThatLeftGoesWithoutACallback) {
    auto other = std::make_unique<Client>(global, "client.other");
    other->listen("ebc_record");
    call("eventBuffer_create", source.getInstId(),
         "{eventStreamInfos:[{sInstId:" + std::to_string(source.getInstId()) + ", evSrcId:" + std::to_string(id) +
             "}], ebcFunc:'ebc_record', ebcInstId:" + std::to_string(other->id()) + "}");
    EXPECT_EQ(events.streamCount(id), 1u);
    other.reset();
    EXPECT_EQ(events.streamCount(id), 0u);
    EXPECT_EQ(bufferId(*createBuffer("")), 0u) << "its id is free";
}

TEST_F(Buffers, ABufferWhoseSourceLeftIsStillDestroyedAndItsIdFreed) {
    auto other = std::make_unique<OstrelInstance>(&global, "component.other", 0);
    OstrelInstanceEvent& otherEvents = other->getAddOns().createEventAddOn();
    otherEvents.addEventSource("OTHER", "another source");
    const std::string otherId = std::to_string(other->getInstId());
    auto created = call("eventBuffer_create", source.getInstId(),
                        "{eventStreamInfos:[{sInstId:" + otherId + ", evSrcId:0}, {sInstId:" +
                            std::to_string(source.getInstId()) + ", evSrcId:" + std::to_string(id) + "}]}");
    const uint64_t evBufId = bufferId(*created);
    other.reset();
    EXPECT_EQ(result(*call("eventBuffer_destroy", source.getInstId(), "{evBufId:" + std::to_string(evBufId) + "}")),
              "error E_unknown_instance_id: unknown instance id in ostrelHandleMessage(), instance id not registered "
              "in instance registry");
    EXPECT_EQ(events.streamCount(id), 0u) << "the stream on the instance that is still there went too";
    EXPECT_EQ(bufferId(*createBuffer("")), evBufId) << "and the buffer with it";
}

TEST_F(Buffers, SynchronousSteppingTakesTheContentAsAResponse) {
    const uint64_t evBufId = bufferId(*createBuffer(""));
    emit(id, 4);
    std::vector<uint64_t> response;
    EXPECT_FALSE(events.getBufferContentAsResponse(9, 0x500000007, response));
    ASSERT_TRUE(events.getBufferContentAsResponse(evBufId, 0x500000007, response));
    OstrelPendingRequest answered;
    answered.setResponse(response.data(), response.size());
    EXPECT_EQ(result(answered), R"({"events":[{"fields":{"VALUE":4,"TEXT":"t"},"time":40,"esInfoId":0}]})");
    EXPECT_EQ(response[2], 5u) << "to the caller of the request";
    events.clearBuffer(evBufId);
    ASSERT_TRUE(events.getBufferContentAsResponse(evBufId, 1, response));
    answered.setResponse(response.data(), response.size());
    EXPECT_EQ(result(answered), R"({"events":[]})");
}

// --- Instance 0 ---

using GlobalEvents = Events;

uint64_t globalSource(GlobalEvents& test, const char* name) {
    auto request = test.call("event_getEventSource", 0, std::string("{name:'") + name + "'}");
    EXPECT_EQ(request->getErrorCode(), E_ok);
    EventSourceInfo info;
    OstrelU64JsonReader reader = request->getResult();
    readRecord(reader, info);
    return info.evSrcId;
}

TEST_F(GlobalEvents, RegistryChangesReachEveryListenerButTheOneThatLeft) {
    client.listen("ec_record");
    const uint64_t registry = globalSource(*this, "OSTREL_INSTANCE_REGISTRY_CHANGED");
    EXPECT_EQ(registry, 0u);
    auto other = std::make_unique<Client>(global, "client.other");
    other->listen("ec_record");
    for (Client* listener : {&client, other.get()})
        number(*call("eventStream_create", 0,
                     "{evSrcId:0, ecInstId:" + std::to_string(listener->id()) + ", ecFunc:'ec_record'}"));
    auto added = std::make_unique<OstrelInstance>(&global, "component.added", 0);
    const std::string addedId = std::to_string(added->getInstId());
    ASSERT_FALSE(client.calls.empty());
    EXPECT_THAT(client.calls.front().params,
                HasSubstr(R"("fields":{"EVENT":"added","INST_ID":)" + addedId + R"(,"INST_NAME":"component.added"})"));
    client.calls.clear();
    added.reset();
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_THAT(client.calls[0].params,
                HasSubstr(R"("fields":{"EVENT":"removed","INST_ID":)" + addedId + R"(,"INST_NAME":"component.added"})"));
    client.calls.clear();
    const uint64_t otherId = other->id();
    const size_t heardByOther = other->calls.size();
    other->instance.nonThrowingCaller().instanceRegistry_unregisterInstance(otherId);
    EXPECT_EQ(other->calls.size(), heardByOther) << "no event about its own removal";
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_THAT(client.calls[0].params, HasSubstr(R"("EVENT":"removed","INST_ID":)" + std::to_string(otherId)));
}

TEST_F(GlobalEvents, AnInstanceForgetsWhatItKnewOfInstancesThatLeft) {
    auto other = std::make_unique<OstrelInstance>(&global, "component.other", 0);
    const uint64_t otherId = other->getInstId();
    EXPECT_EQ(source.getInstanceInfo(otherId).instName, "component.other");
    other.reset();
    EXPECT_THROW(source.getInstanceInfo(otherId), OstrelErrorException);
    OstrelInstance later(&global, "component.later", 0);
    EXPECT_EQ(source.getInstanceInfo(later.getInstId()).instName, "component.later");
}

TEST_F(GlobalEvents, LogMessagesAndShutdownAreEventsOfInstanceZero) {
    client.listen("ec_record");
    for (const char* name : {"OSTREL_LOG_MESSAGE", "OSTREL_SHUTDOWN_ENTER", "OSTREL_SHUTDOWN_LEAVE"})
        number(*call("eventStream_create", 0,
                     "{evSrcId:" + std::to_string(globalSource(*this, name)) + ", ecInstId:" +
                         std::to_string(client.id()) + ", ecFunc:'ec_record'}"));
    client.onCall = [&](OstrelU64JsonRequestReader&) { global.emitLogMessage("nested", "INFO"); };
    global.emitLogMessage("hello", "WARNING");
    ASSERT_EQ(client.calls.size(), 1u) << "a message logged while one is sent is dropped";
    EXPECT_THAT(client.calls[0].params, HasSubstr(R"("time":0,"fields":{"MESSAGE":"hello","SEVERITY_LEVEL":"WARNING"})"));
}

TEST(GlobalShutdown, InstancesHearTheShutdownAndThenSendNothing) {
    auto global = std::make_unique<OstrelGlobalInstance>();
    std::vector<std::string> heard;
    OstrelInstance listener(global.get(), "client.listener", 0);
    for (const char* name : {"OSTREL_SHUTDOWN_ENTER", "OSTREL_SHUTDOWN_LEAVE"}) {
        const std::string function = std::string("ec_") + name;
        listener.registerEventCallback(
            [&heard, function](uint64_t, const std::map<std::string, OstrelValue>&, uint64_t, uint64_t, bool,
                               std::string&) {
                heard.push_back(function);
                return int32_t(E_ok);
            },
            function, "test");
        EventSourceInfo info;
        ASSERT_EQ(listener.nonThrowingCaller().event_getEventSource(0, name, info), E_ok);
        EventStreamRequest stream;
        stream.evSrcId = info.evSrcId;
        stream.ecInstId = listener.getInstId();
        stream.ecFunc = function;
        uint64_t esId = kNoId;
        ASSERT_EQ(listener.nonThrowingCaller().eventStream_create(0, stream, esId), E_ok);
    }
    OstrelInstance quiet(global.get(), "component.quiet", 0);
    EXPECT_TRUE(quiet.isRegistered());
    global.reset();
    EXPECT_THAT(heard, ElementsAre("ec_OSTREL_SHUTDOWN_ENTER", "ec_OSTREL_SHUTDOWN_LEAVE"));
    EXPECT_FALSE(quiet.isRegistered()) << "its own stream on OSTREL_SHUTDOWN_LEAVE told it";
    EXPECT_FALSE(listener.isRegistered());
}

TEST_F(GlobalEvents, ProxySourcesOnInstanceZeroForwardEveryStreamFunction) {
    client.listen("ec_record");
    const uint64_t id = addProducer();
    OstrelPendingRequest announce("event_registerProxyEventSource", 0);
    announce.params().writeMember(makeU64JsonKey("name"), std::string("INST"));
    ASSERT_EQ(source.call(announce), E_ok);
    OstrelPendingRequest again("event_registerProxyEventSource", 0);
    again.params().writeMember(makeU64JsonKey("name"), std::string("INST"));
    source.call(again);
    EXPECT_EQ(result(again), "error E_event_source_already_registered: Event already registered with instance Id = 0");

    const uint64_t proxy = globalSource(*this, "INST");
    const std::string esId = std::to_string(number(*call(
        "eventStream_create", 0,
        "{evSrcId:" + std::to_string(proxy) + ", ecInstId:" + std::to_string(client.id()) + ", ecFunc:'ec_record'}")));
    EXPECT_EQ(events.streamCount(id), 1u) << "the stream lives on the source's instance";
    EXPECT_EQ(global.ownInstance().getEventAddOn()->streamCount(0), 2u)
        << "the registry streams of instance 0 and of the source, the latter made while the proxy stream was";
    emit(id, 1);
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_THAT(client.calls[0].params, HasSubstr("\"esId\":" + esId + ",\"sInstId\":0}")) << "as if from instance 0";

    EXPECT_EQ(result(*call("eventStream_disable", 0, "{esId:" + esId + "}")), "null");
    emit(id, 2);
    EXPECT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(result(*call("eventStream_getCounter", 0, "{esId:" + esId + "}")), "error E_not_a_counter: Not a counter")
        << "the source's answer";
    EXPECT_EQ(result(*call("eventStream_destroy", 0, "{esId:" + esId + "}")), "null");
    EXPECT_EQ(events.streamCount(id), 0u);

    EXPECT_EQ(result(*call("event_unregisterProxyEventSource", 0, "{name:'INST'}")), "null");
    EXPECT_EQ(result(*call("event_unregisterProxyEventSource", 0, "{name:'INST'}")),
              "error E_unknown_event_source: Event is unknown to instance ID = 0");
    EXPECT_EQ(result(*call("event_unregisterProxyEventSource", 0, "{name:'OSTREL_INSTANCE_REGISTRY_CHANGED'}")),
              "error E_unknown_event_source: Event is not registered with instance ID = 0");
}

TEST_F(GlobalEvents, UnregisteringAProxySourceDestroysItsStreamsAndAnswersTheLastFailure) {
    client.listen("ec_record");
    const uint64_t id = addProducer();
    OstrelPendingRequest announce("event_registerProxyEventSource", 0);
    announce.params().writeMember(makeU64JsonKey("name"), std::string("INST"));
    ASSERT_EQ(source.call(announce), E_ok);
    const std::string create = "{evSrcId:" + std::to_string(globalSource(*this, "INST")) +
                               ", ecInstId:" + std::to_string(client.id()) + ", ecFunc:'ec_record'}";
    const uint64_t first = number(*call("eventStream_create", 0, create));
    const uint64_t second = number(*call("eventStream_create", 0, create));
    EXPECT_EQ(events.streamCount(id), 2u);
    // The target loses one stream behind the proxy's back: its destroy then fails.
    EXPECT_EQ(result(*call("eventStream_destroy", source.getInstId(), "{esId:" + std::to_string(first) + "}")),
              "null");
    EXPECT_EQ(result(*call("event_unregisterProxyEventSource", 0, "{name:'INST'}")),
              "error E_unknown_event_stream_id: Unknown event stream id");
    EXPECT_EQ(events.streamCount(id), 0u) << "the other stream went";
    EXPECT_EQ(result(*call("eventStream_destroy", 0, "{esId:" + std::to_string(second) + "}")),
              "error E_unknown_event_stream_id: Unknown event stream id");
    EXPECT_THAT(result(*call("eventStream_enable", 0, "{esId:" + std::to_string(first) + "}")),
                HasSubstr("Event stream has unknown event source name")) << "the failed stream stays behind";
    EXPECT_FALSE(global.ownInstance().getEventAddOn()->hasEventSource("INST"));
}

} // namespace

namespace {

TEST_F(GlobalEvents, ProxyStreamsHonourMinEsIdAndFreeTheSkippedSlots) {
    client.listen("ec_record");
    addProducer();
    OstrelPendingRequest announce("event_registerProxyEventSource", 0);
    announce.params().writeMember(makeU64JsonKey("name"), std::string("INST"));
    ASSERT_EQ(source.call(announce), E_ok);
    const std::string create = "{evSrcId:" + std::to_string(globalSource(*this, "INST")) +
                               ", ecInstId:" + std::to_string(client.id()) + ", ecFunc:'ec_record'";
    EXPECT_EQ(number(*call("eventStream_create", 0, create + ", minEsId:7, counter:true, startVal:3}")), 7u);
    // Instance 0's own streams take the skipped ids.
    const uint64_t log = number(*call("eventStream_create", 0,
                                      "{evSrcId:" + std::to_string(globalSource(*this, "OSTREL_LOG_MESSAGE")) +
                                          ", ecInstId:" + std::to_string(client.id()) + ", ecFunc:'ec_record'}"));
    EXPECT_LT(log, 7u);
    EXPECT_EQ(result(*call("eventStream_getCounter", 0, "{esId:7}")), "3") << "the target's counter";
    EXPECT_EQ(result(*call("eventStream_getState", 0, "{esId:7}")),
              result(*call("eventStream_getState", source.getInstId(), "{esId:7}")));
}

TEST_F(GlobalEvents, ATargetStreamIdFarBeyondTheTableIsRefusedAndDestroyed) {
    addProducer();
    std::vector<std::string> destroyed;
    OstrelFunctionDecoder& decoder = source.getDecoder();
    decoder.unregisterFunction("eventStream_create");
    decoder.registerFunction("eventStream_create",
                             [](OstrelU64JsonRequestReader& r) { r.beginResult().writeNumberU64(1u << 24); });
    decoder.unregisterFunction("eventStream_destroy");
    decoder.registerFunction("eventStream_destroy", [&](OstrelU64JsonRequestReader& r) {
        destroyed.push_back(r.getMethod());
        r.setNullResult();
    });
    OstrelPendingRequest announce("event_registerProxyEventSource", 0);
    announce.params().writeMember(makeU64JsonKey("name"), std::string("INST"));
    ASSERT_EQ(source.call(announce), E_ok);
    auto created = call("eventStream_create", 0,
                        "{evSrcId:" + std::to_string(globalSource(*this, "INST")) +
                            ", ecInstId:" + std::to_string(client.id()) + "}");
    EXPECT_EQ(created->getErrorCode(), E_internal_error);
    EXPECT_EQ(destroyed.size(), 1u) << "the target's stream does not stay behind";
}

} // namespace
