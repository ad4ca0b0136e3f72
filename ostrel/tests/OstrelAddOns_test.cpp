// The add-on set's builder and register events, the memory add-on's checks, the simulation
// add-ons' events and answers, and parameter values given as text.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceMemory.h"
#include "ostrel/OstrelSimulationAddOns.h"
#include "ostrel/ParameterValueText.h"
#include "ostrel/tests/JsonCall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace ostrel::r0main;
using namespace ostrel::r0main::testing_support;
using testing::ElementsAre;

// Stable test names for tables: the row's position.
template <class T>
std::string rowName(const testing::TestParamInfo<T>& info) {
    return "row" + std::to_string(info.index);
}

struct AddOnFixture : testing::Test {
    AddOnFixture() {
        // Every event the tool receives, as "<time> <fields> from <sInstId>".
        tool.getDecoder().registerFunction("ec_record", [this](OstrelU64JsonRequestReader& request) {
            OstrelU64JsonObjectReader& params = request.params();
            uint64_t time = 0;
            uint64_t sInstId = 0;
            params.readMember(makeU64JsonKey("time"), time);
            params.readMember(makeU64JsonKey("sInstId"), sInstId);
            std::string fields = "none";
            if (params.findMember(makeU64JsonKey("fields"))) {
                const uint64_t* at = params.reader().position();
                fields = u64JsonToJsonString(at, getU64JsonValueSize(at), JSON_COMPACT);
            }
            received.push_back(std::to_string(time) + " " + fields + " from " + std::to_string(sInstId));
            request.setNullResult();
        });
    }
    std::string call(const std::string& method, const std::string& params = "{}") {
        return jsonResult(*jsonCall(tool, method, target.getInstId(), params));
    }
    // A stream of the named source to the tool's "ec_record", made on `on` (the target or
    // instance 0); its esId, or the error text.
    std::string follow(const std::string& source, uint64_t on, const std::string& more = "") {
        const std::string info = jsonResult(*jsonCall(tool, "event_getEventSource", on, "{name:'" + source + "'}"));
        const size_t at = info.find("\"evSrcId\":");
        if (at == std::string::npos)
            return info;
        const std::string evSrcId = info.substr(at + 10, info.find_first_of(",}", at) - at - 10);
        return jsonResult(*jsonCall(tool, "eventStream_create", on,
                                    "{evSrcId:" + evSrcId + ", ecInstId:" + std::to_string(tool.getInstId()) +
                                        ", ecFunc:'ec_record'" + more + "}"));
    }
    // The published description of one of the target's event sources.
    const EventSourceInfo& source(const std::string& name) {
        return target.getEventAddOn()->enhanceEventSource(name).info;
    }
    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", OSTREL_REGISTER_UNIQUIFY};
    OstrelInstance target{&global, "component.target", OSTREL_REGISTER_THROW};
    OstrelInstanceAddOns& addOns = target.getAddOns();
    std::vector<std::string> received;
};

// --- Builder ---

TEST_F(AddOnFixture, BuilderFillsRegistersParametersAndFieldsWithTheDelegatesCurrentWhenAdded) {
    EXPECT_THROW(addOns.addRegister("early", 32, ""), OstrelInternalError);
    auto reader = [](uint64_t word) {
        return ResourceReadDelegate([word](const ResourceInfo&, ResourceValue& value) {
            value.data.push_back(word);
            return int32_t(E_ok);
        });
    };
    addOns.setDefaultResourceReadDelegate(reader(1));
    addOns.beginResourceGroup("Regs", "registers", kNoId);
    RegisterBuilder plain = addOns.addRegister("PLAIN", 32, "a plain one");
    plain.resource().rwMode = "r";
    addOns.addRegister("OFFSET", 8, "", 0x40, 7);
    addOns.setDefaultResourceReadDelegate(reader(2));
    // Later records grow the list; the field still finds its register.
    for (int i = 0; i < 40; ++i)
        addOns.addParameter("p" + std::to_string(i), 64, "");
    ResourceInfo& field = plain.addField("LOW", 0, 4, "low bits");
    ResourceInfo& text = addOns.addStringParameter("name", "");

    EXPECT_FALSE(static_cast<ResourceInfo&>(plain).registerInfo.hasAddressOffset);
    EXPECT_FALSE(static_cast<ResourceInfo&>(plain).registerInfo.hasCanonicalRn);
    const ResourceInfo* offset = addOns.getResourceAddOn().findResource(1);
    EXPECT_TRUE(offset->registerInfo.hasAddressOffset && offset->registerInfo.hasCanonicalRn);
    EXPECT_EQ(offset->registerInfo.addressOffset, 0x40u);
    EXPECT_EQ(field.parentRscId, 0u);
    EXPECT_EQ(field.rwMode, "r");
    EXPECT_EQ(field.registerInfo.lsbOffset, 0u);
    EXPECT_TRUE(text.isParameter);
    EXPECT_EQ(text.type, "string");

    const uint64_t fieldId = field.rscId;
    const std::string ids = "{rscIds:[0, 2, " + std::to_string(fieldId) + "]}";
    EXPECT_EQ(call("resource_read", ids), "{\"data\":[1,2,1]}") << "register and field: first delegate; parameter: second";
}

// --- Register events ---

struct RegisterShape {
    const char* type;
    uint64_t bitWidth;
};
struct RegisterEventCase {
    const char* name;
    std::vector<RegisterShape> registers;
    const char* valueType;  // null: finalizing raises the mismatch
    uint64_t size;
};

class RegisterEventTypes : public AddOnFixture, public testing::WithParamInterface<RegisterEventCase> {};

TEST_P(RegisterEventTypes, ValueFieldsTakeTheTypeAndLargestSizeOfTheCoveredRegisters) {
    const RegisterEventCase& c = GetParam();
    OstrelEventEmitter reads;
    OstrelEventEmitter updates;
    addOns.beginResourceGroup("Regs", "", kNoId);
    addOns.registerReadEvent("REG_READ", &reads);
    addOns.registerUpdateEvent("REG_WRITE", &updates);
    int n = 0;
    for (const RegisterShape& shape : c.registers)
        addOns.addRegister("R" + std::to_string(n++), shape.bitWidth, "reg").resource().type = shape.type;
    if (!c.valueType) {
        try {
            addOns.finalizeReadEvents();
            FAIL() << "mismatch accepted";
        } catch (const OstrelInternalError& error) {
            EXPECT_EQ(error.getMessage(), "Register event has mismatched resource types");
        }
        return;
    }
    addOns.finalizeReadEvents();
    addOns.finalizeUpdateEvents();
    const EventSourceInfo& read = source("REG_READ");
    const EventSourceInfo& update = source("REG_WRITE");
    EXPECT_EQ(read.fields[2].name, "VALUE");
    EXPECT_EQ(read.fields[2].type, c.valueType);
    EXPECT_EQ(read.fields[2].size, c.size);
    for (size_t i : {2u, 3u}) {
        EXPECT_EQ(update.fields[i].type, c.valueType);
        EXPECT_EQ(update.fields[i].size, c.size);
    }
    EXPECT_EQ(read.fields[0].enums.size(), c.registers.size());
    EXPECT_EQ(read.fields[0].enums[0].symbol, "R0");
    EXPECT_EQ(reads.evSrcId, read.evSrcId);
    EXPECT_EQ(reads.instance, &target);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterEventTypes,
    testing::Values(RegisterEventCase{"bytes_and_words", {{"numeric", 8}, {"numeric", 32}}, "uint", 4},
                    RegisterEventCase{"nibble", {{"", 4}}, "uint", 0},
                    RegisterEventCase{"wide_last", {{"", 32}, {"", 96}}, "uint[]", 0},
                    RegisterEventCase{"wide_first", {{"", 96}, {"numericSigned", 32}}, "uint[]", 0},
                    RegisterEventCase{"signed", {{"numericSigned", 16}, {"numericSigned", 64}}, "int", 8},
                    RegisterEventCase{"float_with_wide", {{"", 96}, {"", 32}, {"numericFp", 64}}, nullptr, 0},
                    RegisterEventCase{"signed_with_unsigned", {{"numeric", 32}, {"numericSigned", 32}}, nullptr, 0}),
    [](const testing::TestParamInfo<RegisterEventCase>& info) { return std::string(info.param.name); });

TEST_F(AddOnFixture, EventsWithoutRegistersAreNotPublishedAndUnknownTypesAreRefused) {
    OstrelEventEmitter emitter;
    addOns.beginResourceGroup("Regs", "", kNoId);
    addOns.registerReadEvent("EMPTY", &emitter);
    addOns.finalizeReadEvents();
    // The emitter brought the breakpoint add-on and its hit event; the empty event stays out.
    const std::string sources = call("event_getEventSources");
    EXPECT_THAT(sources, testing::StartsWith("[{\"name\":\"OSTREL_BREAKPOINT_HIT\""));
    EXPECT_THAT(sources, testing::Not(testing::HasSubstr("EMPTY")));
    EXPECT_THROW(mapResourceType("bits"), OstrelInternalError);
    addOns.addRegister("after", 32, "");  // no event is current any more
    EXPECT_EQ(call("event_getEventSources"), sources);
}

// The component's emitter outlives its instance's streams.
struct EmitterHolder {
    OstrelEventEmitter reads;
};

struct EmitterFixture : EmitterHolder, AddOnFixture {
    EmitterFixture() {
        addOns.beginResourceGroup("Regs", "", kNoId);
        addOns.registerReadEvent("REG_READ", &reads);
        addOns.addRegister("CTRL", 32, "control");
        addOns.addRegister("STATUS", 16, "status");
        addOns.finalizeReadEvents();
    }
    // A read of `rscId` as a component reports it: only the fields some stream wants.
    void emitRead(uint64_t time, uint64_t rscId, uint64_t value) {
        OstrelEventStreamSet& streams = reads.streams();
        streams.beginEvent(time, kNoId);
        if (reads.isFieldWanted(0))
            streams.writeField(makeU64JsonKey("REGISTER"), rscId);
        if (reads.isFieldWanted(1))
            streams.writeField(makeU64JsonKey("DEBUG"), false);
        if (reads.isFieldWanted(2))
            streams.writeField(makeU64JsonKey("VALUE"), value);
        streams.endEvent();
    }
};

TEST_F(EmitterFixture, RegisterEventsAreDescribedOnTheEventAddOnAndSentThroughTheEmittersStreams) {
    EXPECT_EQ(call("event_getEventSource", "{name:'REG_READ'}"),
              "{\"name\":\"REG_READ\",\"fields\":[{\"name\":\"REGISTER\",\"type\":\"uint\",\"size\":8,"
              "\"description\":\"The Ostrel rscId of the register accessed.\",\"enums\":[{\"value\":0,\"symbol\":"
              "\"CTRL\",\"description\":\"control\"},{\"value\":1,\"symbol\":\"STATUS\",\"description\":"
              "\"status\"}]},{\"name\":\"DEBUG\",\"type\":\"bool\",\"size\":1,\"description\":\"True if the read "
              "originated from a debug access.\"},{\"name\":\"VALUE\",\"type\":\"uint\",\"size\":4,\"description\":"
              "\"The value that was read.\"}],\"evSrcId\":1}");
    emitRead(1, 0, 5);
    EXPECT_TRUE(received.empty()) << "no stream, nothing sent";
    EXPECT_FALSE(reads.isFieldWanted(2));

    ASSERT_EQ(follow("REG_READ", target.getInstId(), ", fields:['VALUE']"), "0");
    EXPECT_TRUE(reads.isFieldWanted(2));
    EXPECT_FALSE(reads.isFieldWanted(0)) << "only what a stream asked for";
    ASSERT_EQ(follow("REG_READ", target.getInstId()), "1");
    EXPECT_TRUE(reads.isFieldWanted(0)) << "a stream without fields wants them all";
    emitRead(7, 1, 0x55);
    EXPECT_THAT(received, testing::UnorderedElementsAre(
                              "7 {\"REGISTER\":1,\"DEBUG\":false,\"VALUE\":85} from " + std::to_string(target.getInstId()),
                              "7 {\"REGISTER\":1,\"DEBUG\":false,\"VALUE\":85} from " + std::to_string(target.getInstId())));

    // Disabling and destroying give the counts back.
    EXPECT_EQ(call("eventStream_disable", "{esId:1}"), "null");
    EXPECT_FALSE(reads.isFieldWanted(0));
    EXPECT_TRUE(reads.isFieldWanted(2));
    EXPECT_EQ(call("eventStream_destroy", "{esId:0}"), "null");
    EXPECT_FALSE(reads.isFieldWanted(2));
    received.clear();
    emitRead(8, 1, 1);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(call("eventStream_enable", "{esId:1}"), "null");
    emitRead(9, 0, 2);
    EXPECT_THAT(received, ElementsAre("9 {\"REGISTER\":0,\"DEBUG\":false,\"VALUE\":2} from " +
                                      std::to_string(target.getInstId())));
}

TEST_F(EmitterFixture, AStreamAskingForAnUnknownFieldIsRefusedWithNothingCounted) {
    EXPECT_EQ(follow("REG_READ", target.getInstId(), ", fields:['VALUE', 'NOPE']"),
              "error E_unknown_event_field: Failed to enable event stream for event 'REG_READ'");
    EXPECT_FALSE(reads.isFieldWanted(2));
    EXPECT_EQ(follow("REG_READ", target.getInstId(), ", fields:['VALUE']"), "0") << "the failed stream's id is free";
    // A register event whose name is taken is a programming error of the owner.
    addOns.registerReadEvent("REG_READ", &reads);
    addOns.addRegister("AGAIN", 8, "");
    EXPECT_THROW(addOns.finalizeReadEvents(), OstrelInternalError);
}

struct BreakpointCase {
    const char* type;
    const char* rwMode;
    bool readEvent;
    bool updateEvent;
    int32_t code;
    const char* finalMode;
    size_t onRead;
    size_t onUpdate;
};

class RegisterBreakpoints : public AddOnFixture, public testing::WithParamInterface<BreakpointCase> {};

TEST_P(RegisterBreakpoints, GoToTheEmittersOfTheWantedDirection) {
    const BreakpointCase& c = GetParam();
    OstrelEventEmitter reads;
    OstrelEventEmitter updates;
    addOns.beginResourceGroup("Regs", "", kNoId);
    if (c.readEvent)
        addOns.registerReadEvent("READ", &reads);
    if (c.updateEvent)
        addOns.registerUpdateEvent("UPDATE", &updates);
    addOns.addRegister("R", 32, "");
    addOns.finalizeReadEvents();
    addOns.finalizeUpdateEvents();
    OstrelBreakpointRecord breakpoint{7, c.type, 0, c.rwMode};
    ASSERT_NE(addOns.getBreakpointAddOn(), nullptr);
    EXPECT_EQ(addOns.getBreakpointAddOn()->setBreakpoint(breakpoint), c.code);
    EXPECT_EQ(breakpoint.rwMode, c.finalMode);
    EXPECT_EQ(reads.breakpoints().size(), c.onRead);
    EXPECT_EQ(updates.breakpoints().size(), c.onUpdate);
    if (c.code == E_ok) {
        EXPECT_EQ(addOns.getBreakpointAddOn()->deleteBreakpoint(breakpoint), E_ok);
        EXPECT_TRUE(reads.breakpoints().empty() && updates.breakpoints().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterBreakpoints,
    testing::Values(BreakpointCase{"register", "", true, false, E_ok, "r", 1, 0},
                    BreakpointCase{"register", "rw", true, true, E_ok, "rw", 1, 1},
                    BreakpointCase{"register", "w", true, false, E_error_setting_breakpoint, "w", 0, 0},
                    BreakpointCase{"register", "", false, true, E_ok, "w", 0, 1},
                    BreakpointCase{"register", "x", true, true, E_invalid_rwMode, "x", 0, 0},
                    BreakpointCase{"pc", "", true, true, E_not_implemented, "", 0, 0}),
    rowName<BreakpointCase>);

TEST(OstrelEventEmitter, RefusesBreakpointsWithoutRegisterOrWithAnUnknownMode) {
    OstrelEventEmitter emitter;
    EXPECT_THROW(emitter.addRegisterBreakpoint({1, "register", kNoId, "r"}), OstrelInternalError);
    EXPECT_THROW(emitter.addRegisterBreakpoint({1, "register", 3, ""}), OstrelInternalError);
    emitter.addRegisterBreakpoint({1, "register", 3, "rw"});
    emitter.removeRegisterBreakpoint(2);
    EXPECT_EQ(emitter.breakpoints().size(), 1u);
}

// --- Memory ---

struct MemoryFixture : AddOnFixture {
    MemoryFixture() {
        memory.setDefaultReadDelegate([this](const MemorySpaceInfo&, uint64_t address, uint64_t byteWidth,
                                             uint64_t count, const MemoryAttributes& attributes,
                                             MemoryReadResult& result) {
            ++reads;
            lastAttributes = attributes;
            result.data.assign((byteWidth * count + 7) / 8, address);
            return int32_t(E_ok);
        });
        memory.setDefaultWriteDelegate([this](const MemorySpaceInfo&, uint64_t, uint64_t byteWidth, uint64_t count,
                                              const MemoryAttributes&, const uint64_t* data, std::vector<uint64_t>&) {
            written.assign(data, data + (byteWidth * count + 7) / 8);
            return int32_t(E_ok);
        });
        MemorySpaceInfo& ram = memory.addMemorySpace("ram");
        ram.minAddr = 0x1000;
        ram.maxAddr = 0x1fff;
        ram.attrib["secure"] = {"Boolean", "", true, {}, false};
        MemorySpaceInfo& rom = memory.addMemorySpace("rom");
        rom.read = nullptr;
        rom.endianness = "little";
    }
    OstrelInstanceMemory& memory = addOns.createMemoryAddOn();
    int reads = 0;
    MemoryAttributes lastAttributes;
    std::vector<uint64_t> written;
};

struct MemoryCase {
    const char* params;
    const char* answer;
};

class MemoryReadChecks : public MemoryFixture, public testing::WithParamInterface<MemoryCase> {};

TEST_P(MemoryReadChecks, AreAnsweredBeforeTheDelegate) {
    EXPECT_EQ(call("memory_read", GetParam().params), GetParam().answer);
    EXPECT_EQ(reads, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryReadChecks,
    testing::Values(
        MemoryCase{"{spaceId:9}", "error E_unknown_memory_space_id: Unknown memory space id."},
        MemoryCase{"{spaceId:0, address:0x2000}",
                   "error E_address_out_of_range: address must be within [minAddr...maxAddr]"},
        MemoryCase{"{spaceId:0, address:0x1000, byteWidth:0}", "error E_data_size_error: byteWidth must be power of 2"},
        MemoryCase{"{spaceId:0, address:0x1001, byteWidth:3}", "error E_data_size_error: byteWidth must be power of 2"},
        MemoryCase{"{spaceId:0, address:0x1002, byteWidth:4}", "error E_unaligned_access: address must be naturally aligned"},
        MemoryCase{"{spaceId:0, address:0x1000, byteWidth:4, count:0}", "error E_data_size_error: Count must be non-zero"},
        MemoryCase{"{spaceId:0, address:0x1000, byteWidth:8, count:0x200001}",
                   "error E_data_size_error: byteWidth * count exceeds the transfer limit of 16 MiB"},
        MemoryCase{"{spaceId:0, address:0x1000, byteWidth:0x100, count:0x0100000000000001}",
                   "error E_data_size_error: byteWidth * count exceeds the transfer limit of 16 MiB"},
        MemoryCase{"{spaceId:0, address:0x1000, byteWidth:1, count:1, attrib:{fast:true}}",
                   "error E_unsupported_attribute_name: Unsupported attribute name."},
        MemoryCase{"{spaceId:0, address:0x1000, byteWidth:1, count:1, attrib:{secure:1}}",
                   "error E_unsupported_attribute_value: Unsupported attribute value."},
        MemoryCase{"{spaceId:0, address:0x1000, byteWidth:1}",
                   "error E_missing_mandatory_argument: Missing mandatory argument."}),
    rowName<MemoryCase>);

TEST_F(MemoryFixture, AccessesReachTheDelegatesWithTheClientsAttributes) {
    EXPECT_EQ(call("memory_read", "{spaceId:0, address:0x1fff, byteWidth:1, count:4}"), "{\"data\":[8191]}")
        << "only the start address is checked";
    EXPECT_EQ(call("memory_read", "{spaceId:0, address:0x1000, byteWidth:1, count:1, attrib:{secure:true}}"),
              "{\"data\":[4096]}");
    EXPECT_EQ(lastAttributes.size(), 1u);
    EXPECT_EQ(call("memory_read", "{spaceId:1, address:0, byteWidth:1, count:1}"),
              "error E_not_implemented: Failed to read memory");
    // The full 16 MiB is still served.
    EXPECT_EQ(call("memory_read", "{spaceId:1, address:0, byteWidth:8, count:0x200000}"),
              "error E_not_implemented: Failed to read memory");
}

TEST_F(MemoryFixture, WritesNeedAllTheirDataWordsAndIgnoreExtraOnes) {
    EXPECT_EQ(call("memory_write", "{spaceId:0, address:0x1000, byteWidth:4, count:3, data:[1]}"),
              "error E_data_size_error: data holds fewer words than byteWidth * count needs");
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(call("memory_write", "{spaceId:0, address:0x1000, byteWidth:4, count:3, data:[1,2,3]}"), "{}");
    EXPECT_THAT(written, ElementsAre(1u, 2u));
    EXPECT_EQ(call("memory_write", "{spaceId:0, address:0x1001, byteWidth:2, count:1, data:[1]}"),
              "error E_unaligned_access: address must be naturally aligned");
    EXPECT_EQ(call("memory_write", "{spaceId:0, address:0x1000, byteWidth:2, count:0, data:[]}"),
              "error E_data_size_error: Count should be non-zero");
}

TEST_F(MemoryFixture, ListsSpacesTranslationsAndSidebandInformation) {
    EXPECT_EQ(call("memory_getMemorySpaces"),
              "[{\"spaceId\":0,\"name\":\"ram\",\"minAddr\":4096,\"maxAddr\":8191,\"attrib\":{\"secure\":{\"type\":"
              "\"Boolean\",\"optional\":true}}},{\"spaceId\":1,\"name\":\"rom\",\"endianness\":\"little\"}]");
    EXPECT_EQ(call("memory_getUsefulAddressTranslations"), "[]");
    EXPECT_EQ(call("memory_translateAddress", "{spaceId:0, outSpaceId:1, address:0x1000}"),
              "error E_unsupported_translation: Unsupported translation.");
    EXPECT_EQ(call("memory_getSidebandInfo", "{spaceId:9}"),
              "error E_missing_mandatory_argument: Missing mandatory argument.");
    EXPECT_EQ(call("memory_getSidebandInfo", "{spaceId:0, address:0}"),
              "error E_address_out_of_range: The address is out of range");
    EXPECT_EQ(call("memory_getSidebandInfo", "{spaceId:0, address:0x1000, attrib:{x:1}}"),
              "error E_unsupported_attribute_name: Invalid attribute.");
    EXPECT_EQ(call("memory_getSidebandInfo", "{spaceId:0, address:0x1000}"), "{}");
}

// --- Simulation time and simulation ---

struct SimulationFixture : AddOnFixture {
    SimulationFixture() {
        time.setGetDelegate([this](uint64_t& ticks, uint64_t& tickHz, bool& isRunning) {
            ++gets;
            ticks = 500;
            tickHz = 1000;
            isRunning = running;
            return int32_t(E_ok);
        });
    }
    std::string from(const OstrelInstance& instance) const { return " from " + std::to_string(instance.getInstId()); }
    OstrelInstanceSimulationTime time{&target, target.getEventAddOn()};
    bool running = false;
    int gets = 0;
};

TEST_F(SimulationFixture, TimeEventsCarryTheirFieldsAndAReasonOnlyWhenStopped) {
    time.emitSimulationTimeEvent(OstrelInstanceSimulationTime::STOP);
    EXPECT_EQ(gets, 0) << "nobody listens";
    ASSERT_EQ(follow("OSTREL_SIMULATION_TIME_EVENT", target.getInstId()), "0");
    time.emitSimulationTimeEvent(OstrelInstanceSimulationTime::UNKNOWN);
    running = true;
    time.emitSimulationTimeEvent(OstrelInstanceSimulationTime::UNKNOWN);
    EXPECT_EQ(call("simulationTime_notifyStateChanged"), "null");
    running = false;
    EXPECT_EQ(call("simulationTime_notifyStateChanged"), "null");
    time.emitSimulationTimeEvent(0);
    const std::string stopped = "500 {\"TICKS\":500,\"TICK_HZ\":1000,\"RUNNING\":false";
    EXPECT_THAT(received, ElementsAre(stopped + ",\"REASON\":1}" + from(target),
                                      "500 {\"TICKS\":500,\"TICK_HZ\":1000,\"RUNNING\":true}" + from(target),
                                      stopped + ",\"REASON\":128}" + from(target), stopped + "}" + from(target)));
    const std::vector<EventSourceFieldInfo>& fields = source("OSTREL_SIMULATION_TIME_EVENT").fields;
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[3].enums.size(), 8u);
    EXPECT_EQ(fields[3].enums[7].symbol, "STATE_CHANGED");
    EXPECT_EQ(fields[4].name, "INST_ID");

    // A stream that is only disabled keeps the time from being asked for.
    EXPECT_EQ(call("eventStream_disable", "{esId:0}"), "null");
    gets = 0;
    time.emitSimulationTimeEvent(OstrelInstanceSimulationTime::UNKNOWN);
    EXPECT_EQ(gets, 0);
}

TEST_F(SimulationFixture, TheTimeEventIsFollowedThroughTheGlobalInstance) {
    // As the engine does: the answer to the proxy registration is not looked at.
    target.setDefaultCaller(target.nonThrowingCaller());
    time.announceToGlobalInstance();
    // Instance 0 hands out ids beyond its own streams.
    const std::string esId = follow("OSTREL_SIMULATION_TIME_EVENT", 0, ", fields:['RUNNING']");
    ASSERT_THAT(esId, testing::MatchesRegex("[0-9]+"));
    running = true;
    time.emitSimulationTimeEvent(OstrelInstanceSimulationTime::UNKNOWN);
    EXPECT_THAT(received, ElementsAre("500 {\"TICKS\":500,\"TICK_HZ\":1000,\"RUNNING\":true} from 0"))
        << "the proxy's id as the source; every field is sent";
    EXPECT_EQ(jsonResult(*jsonCall(tool, "eventStream_destroy", 0, "{esId:" + esId + "}")), "null");
    gets = 0;
    time.emitSimulationTimeEvent(OstrelInstanceSimulationTime::UNKNOWN);
    EXPECT_EQ(gets, 0) << "the stream at the engine went with the proxy's";
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(SimulationFixture, PhaseEventsReachTheirOwnStreamsOnlyAlsoThroughTheGlobalInstance) {
    OstrelInstanceSimulation simulation(&target);
    target.setDefaultCaller(target.nonThrowingCaller());
    EXPECT_THROW(simulation.notifySimPhase(0, OSTREL_SIM_PHASE_INIT), OstrelInternalError) << "no event handler yet";
    simulation.setEventHandler(target.getEventAddOn());
    simulation.announceToGlobalInstance();
    EXPECT_EQ(source("OSTREL_SIM_PHASE_INIT").description, getSimPhaseDescription(OSTREL_SIM_PHASE_INIT));
    ASSERT_EQ(follow("OSTREL_SIM_PHASE_INIT", target.getInstId()), "0");
    ASSERT_THAT(follow("OSTREL_SIM_PHASE_RESET", 0), testing::MatchesRegex("[0-9]+"));
    for (int phase = 0; phase < OSTREL_SIM_PHASE_NUM; ++phase)
        simulation.notifySimPhase(10 * phase, phase);
    EXPECT_THAT(received, ElementsAre("50 {}" + from(target), "140 {} from 0"));
}

TEST_F(SimulationFixture, TimeFunctionsAreReachedThroughTheGlobalInstance) {
    // As the engine does: the answer to the proxy registration is not looked at.
    target.setDefaultCaller(target.nonThrowingCaller());
    time.announceToGlobalInstance();
    EXPECT_EQ(jsonResult(*jsonCall(tool, "simulationTime_get", 0)),
              "{\"ticks\":500,\"tickHz\":1000,\"running\":false}");
    OstrelInstanceSimulationTime unattached;
    EXPECT_THROW(unattached.announceToGlobalInstance(), OstrelInternalError);
}

TEST_F(SimulationFixture, ParameterValuesAreAllOfferedAndTheFirstRefusalAnswered) {
    OstrelInstanceSimulation simulation(&target);
    std::vector<std::string> offered;
    simulation.setSetInstantiationParameterValueDelegate([&](const InstantiationParameterValue& value) {
        offered.push_back(value.name);
        return value.name == "good" ? int32_t(E_ok) : int32_t(E_type_mismatch);
    });
    EXPECT_EQ(call("simulation_setInstantiationParameterValues",
                   "{data:[{name:'bad1', value:1}, {name:'good', value:2}, {name:'bad2', value:3}]}"),
              "error E_type_mismatch: Failed to set instantiation parameter 'bad1'");
    EXPECT_THAT(offered, ElementsAre("bad1", "good", "bad2"));
    EXPECT_EQ(call("simulation_setInstantiationParameterValues", "{data:[{name:'good', value:2}]}"), "null");
}

TEST_F(SimulationFixture, SuccessfulInstantiationOffersResetAlsoAtTheGlobalInstance) {
    OstrelInstanceSimulation simulation(&target);
    EXPECT_EQ(jsonResult(*jsonCall(tool, "simulation_instantiate", 0)), "{\"success\":false,\"errors\":[]}");
    simulation.setInstantiateDelegate([](InstantiationResult& result) {
        result.errors.push_back({"warning", "W1", "slow", "cpu.clock"});
        return int32_t(E_ok);
    });
    simulation.setResetDelegate([](const ResetOptions&) { return int32_t(E_ok); });
    EXPECT_EQ(jsonResult(*jsonCall(tool, "simulation_instantiate", 0)),
              "{\"success\":true,\"errors\":[{\"code\":\"W1\",\"message\":\"slow\",\"parameterName\":\"cpu.clock\","
              "\"severity\":\"warning\"}]}");
    EXPECT_EQ(jsonCall(tool, "simulation_instantiate", 0)->getErrorCode(), E_function_not_supported_by_instance);
    EXPECT_EQ(jsonResult(*jsonCall(tool, "simulation_reset", 0)), "null");
    simulation.setEventHandler(target.getEventAddOn());
    target.setDefaultCaller(target.nonThrowingCaller());
    simulation.announceToGlobalInstance();
    EXPECT_STREQ(getSimPhaseDescription(OSTREL_SIM_PHASE_RESET_LEAVE), "Called just after OSTREL_SIM_PHASE_RESET.");
    EXPECT_STREQ(getSimPhaseName(OSTREL_SIM_PHASE_NUM), "OSTREL_SIM_PHASE_NUM");
    EXPECT_STREQ(getSimPhaseDescription(21), "Invalid simulation phase");
}

// --- Resource descriptions ---

TEST(ResourceInfoWriter, EnumsMemberIsWrittenOnlyWhenPresent) {
    OstrelU64JsonWriter writer;
    {
        OstrelU64JsonObjectWriter object = writer.openObject();
        writeEnumsMember(object, "enums", {}, false);
        writeEnumsMember(object, "values", {{OstrelValue::numberU64(1), "", ""}, {OstrelValue::string("a"), "A", "x"}},
                         true);
    }
    EXPECT_EQ(u64JsonToJsonString(writer.words().data(), writer.size(), JSON_COMPACT),
              "{\"values\":[{\"value\":1},{\"value\":\"a\",\"symbol\":\"A\",\"description\":\"x\"}]}");
}

// --- Parameter values as text ---

struct BigIntegerCase {
    const char* text;
    bool unsignedOnly;
    int32_t code;
    std::vector<uint64_t> words;
};

class BigIntegers : public testing::TestWithParam<BigIntegerCase> {};

TEST_P(BigIntegers, AreReadExactly) {
    const BigIntegerCase& c = GetParam();
    std::vector<uint64_t> words;
    EXPECT_EQ(parseBigInteger(c.text, c.unsignedOnly, words), c.code) << c.text;
    if (c.code == E_ok) {
        EXPECT_EQ(words, c.words) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BigIntegers,
    testing::Values(BigIntegerCase{"4k", true, E_ok, {4096}}, BigIntegerCase{"1M", true, E_ok, {1048576}},
                    BigIntegerCase{"0x10k", true, E_invalid_numeric_value, {}}, BigIntegerCase{"010", true, E_ok, {8}},
                    BigIntegerCase{"0", true, E_ok, {0}}, BigIntegerCase{"0b101", true, E_ok, {5}},
                    BigIntegerCase{"0x", true, E_ok, {0}}, BigIntegerCase{"", true, E_ok, {0}},
                    BigIntegerCase{"-1", false, E_ok, {~uint64_t(0)}},
                    BigIntegerCase{"-1", true, E_invalid_numeric_value, {}}, BigIntegerCase{"-0", false, E_ok, {0}},
                    BigIntegerCase{" 12 ", true, E_ok, {12}}, BigIntegerCase{"12 x", true, E_invalid_numeric_value, {}},
                    BigIntegerCase{"k", true, E_invalid_numeric_value, {}},
                    BigIntegerCase{"0xab_cd", true, E_invalid_numeric_value, {}},
                    BigIntegerCase{"0x10000000000000000", true, E_ok, {0, 1}},
                    BigIntegerCase{"-0x80000000", false, E_ok, {0xFFFFFFFF80000000u}},
                    BigIntegerCase{"-0x10000000000000000", false, E_ok, {0, ~uint64_t(0)}},
                    BigIntegerCase{"1p", true, E_ok, {uint64_t(1) << 50}},
                    BigIntegerCase{"18446744073709551616", true, E_ok, {0, 1}}),
    rowName<BigIntegerCase>);

TEST(ParameterValueText, FollowsEnumsThenTheResourceType) {
    ResourceInfo info;
    info.name = "mode";
    info.enums = {{OstrelValue::numberU64(3), "fast", ""}, {OstrelValue::string("S"), "slow", ""}};
    std::string name;
    OstrelValue value;
    EXPECT_EQ(parseNumericValueText("fast", info, name, value), E_ok);
    EXPECT_EQ(name, "mode");
    EXPECT_EQ(value, OstrelValue::u64Array({3}));
    EXPECT_EQ(parseNumericValueText("slow", info, name, value), E_ok);
    EXPECT_EQ(value, OstrelValue::string("S"));
    EXPECT_EQ(parseNumericValueText("-2", info, name, value), E_invalid_numeric_value);
    info.type = "numericSigned";
    EXPECT_EQ(parseNumericValueText("-2", info, name, value), E_ok);
    EXPECT_EQ(value, OstrelValue::u64Array({uint64_t(-2)}));
    info.type = "numericFp";
    EXPECT_EQ(parseNumericValueText("1.5", info, name, value), E_ok);
    double half = 1.5;
    uint64_t bits;
    std::memcpy(&bits, &half, sizeof bits);
    EXPECT_EQ(value, OstrelValue::u64Array({bits}));
    EXPECT_EQ(parseNumericValueText("1.5 ", info, name, value), E_invalid_numeric_value);
    info.type = "string";
    EXPECT_EQ(parseNumericValueText("-anything", info, name, value), E_ok);
    EXPECT_EQ(value, OstrelValue::string("-anything"));
}

} // namespace
