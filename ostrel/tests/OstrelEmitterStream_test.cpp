// Streams of an emitter's source count the fields they asked for, so that the component produces
// a field only while some enabled stream wants it.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/tests/JsonCall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace ostrel::r0main;
using namespace ostrel::r0main::testing_support;

struct EmitterStreams : testing::Test {
    EmitterStreams() {
        OstrelInstanceEvent& events = target.getAddOns().createEventAddOn();
        const uint64_t id = events.addEventSource("ACCESS", "Accesses.");
        events.enhanceEventSource("ACCESS").info.fields = {{"A", "uint", 8, "", {}}, {"B", "uint", 8, "", {}}};
        emitter.instance = &target;
        emitter.bindTo(events, id);
        tool.getDecoder().registerFunction("ec_ACCESS", [](OstrelU64JsonRequestReader& r) { r.setNullResult(); });
    }
    std::string create(const std::string& more) {
        return jsonResult(*jsonCall(tool, "eventStream_create", target.getInstId(),
                                    "{evSrcId:" + std::to_string(emitter.evSrcId) +
                                        ",ecInstId:" + std::to_string(tool.getInstId()) + more + "}"));
    }
    std::string call(const std::string& method, const std::string& esId) {
        return jsonResult(*jsonCall(tool, method, target.getInstId(), "{esId:" + esId + "}"));
    }
    std::vector<int32_t> counts() const {
        std::vector<int32_t> result;
        for (const FieldUsage& usage : emitter.fieldUsage())
            result.push_back(usage.count);
        return result;
    }
    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", 0};
    OstrelInstance target{&global, "component.target", 0};
    OstrelEventEmitter emitter;
};

TEST_F(EmitterStreams, CountTheFieldsOfEnabledStreamsOnly) {
    const std::string first = create(",fields:['A']");
    const std::string second = create(",fields:['A']");
    EXPECT_EQ(counts(), (std::vector<int32_t>{2, 0}));
    EXPECT_TRUE(emitter.isFieldUsed("A"));
    EXPECT_FALSE(emitter.isFieldUsed("B"));
    EXPECT_EQ(call("eventStream_disable", first), "null");
    EXPECT_EQ(call("eventStream_disable", first), "null");
    EXPECT_EQ(counts(), (std::vector<int32_t>{1, 0})) << "a second disable changes nothing";
    EXPECT_EQ(call("eventStream_enable", second), "null");
    EXPECT_EQ(counts(), (std::vector<int32_t>{1, 0}));
    const std::string all = create("");
    EXPECT_EQ(counts(), (std::vector<int32_t>{2, 1})) << "no fields: every field";
    const std::string none = create(",fields:[]");
    EXPECT_EQ(counts(), (std::vector<int32_t>{3, 2})) << "an empty list: every field";
    for (const std::string& esId : {first, second, all, none})
        EXPECT_EQ(call("eventStream_destroy", esId), "null");
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0}));
}

TEST_F(EmitterStreams, AnUnknownFieldFailsAndGivesBackWhatItTook) {
    EXPECT_EQ(create(",fields:['A','X','B']").substr(0, 28), "error E_unknown_event_field:");
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0}));
    const std::string later = create(",fields:['B','X'],disable:true");
    EXPECT_EQ(call("eventStream_enable", later).substr(0, 28), "error E_unknown_event_field:");
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(call("eventStream_destroy", later), "null");
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0}));
}

} // namespace
