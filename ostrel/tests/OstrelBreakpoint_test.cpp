// Breakpoints as a tool sets them on a component instance with three registers (read only, read
// and written, written only), the hit events a client receives and the stops the engine sees.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/tests/JsonCall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace ostrel::r0main;
using namespace ostrel::r0main::testing_support;
using testing::HasSubstr;
using testing::Not;

struct Breakpoints : testing::Test {
    Breakpoints() {
        engine.getDecoder().registerFunction("simulationTime_stop", [this](OstrelU64JsonRequestReader& request) {
            ++stops;
            if (stopAnswer != E_ok)
                throw OstrelErrorExceptionString(stopAnswer, "cannot stop now");
            request.setNullResult();
        });
        engine.getDecoder().registerFunction("simulationTime_get", [this](OstrelU64JsonRequestReader& request) {
            ++timeQueries;
            writeRecord(request.beginResult(), SimulationTimeObject{42, 1000, true});
        });
        tool.getDecoder().registerFunction("ec_hit", [this](OstrelU64JsonRequestReader& request) {
            const uint64_t* params = request.words() + 3;
            params += getU64JsonValueSize(params);
            hits.push_back(u64JsonToJsonString(params, getU64JsonValueSize(params), JSON_COMPACT));
            request.setNullResult();
        });
        addOns.beginResourceGroup("Regs", "", kNoId);
        addOns.registerReadEvent("READS", &reads);
        addOns.addRegister("RO", 32, "");
        addOns.registerUpdateEvent("UPDATES", &updates);
        addOns.addRegister("RW", 32, "");
        addOns.finalizeReadEvents();
        addOns.addRegister("WO", 32, "");
        addOns.finalizeUpdateEvents();
    }
    std::string call(const std::string& method, const std::string& params = "{}") {
        return jsonResult(*jsonCall(tool, method, target.getInstId(), params));
    }
    std::string set(const std::string& params) { return call("breakpoint_set", params); }
    void listenToHits() {
        const uint64_t evSrcId = target.getEventAddOn()->enhanceEventSource("OSTREL_BREAKPOINT_HIT").info.evSrcId;
        ASSERT_EQ(call("eventStream_create", "{evSrcId:" + std::to_string(evSrcId) +
                                                 ",ecInstId:" + std::to_string(tool.getInstId()) + ",ecFunc:'ec_hit'}"),
                  "0");
    }

    OstrelGlobalInstance global;
    OstrelInstance engine{&global, "framework.SimulationEngine", 0};
    OstrelInstance tool{&global, "client.tool", OSTREL_REGISTER_UNIQUIFY};
    OstrelInstance target{&global, "component.target", OSTREL_REGISTER_THROW};
    OstrelInstanceAddOns& addOns = target.getAddOns();
    OstrelEventEmitter reads;
    OstrelEventEmitter updates;
    int stops = 0;
    int timeQueries = 0;
    int32_t stopAnswer = E_ok;
    std::vector<std::string> hits;
};

TEST_F(Breakpoints, IdsAreReusedLastDeletedFirstAlsoAfterAFailedDelegate) {
    ASSERT_EQ(engine.getInstId(), 1u) << "stops go to instance 1";
    for (const char* id : {"0", "1", "2"})
        EXPECT_EQ(set("{type:'register',rscId:1}"), id);
    // No component here sets code breakpoints: the id it took goes back.
    EXPECT_EQ(set("{type:'code',address:16,spaceId:0}"), "error E_not_implemented: Fail to set the breakpoint");
    EXPECT_EQ(set("{type:'register',rscId:1}"), "3");
    EXPECT_EQ(call("breakpoint_delete", "{bptId:1}"), "null");
    EXPECT_EQ(call("breakpoint_delete", "{bptId:0}"), "null");
    EXPECT_EQ(call("breakpoint_delete", "{bptId:0}"), "error E_unknown_breakpoint_id: Unknown breakpoint id");
    EXPECT_EQ(call("breakpoint_getList", "{bptId:1}"), "error E_unknown_breakpoint_id: Unknown breakpoint id");
    EXPECT_EQ(set("{type:'register',rscId:1}"), "0");
    EXPECT_EQ(set("{type:'register',rscId:1}"), "1");
    EXPECT_EQ(set("{type:'register',rscId:1}"), "4");
    EXPECT_EQ(updates.breakpoints().size(), 5u);
    // A register without register events is no register breakpoint of the add-on set.
    EXPECT_EQ(set("{type:'register',rscId:9}"), "error E_not_implemented: Fail to set the breakpoint");
}

TEST_F(Breakpoints, ListsWhatWasSetWithTheResolvedModeAndTheCaller) {
    EXPECT_EQ(set("{type:'register',rscId:0}"), "0");
    EXPECT_EQ(set("{type:'register',rscId:2,rwMode:'',dontStop:true,noCallback:true}"), "1");
    EXPECT_EQ(set("{type:'register',rscId:1,rwMode:'rw'}"), "2");
    const std::string caller = std::to_string(tool.getInstId());
    EXPECT_EQ(call("breakpoint_getList"),
              "[{\"bptId\":0,\"instId\":" + caller + ",\"type\":\"register\",\"rwMode\":\"r\",\"rscId\":0},"
              "{\"bptId\":1,\"instId\":" + caller + ",\"type\":\"register\",\"rwMode\":\"w\",\"rscId\":2,"
              "\"dontStop\":true,\"noCallback\":true},"
              "{\"bptId\":2,\"instId\":" + caller + ",\"type\":\"register\",\"rwMode\":\"rw\",\"rscId\":1}]");
    EXPECT_EQ(call("breakpoint_getList", "{bptId:1}").substr(0, 12), "[{\"bptId\":1,");
    EXPECT_EQ(set("{type:'register',rscId:0,rwMode:'w'}"),
              "error E_error_setting_breakpoint: Fail to set the breakpoint");
}

struct SetFault {
    const char* params;
    const char* answer;
};

class BreakpointSetFaults : public Breakpoints, public testing::WithParamInterface<SetFault> {};

TEST_P(BreakpointSetFaults, AnswerTheFirstFaultAndLeaveNothingBehind) {
    EXPECT_EQ(set(GetParam().params), GetParam().answer);
    EXPECT_EQ(call("breakpoint_getList"), "[]");
    EXPECT_EQ(set("{type:'register',rscId:1}"), "0") << "no id was used up";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakpointSetFaults,
    testing::Values(
        SetFault{"{type:'Code'}",
                 "error E_unsupported_breakpoint_type: Breakpoint type must be one of: code, data, register or opcode"},
        SetFault{"{type:'register',rscId:1,rwMode:'R'}",
                 "error E_invalid_rwMode: The rwMode must be one of: r, w, rw or \"\""},
        SetFault{"{type:'data',address:0,spaceId:0,rwMode:'wr',action:{action:'stop'}}",
                 "error E_invalid_rwMode: The rwMode must be one of: r, w, rw or \"\""},
        SetFault{"{type:'register',rscId:1,action:{action:'stop'},conditions:{x:1}}",
                 "error E_unsupported_argument_combination: The action must be eventStream_*"},
        SetFault{"{type:'register',rscId:1,conditions:{x:1}}",
                 "error E_invalid_breakpoint_condition: Invalid breakpoint condition"},
        SetFault{"{type:'register',rscId:1,interceptionParams:{interception:true,callback:0,userData:0}}",
                 "error E_error_setting_breakpoint: Intercept callback is nullptr when interception is enabled"},
        // The mode of a code breakpoint is not read: the delegate answers.
        SetFault{"{type:'code',address:0,spaceId:0,rwMode:'x'}", "error E_not_implemented: Fail to set the breakpoint"},
        SetFault{"{type:'opcode',opcodeInfo:{pattern:1,mask:1,instructionSet:'A64'}}",
                 "error E_not_implemented: Fail to set the breakpoint"},
        SetFault{"{rscId:1}", "error E_missing_mandatory_argument: Missing mandatory argument."}),
    [](const testing::TestParamInfo<SetFault>& info) { return "row" + std::to_string(info.index); });

TEST_F(Breakpoints, ConditionsAndInterceptionAreCheckedAgainstTheListAndTheProcess) {
    auto condition = jsonCall(tool, "breakpoint_set", target.getInstId(), "{type:'register',rscId:1,conditions:{\"a\\\"b\":1}}");
    EXPECT_EQ(condition->getErrorCode(), E_invalid_breakpoint_condition);
    addOns.getBreakpointAddOn()->conditions().push_back({"count", "NumberU64", "Hit count.", {"data"}});
    auto wrongType = jsonCall(tool, "breakpoint_set", target.getInstId(), "{type:'register',rscId:1,conditions:{count:'x'}}");
    EXPECT_EQ(wrongType->getErrorMessage(), "Breakpoint condition has invalid type");
    EXPECT_EQ(set("{type:'register',rscId:1,conditions:{count:1}}"),
              "error E_invalid_breakpoint_condition: Breakpoint condition is not valid for this breakpoint type");
    EXPECT_EQ(call("breakpoint_getAdditionalConditions", "{type:'register'}"), "[]");
    EXPECT_EQ(call("breakpoint_getAdditionalConditions", "{type:'opcode'}"), "[]");
    EXPECT_EQ(call("breakpoint_getAdditionalConditions"),
              "[{\"name\":\"count\",\"type\":\"NumberU64\",\"description\":\"Hit count.\",\"bptTypes\":[\"data\"]}]");
    EXPECT_EQ(call("breakpoint_getAdditionalConditions", "{type:'Code'}"),
              "error E_unsupported_breakpoint_type: Cannot get conditions for unrecognised breakpoint type.");
    // Interception off passes whatever the callback; on, the caller's process must be ours.
    EXPECT_EQ(set("{type:'register',rscId:1,interceptionParams:{interception:false,callback:0,userData:0}}"), "0");
    EXPECT_EQ(set("{type:'register',rscId:1,interceptionParams:{interception:true,callback:4096,userData:7}}"), "1");
    EXPECT_EQ(addOns.getBreakpointAddOn()->table()[1].callback, 4096u) << "kept for the delegate, never called";
}

TEST_F(Breakpoints, OnlyTheMatchingDirectionHitsWithItsFieldsAndStops) {
    listenToHits();
    EXPECT_EQ(set("{type:'register',rscId:1,rwMode:'w'}"), "0");
    reads.reportRead(1, 7, false);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(stops, 0);
    updates.reportUpdate(1, 7, 9, false);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_THAT(hits[0], HasSubstr("\"time\":18446744073709551615"));
    EXPECT_THAT(hits[0], HasSubstr("\"fields\":{\"PC\":18446744073709551615,\"BPT_ID\":0,\"TYPE\":\"register\","
                                   "\"PC_SPACE_ID\":18446744073709551615,\"RESOURCE_ID\":1,\"ACCESS_RW\":\"w\","
                                   "\"ACCESS_DATA\":[9]}"));
    EXPECT_EQ(stops, 1);
    updates.reportUpdate(2, 7, 9, false);
    EXPECT_EQ(hits.size(), 1u) << "another register";
}

// Accesses of registers without breakpoints skip the walk; registers 64 apart share that shortcut,
// so a deletion must leave the other one's breakpoint in force.
TEST_F(Breakpoints, RegistersSixtyFourApartKeepEachOthersBreakpoints) {
    OstrelEventEmitter wideUpdates;
    OstrelInstance wide{&global, "component.wide", OSTREL_REGISTER_THROW};
    OstrelInstanceAddOns& wideAddOns = wide.getAddOns();
    wideAddOns.beginResourceGroup("Regs", "", kNoId);
    wideAddOns.registerUpdateEvent("UPDATES", &wideUpdates);
    for (int n = 0; n < 66; ++n)
        wideAddOns.addRegister("R" + std::to_string(n), 32, "");
    wideAddOns.finalizeUpdateEvents();
    const auto setOn = [&](uint64_t rscId) {
        return jsonResult(*jsonCall(tool, "breakpoint_set", wide.getInstId(),
                                    "{type:'register',rscId:" + std::to_string(rscId) + "}"));
    };
    const auto remove = [&](const char* bptId) {
        return jsonResult(*jsonCall(tool, "breakpoint_delete", wide.getInstId(), std::string("{bptId:") + bptId + "}"));
    };
    ASSERT_EQ(setOn(1), "0");
    ASSERT_EQ(setOn(65), "1");
    wideUpdates.reportUpdate(0, 0, 1, false);
    wideUpdates.reportUpdate(64, 0, 1, false);
    EXPECT_EQ(stops, 0);
    wideUpdates.reportUpdate(65, 0, 1, false);
    EXPECT_EQ(stops, 1);
    ASSERT_EQ(remove("1"), "null");
    wideUpdates.reportUpdate(65, 0, 1, false);
    EXPECT_EQ(stops, 1);
    wideUpdates.reportUpdate(1, 0, 1, false);
    EXPECT_EQ(stops, 2) << "the breakpoint on register 1 outlives the one on 65";
    ASSERT_EQ(remove("0"), "null");
    wideUpdates.reportUpdate(1, 0, 1, false);
    EXPECT_EQ(stops, 2);
}

TEST_F(Breakpoints, RegisterEventsAskForTheTimeAndWriteFieldsOnlyWhileAStreamWantsThem) {
    std::vector<std::string> events;
    tool.getDecoder().registerFunction("ec_update", [&](OstrelU64JsonRequestReader& request) {
        uint64_t time = 0;
        request.params().readMember(makeU64JsonKey("time"), time);
        const uint64_t* params = request.words() + 3;
        params += getU64JsonValueSize(params);
        const std::string all = u64JsonToJsonString(params, getU64JsonValueSize(params), JSON_COMPACT);
        const size_t at = all.find("\"fields\":");
        events.push_back(std::to_string(time) + " " + all.substr(at + 9, all.find('}', at) - at - 8));
        request.setNullResult();
    });
    updates.reportUpdate(1, 0, 1, false);
    EXPECT_EQ(timeQueries, 0) << "no stream, no time";
    const std::string stream = call("eventStream_create", "{evSrcId:" + std::to_string(updates.evSrcId) + ",ecInstId:" +
                                                              std::to_string(tool.getInstId()) +
                                                              ",ecFunc:'ec_update',fields:['NEW_VALUE']}");
    ASSERT_EQ(stream, "0");
    EXPECT_TRUE(updates.isFieldUsed("NEW_VALUE"));
    EXPECT_FALSE(updates.isFieldUsed("OLD_VALUE"));
    updates.reportUpdate(1, 1, 2, false);
    EXPECT_EQ(timeQueries, 1);
    EXPECT_THAT(events, testing::ElementsAre("42 {\"NEW_VALUE\":2}"));
    EXPECT_EQ(call("eventStream_destroy", "{esId:" + stream + "}"), "null");
    updates.reportUpdate(1, 2, 3, false);
    EXPECT_EQ(timeQueries, 1);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(Breakpoints, DontStopAndNoCallbackChangeOnlyTheirOwnPart) {
    listenToHits();
    EXPECT_EQ(set("{type:'register',rscId:0,dontStop:true}"), "0");
    reads.reportRead(0, 3, true);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_THAT(hits[0], HasSubstr("\"DONTSTOP\":true"));
    EXPECT_EQ(stops, 0);
    EXPECT_EQ(call("breakpoint_delete", "{bptId:0}"), "null");
    EXPECT_EQ(set("{type:'register',rscId:0,noCallback:true}"), "0");
    reads.reportRead(0, 3, true);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(stops, 1);
}

TEST_F(Breakpoints, AFailingActionDeletesItsBreakpointAfterTheFirstHit) {
    listenToHits();
    // The hit stream is esId 0; 5 names no stream.
    EXPECT_EQ(set("{type:'register',rscId:1,action:{action:'eventStream_enable',esId:5}}"), "0");
    EXPECT_EQ(set("{type:'register',rscId:1,dontStop:true}"), "1");
    testing::internal::CaptureStdout();
    updates.reportUpdate(1, 0, 1, false);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("breakpoint action 'eventStream_enable' failed (E_unknown_event_stream_id), deleting "
                               "breakpoint"));
    EXPECT_EQ(hits.size(), 2u) << "the first hit is still reported, and the other breakpoint's too";
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(call("breakpoint_getList", "{bptId:0}"), "error E_unknown_breakpoint_id: Unknown breakpoint id");
    updates.reportUpdate(1, 1, 2, false);
    EXPECT_EQ(hits.size(), 3u);
    EXPECT_EQ(stops, 1);
    // A working action keeps its breakpoint.
    EXPECT_EQ(set("{type:'register',rscId:0,dontStop:true,action:{action:'eventStream_disable',esId:0}}"), "0");
    reads.reportRead(0, 1, false);
    EXPECT_EQ(call("breakpoint_getList", "{bptId:0}").substr(0, 12), "[{\"bptId\":0,");
    EXPECT_EQ(hits.size(), 3u) << "the action disabled the hit stream first";
}

TEST_F(Breakpoints, AStopThatFailsIsLoggedAndTheAccessCompletes) {
    stopAnswer = E_internal_error;
    EXPECT_EQ(set("{type:'register',rscId:1}"), "0");
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(updates.reportUpdate(1, 0, 1, false));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("cannot stop now"));
    EXPECT_EQ(stops, 1);
}

TEST_F(Breakpoints, ARemovedInstancesBreakpointsVanish) {
    auto other = std::make_unique<OstrelInstance>(&global, "client.other", 0);
    EXPECT_EQ(jsonResult(*jsonCall(*other, "breakpoint_set", target.getInstId(), "{type:'register',rscId:1}")), "0");
    EXPECT_EQ(set("{type:'register',rscId:0}"), "1");
    other.reset();
    EXPECT_EQ(call("breakpoint_getList", "{bptId:0}"), "error E_unknown_breakpoint_id: Unknown breakpoint id");
    EXPECT_EQ(call("breakpoint_getList", "{bptId:1}").substr(0, 12), "[{\"bptId\":1,");
    EXPECT_TRUE(updates.breakpoints().empty());
}

// Refuses every stream creation; everything else goes through.
class RefusingStreams : public OstrelProxyInterface {
public:
    explicit RefusingStreams(OstrelGlobalInstance& global) : global_(global) {}
    OstrelErrorCode proxyOstrelMessage(OstrelInterface* target, const uint64_t* words, size_t count) override {
        if ((words[0] >> 56) == message::kRequest) {
            OstrelU64JsonRequestReader request(words, count);
            if (request.getMethod() == "eventStream_create") {
                ++refused;
                request.setErrorResponse(E_unknown_event_source_id, "refused");
                const std::vector<uint64_t>& answer = request.finishResponse();
                return global_.ostrelHandleMessage(answer.data(), answer.size());
            }
        }
        return target->ostrelHandleMessage(words, count);
    }
    uint32_t processQueuedMessages(bool) override { return E_current_thread_does_not_have_a_message_queue; }
    int refused = 0;

private:
    OstrelGlobalInstance& global_;
};

TEST_F(Breakpoints, AFailedRegistrySubscriptionWarnsOnceAndTheBreakpointsStay) {
    RefusingStreams proxy(global);
    global.setProxyInterface(&proxy);
    testing::internal::CaptureStdout();
    const std::string first = set("{type:'register',rscId:1}");
    const std::string second = set("{type:'register',rscId:1}");
    const std::string log = testing::internal::GetCapturedStdout();
    global.setProxyInterface(nullptr);
    EXPECT_EQ(first, "0");
    EXPECT_EQ(second, "1");
    EXPECT_EQ(proxy.refused, 1) << "attempted once";
    EXPECT_THAT(log, HasSubstr("Failed to create OSTREL_INSTANCE_REGISTRY_CHANGED event stream."));
    EXPECT_EQ(updates.breakpoints().size(), 2u);
}

TEST_F(Breakpoints, FunctionsAreDescribedInRowOrder) {
    const std::string info = call("instance_getFunctionInfo", "{prefix:'breakpoint_'}");
    EXPECT_THAT(info, HasSubstr("\"breakpoint_delete\":{\"description\":\"Deletes the specified breakpoint.\",\"args\":"
                                "{\"bptId\":{\"description\":\"Breakpoint id of the breakpoint to delete.\",\"type\":"
                                "\"NumberU64\"},\"instId\":"));
    EXPECT_THAT(info, HasSubstr("\"rwMode\":{\"description\":\"Either 'r', 'w', or 'rw' for read-only, write-only, or "
                                "read-write (default). Only relevant for data and register breakpoints, ignored for "
                                "other breakpoint types.\",\"optional\":true,\"defval\":\"rw\",\"type\":\"String\"}"));
}

} // namespace
