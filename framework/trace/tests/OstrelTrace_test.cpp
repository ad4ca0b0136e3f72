// A component's trace sources as event sources of its Ostrel instance, and the streams that send
// every trace record of a source to a client.
#include "framework/trace/OstrelTrace.h"

#include "framework/trace/ComponentTrace.h"
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/OstrelJson.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace ostrel::r0main;
using testing::HasSubstr;

using Record = zt::EventSource<uint16_t, uint16_t, bool, const char*, zt::size_and_pointer<16>, uint64_t, uint64_t,
                               uint64_t, uint16_t, uint32_t>;

struct Trace : testing::Test {
    Trace() {
        source->addField("s16", "a signed value", zt::kFieldSigned, 2, 0);
        source->addField("u16", "", zt::kFieldUnsigned, 2, 0);
        source->addField("flag", "", zt::kFieldBool, 1, 0);
        source->addField("text", "", zt::kFieldText, 0, 32);
        source->addField("bytes", "", zt::kFieldUnsigned, 0, 16);
        source->addField("wide", "", zt::kFieldUnsigned, 16, 0);
        source->addField("real", "", zt::kFieldFloat, 8, 0);
        source->addField("half", "", zt::kFieldFloat, 2, 0);
        source->addField("kind", "", zt::kFieldEnum, 4, 0);
        source->addEnumElement(8, 3, "THREE");
        trace.adoptEventSource(source);
        client.getDecoder().registerFunction("ec_trace", [this](OstrelU64JsonRequestReader& request) {
            const uint64_t* params = request.words() + 3;
            params += getU64JsonValueSize(params);
            calls.push_back(u64JsonToJsonString(params, getU64JsonValueSize(params), JSON_COMPACT));
            request.setNullResult();
        });
    }
    void fire() {
        const uint8_t bytes[5] = {1, 2, 3, 4, 5};
        double real = 2.5;
        uint64_t bits;
        std::memcpy(&bits, &real, 8);
        source->fire(0xFFFE, 0xFFFE, true, "hi", zt::size_and_pointer<16>{5, bytes}, 0x1111, 0x2222, bits, 7, 3);
    }
    std::unique_ptr<OstrelPendingRequest> call(const std::string& method, const std::string& params) {
        auto request = std::make_unique<OstrelPendingRequest>(method, instance.getInstId());
        OstrelU64JsonWriter words;
        jsonToU64Json(params, words);
        OstrelValue members = OstrelU64JsonReader(words.words().data(), words.words().data() + words.size()).readValue();
        OstrelU64JsonReader reader(members);
        OstrelU64JsonObjectReader object = reader.openObject();
        std::string name;
        OstrelValue value;
        while (object.readNextMember(name, value))
            request->params().writeMember(name, value);
        client.call(*request);
        return request;
    }
    static std::string result(const OstrelPendingRequest& request) {
        if (request.getErrorCode() != E_ok)
            return "error " + getOstrelErrorCodeText(request.getErrorCode()) + ": " + request.getErrorMessage();
        OstrelU64JsonReader reader = request.getResult();
        return u64JsonToJsonString(reader.position(), reader.end() - reader.position(), JSON_COMPACT);
    }
    std::unique_ptr<OstrelPendingRequest> create(const std::string& more = "") {
        return call("eventStream_create",
                    "{evSrcId:0, ecInstId:" + std::to_string(client.getInstId()) + ", ecFunc:'ec_trace'" + more + "}");
    }

    zt::ZTComponentTrace trace;
    Record* source = new Record("S", "a test source");
    OstrelGlobalInstance global;
    OstrelInstance instance{&global, "component.c", 0};
    OstrelInstance client{&global, "client.tool", 0};
    std::vector<std::string> calls;
};

TEST_F(Trace, SourcesAreDescribedWithTheirTypesAndTheByteArrayOption) {
    ASSERT_TRUE(zt::attachTraceToOstrelInstance(&trace, instance, nullptr));
    const std::string info = result(*call("event_getEventSource", "{name:'S'}"));
    for (const char* field : {R"({"name":"s16","type":"int","size":2,"description":"a signed value"})",
                              R"({"name":"u16","type":"uint","size":2})", R"({"name":"flag","type":"bool","size":1})",
                              R"({"name":"text","type":"string","size":0})", R"({"name":"real","type":"float","size":8})",
                              R"({"name":"kind","type":"uint","size":4,"enums":[{"value":3,"symbol":"THREE"}]})"})
        EXPECT_THAT(info, HasSubstr(field));
    EXPECT_THAT(info, HasSubstr(R"("options":{"useByteArray":{"type":"bool","description":"Use byte array type for data )"
                                R"((true, default) or use uint64_t[] array for data (false).","optional":true,)"
                                R"("defval":true}})"));
}

TEST_F(Trace, EveryRecordIsSentWithAllItsFieldsDecoded) {
    zt::attachTraceToOstrelInstance(&trace, instance, nullptr);
    ASSERT_EQ(result(*create()), "0");
    fire();
    ASSERT_EQ(calls.size(), 1u);
    // A byte array is its length word (0xCB00000000000000 + 5) and the bytes 01..05 in one word.
    EXPECT_THAT(calls[0], HasSubstr(R"("fields":{"s16":-2,"u16":65534,"flag":true,"text":"hi",)"
                                    R"("bytes":{"__u8a":[14627691589699371013,21542142465]},)"
                                    R"("wide":{"__u8a":[14627691589699371024,4369,8738]},)"));
    EXPECT_THAT(calls[0], HasSubstr(R"("real":2.5,"half":7,"kind":3})"));

    calls.clear();
    EXPECT_EQ(result(*call("eventStream_setOptions", "{esId:0, options:{useByteArray:'false'}}")), "null");
    fire();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0], HasSubstr(R"("bytes__size":5,"bytes":[21542142465],"wide":[4369,8738])"));
    EXPECT_EQ(result(*call("eventStream_setOptions", "{esId:0, options:{speed:1}}")),
              "error E_unsupported_option_name: Unknown option 'speed'");
}

TEST_F(Trace, StreamsCarryTheRequestedFieldsAndObeyRangesOnThem) {
    zt::attachTraceToOstrelInstance(&trace, instance, nullptr);
    EXPECT_EQ(result(*create(", fields:['nope']")), "error E_unknown_event_field: Failed to create the event stream");
    ASSERT_EQ(result(*create(", fields:['u16', 'flag']")), "0");
    fire();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_THAT(calls[0], HasSubstr(R"("fields":{"u16":65534,"flag":true})"));
    EXPECT_EQ(result(*call("eventStream_setTraceRanges", "{esId:0, aspect:'u16', ranges:[0, 100, 0xFFFF]}")), "null");
    fire();
    EXPECT_EQ(calls.size(), 1u) << "65534 is out of range";
    EXPECT_EQ(result(*call("eventStream_destroy", "{esId:0}")), "null");
    EXPECT_EQ(source->isActive(), false) << "the stream left the source";
}

TEST_F(Trace, LaterSourcesJoinAndAClashIsReplacedWithAWarning) {
    instance.getAddOns().createEventAddOn().addEventSource("T", false);
    zt::attachTraceToOstrelInstance(&trace, instance, nullptr);
    trace.attachOstrelInstance(&instance);  // ignored
    auto* later = new zt::EventSource<uint32_t>("T", "later");
    later->addField("v", "", zt::kFieldUnsigned, 4, 0);
    testing::internal::CaptureStdout();
    trace.adoptEventSource(later);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: EventSourceBase::createOstrelEventSource(): Overwriting existing event source 'T'\n");
    EXPECT_EQ(result(*call("event_getEventSources", "{}")),
              R"([{"name":"S","fields":[{"name":"s16","type":"int","size":2,"description":"a signed value"},)"
              R"({"name":"u16","type":"uint","size":2},{"name":"flag","type":"bool","size":1},)"
              R"({"name":"text","type":"string","size":0},{"name":"bytes","type":"uint","size":0},)"
              R"({"name":"wide","type":"uint","size":16},{"name":"real","type":"float","size":8},)"
              R"({"name":"half","type":"float","size":2},)"
              R"({"name":"kind","type":"uint","size":4,"enums":[{"value":3,"symbol":"THREE"}]}],"evSrcId":1,)"
              R"("description":"a test source","options":{"useByteArray":{"type":"bool","description":"Use byte )"
              R"(array type for data (true, default) or use uint64_t[] array for data (false).","optional":true,)"
              R"("defval":true}}},{"name":"T","fields":[{"name":"v","type":"uint","size":4}],"evSrcId":2,)"
              R"("description":"later"}])");
}

// A trace of another kind: found sources are not made event sources.
struct ForeignTrace : Zub::v1::ComponentTraceInterface {
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    uint32_t getNumberOfTraceSources() override { return 0; }
    Zub::v1::TraceSource* findTraceSource(const char*) override { return nullptr; }
    Zub::v1::TraceSource* getTraceSource(uint32_t) override { return nullptr; }
    const char* getComponentTypeName() override { return ""; }
    const char* getComponentVersion() override { return ""; }
};

TEST_F(Trace, ATraceOfAnotherKindGivesNoSourcesAndItsStreamsFailCleanly) {
    ForeignTrace foreign;
    EXPECT_FALSE(zt::attachTraceToOstrelInstance(&foreign, instance, nullptr));
    EXPECT_EQ(result(*call("event_getEventSources", "{}")), "[]");
    instance.getAddOns().createEventAddOn().addEventSource("S", false);
    EXPECT_EQ(result(*create()), "error E_internal_error: Failed to create the event stream");
}

} // namespace
