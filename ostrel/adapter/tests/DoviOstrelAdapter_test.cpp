// A component's instance as a tool sees it: resources, memory and checkpoints served through the
// component's Dovi interface, and the names and instances the manager gives the components.
#include "ostrel/adapter/DoviOstrelAdapterManager.h"
#include "framework/trace/ComponentTrace.h"
#include "ostrel/adapter/OstrelClientCalls.h"
#include "ostrel/adapter/tests/FakeComponent.h"
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelJson.h"
#include "ostrel/tests/JsonCall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace ostrel::r0main;
using namespace ostrel::r0main::testing_support;
using adapter_test::FakeComponent;
using testing::ElementsAre;

vuruvi::DoviTargetInfo_t targetInfo(uint32_t id, const char* instanceName, bool executesSoftware = false) {
    vuruvi::DoviTargetInfo_t info;
    info.id = id;
    vuruvi::setDoviText(info.instanceName, instanceName);
    vuruvi::setDoviText(info.targetName, "FakeComponent");
    vuruvi::setDoviText(info.version, "1.2");
    vuruvi::setDoviText(info.componentType, "Other");
    vuruvi::setDoviText(info.description, "a fake");
    info.executesSoftware = executesSoftware;
    return info;
}

struct AdapterFixture : testing::Test {
    std::string call(const std::string& method, const std::string& params = "{}") {
        return jsonResult(*jsonCall(tool, method, instance.getInstId(), params));
    }
    // The resource's rscId by name.
    uint64_t rsc(const std::string& name) {
        OstrelInstanceResource& resources = instance.getAddOns().getResourceAddOn();
        for (uint64_t id = 0; const ResourceInfo* info = resources.findResource(id); ++id)
            if (info->name == name)
                return id;
        ADD_FAILURE() << "no resource " << name;
        return kNoId;
    }
    const ResourceInfo& info(const std::string& name) {
        return *instance.getAddOns().getResourceAddOn().findResource(rsc(name));
    }
    std::string read(const std::string& name) { return call("resource_read", "{rscIds:[" + std::to_string(rsc(name)) + "]}"); }
    std::unique_ptr<DoviOstrelAdapter> attach() {
        const vuruvi::DoviTargetInfo_t description = targetInfo(0, "fake");
        return std::make_unique<DoviOstrelAdapter>(&instance, &component, nullptr, &description);
    }

    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", OSTREL_REGISTER_UNIQUIFY};
    OstrelInstance instance{&global, "component.fake", OSTREL_REGISTER_THROW};
    FakeComponent component;
};

TEST_F(AdapterFixture, RegistersAreDescribedByTheirDoviRecords) {
    auto adapter = attach();
    EXPECT_TRUE(instance.adapterAttached);
    struct Row {
        const char* name;
        const char* type;
        uint64_t bitWidth;
        const char* rwMode;
        size_t enums;
    };
    const Row rows[] = {
        {"PLAIN", "", 32, "", 0},     {"WIDE", "", 200, "", 0},          {"ZERO", "", 0, "", 0},
        {"TEXT", "string", 0, "", 0}, {"SIGNED", "numericSigned", 16, "r", 0}, {"MID", "", 96, "w", 0},
        {"FLAG", "", 1, "", 2},       {"LYING", "", 8, "", 0},
    };
    for (const Row& row : rows) {
        const ResourceInfo& r = info(row.name);
        EXPECT_EQ(r.type, row.type) << row.name;
        EXPECT_EQ(r.bitWidth, row.bitWidth) << row.name;
        EXPECT_EQ(r.rwMode, row.rwMode) << row.name;
        EXPECT_EQ(r.enums.size(), row.enums) << row.name;
        EXPECT_TRUE(r.isRegister) << row.name;
        EXPECT_EQ(r.description, std::string("the ") + row.name);
    }
    EXPECT_EQ(info("FLAG").enums[1].symbol, "ON");
    EXPECT_EQ(info("FLAG").enums[1].value, OstrelValue::numberU64(1));
    EXPECT_EQ(info("PLAIN").subRscId, 1u);
}

TEST_F(AdapterFixture, RegisterValuesTravelInChunksThroughDovi) {
    auto adapter = attach();
    EXPECT_EQ(call("resource_write", "{rscIds:[" + std::to_string(rsc("PLAIN")) + "], data:[0x12345678]}"), "{}");
    EXPECT_EQ(read("PLAIN"), "{\"data\":[305419896]}");
    EXPECT_EQ(call("resource_write", "{rscIds:[" + std::to_string(rsc("MID")) + "], data:[1, 2]}"), "{}");
    EXPECT_EQ(read("MID"), "{\"data\":[1,2]}");
    component.readCalls.clear();
    component.writeCalls.clear();
    EXPECT_EQ(call("resource_write", "{rscIds:[" + std::to_string(rsc("WIDE")) + "], data:[1, 2, 3, 4]}"), "{}");
    EXPECT_EQ(read("WIDE"), "{\"data\":[1,2,3,4]}");
    EXPECT_THAT(component.writeCalls, ElementsAre(2u)) << "two chunks in one call";
    EXPECT_THAT(component.readCalls, ElementsAre(2u));
    EXPECT_EQ(read("ZERO"), "{\"data\":[]}");
}

TEST_F(AdapterFixture, StringRegistersAreReadChunkByChunkUpToABound) {
    auto adapter = attach();
    const std::string id = std::to_string(rsc("TEXT"));
    component.writeCalls.clear();
    EXPECT_EQ(call("resource_write", "{rscIds:[" + id + "], strings:['0123456789abcdef']}"), "{}");
    EXPECT_THAT(component.writeCalls, ElementsAre(2u)) << "16 characters and the NUL";
    component.readCalls.clear();
    EXPECT_EQ(read("TEXT"), "{\"data\":[],\"strings\":[\"0123456789abcdef\"]}");
    EXPECT_EQ(component.readCalls.size(), 2u);
    // A text that never ends stops at 64 KiB.
    component.endlessText = true;
    component.readCalls.clear();
    EXPECT_EQ(read("TEXT"), "{\"data\":[],\"strings\":[\"\"],\"error\":[" + id + "," +
                                std::to_string(E_error_reading_resource) + "]}");
    EXPECT_EQ(component.readCalls.size(), kMaxStringRegisterBytes / 16);
}

TEST_F(AdapterFixture, ParametersAreDescribedAndReachDovi) {
    auto adapter = attach();
    struct Row {
        const char* name;
        const char* type;
        uint64_t bitWidth;
        const char* rwMode;
        std::vector<uint64_t> defaults;
    };
    const Row rows[] = {
        {"range", "numericSigned", 64, "", {2}},
        {"enable", "", 1, "", {1}},
        {"label", "string", 0, "", {}},
        {"shown", "", 64, "r", {0}},
    };
    for (const Row& row : rows) {
        const ResourceInfo& r = info(row.name);
        EXPECT_EQ(r.type, row.type) << row.name;
        EXPECT_EQ(r.bitWidth, row.bitWidth) << row.name;
        EXPECT_EQ(r.rwMode, row.rwMode) << row.name;
        EXPECT_EQ(r.parameterInfo.defaultData, row.defaults) << row.name;
        EXPECT_TRUE(r.isParameter);
    }
    EXPECT_TRUE(info("shown").parameterInfo.initOnly);
    EXPECT_EQ(info("label").parameterInfo.defaultString, "none");
    OstrelInstanceResource& resources = instance.getAddOns().getResourceAddOn();
    for (uint64_t id = 0; const ResourceInfo* r = resources.findResource(id); ++id)
        EXPECT_NE(r->name, "hidden") << "described \"null\"";

    EXPECT_EQ(call("resource_write", "{rscIds:[" + std::to_string(rsc("range")) + "], data:[4]}"), "{}");
    EXPECT_EQ(component.values[10], 4);
    EXPECT_EQ(component.lastSetType, vuruvi::DOVI_PARAM_INT);
    EXPECT_EQ(read("range"), "{\"data\":[4]}");
    EXPECT_EQ(call("resource_write", "{rscIds:[" + std::to_string(rsc("label")) + "], strings:['hello']}"), "{}");
    EXPECT_EQ(read("label"), "{\"data\":[],\"strings\":[\"hello\"]}");
    // The value field takes 1023 characters: longer text is refused, not cut.
    const std::string longText(1024, 'a');
    EXPECT_EQ(call("resource_write", "{rscIds:[" + std::to_string(rsc("label")) + "], strings:['" + longText + "']}"),
              "{\"error\":[" + std::to_string(rsc("label")) + "," + std::to_string(E_data_size_error) + "]}");
    EXPECT_EQ(component.texts[12], "hello");
}

TEST_F(AdapterFixture, ListsThatAnswerMoreThanAskedAreCutAndEnd) {
    component.overcount = 1000;
    auto adapter = attach();
    // One page of 100 is kept whatever the component claims; nothing past its records is read.
    EXPECT_NE(rsc("PLAIN"), kNoId);
    EXPECT_EQ(info("LYING").enums.size(), 0u) << "a count without symbols gives none";
}

TEST_F(AdapterFixture, MemoryIsReadAndWrittenWithoutSideEffectsAndPartlyFailingUnitsReported) {
    auto adapter = attach();
    EXPECT_EQ(call("memory_getMemorySpaces"),
              "[{\"spaceId\":0,\"name\":\"ram\",\"description\":\"test memory\",\"maxAddr\":255,\"endianness\":"
              "\"little\",\"supportedByteWidths\":15}]");
    // Bytes 0x10..0x17 of the fake, lowest address in the lowest bits.
    EXPECT_EQ(call("memory_read", "{spaceId:0, address:0x10, byteWidth:4, count:2}"), "{\"data\":[1663540288323457296]}");
    EXPECT_FALSE(component.lastSideEffects);
    EXPECT_EQ(call("memory_write", "{spaceId:0, address:0x10, byteWidth:1, count:2, data:[0xBBAA]}"), "{}");
    EXPECT_EQ(component.memory[0x10], 0xAA);
    EXPECT_EQ(component.memory[0x11], 0xBB);
    component.readableEnd = 0x1A;
    EXPECT_EQ(call("memory_read", "{spaceId:0, address:0x10, byteWidth:1, count:16}"),
              "{\"data\":[1663540288323500970,6424],\"error\":[26,57666,27,57666,28,57666,29,57666,30,57666,31,57666]}");
}

TEST_F(AdapterFixture, SidebandProbesTheStatedWidthsAndStopsAtTheTopBit) {
    std::fill(std::begin(component.multiples), std::end(component.multiples), 1u);  // every bit 0..31
    auto adapter = attach();
    EXPECT_EQ(call("memory_getSidebandInfo", "{spaceId:0, address:0x10, request:['endianness']}"), "{}");
    EXPECT_EQ(call("memory_getSidebandInfo", "{spaceId:0, address:0x10}"), "{\"supportedByteWidths\":15}")
        << "the component serves 1 to 8 bytes";
}

TEST_F(AdapterFixture, CheckpointsGoThroughTheComponentsCheckpointInterface) {
    auto adapter = attach();
    const std::string directory =
        (std::filesystem::temp_directory_path() / ("adapter_checkpoint_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(directory);
    component.checkpoint.state = 42;
    EXPECT_EQ(call("checkpoint_save", "{checkpointDir:'" + directory + "'}"), "null");
    component.checkpoint.state = 0;
    EXPECT_EQ(call("checkpoint_restore", "{checkpointDir:'" + directory + "'}"), "null");
    EXPECT_EQ(component.checkpoint.state, 42);
    EXPECT_EQ(call("checkpoint_restore", "{checkpointDir:'" + directory + "/missing'}"),
              "error E_error_restoring_checkpoint: Failed to restore checkpoint");
    std::filesystem::remove_all(directory);
}

TEST_F(AdapterFixture, PropertiesComeFromTheTargetDescription) {
    auto adapter = attach();
    const auto& properties = instance.properties();
    EXPECT_EQ(properties.at("componentName"), OstrelValue::string("FakeComponent"));
    EXPECT_EQ(properties.at("version"), OstrelValue::string("1.2"));
    EXPECT_EQ(properties.at("executesSoftware"), OstrelValue::numberU64(0));
}

// --- The manager ---

class FakeTraceManager : public Zub::v1::SystemTraceInterface {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return this; }
    uint32_t getNumberOfComponents() override { return static_cast<uint32_t>(paths.size()); }
    const char* getComponentName(uint32_t i) override { return i < paths.size() ? paths[i].c_str() : nullptr; }
    Zub::v1::ComponentTraceInterface* getComponentTrace(const char*) override { return nullptr; }
    Zub::v1::ComponentTraceInterface* getComponentTraceByIndex(uint32_t) override { return nullptr; }
    std::vector<std::string> paths;
};

struct TracedAdapterFixture : AdapterFixture {
    TracedAdapterFixture() {
        source->addField("pc", "", zt::kFieldUnsigned, 8, 0);
        source->addField("delta", "a signed step", zt::kFieldSigned, 2, 0);
        trace.adoptEventSource(source);
        component.trace = &trace;
        tool.getDecoder().registerFunction("ec_step", [this](OstrelU64JsonRequestReader& request) {
            OstrelU64JsonObjectReader& params = request.params();
            if (params.findMember(makeU64JsonKey("fields"))) {
                const uint64_t* at = params.reader().position();
                events.push_back(u64JsonToJsonString(at, getU64JsonValueSize(at), JSON_COMPACT));
            }
            request.setNullResult();
        });
    }
    std::string follow(OstrelInstance& on, uint64_t evSrcId) {
        return jsonResult(*jsonCall(tool, "eventStream_create", on.getInstId(),
                                    "{evSrcId:" + std::to_string(evSrcId) + ", ecInstId:" +
                                        std::to_string(tool.getInstId()) + ", ecFunc:'ec_step'}"));
    }
    zt::ZTComponentTrace trace;
    zt::EventSource<uint64_t, uint16_t>* source = new zt::EventSource<uint64_t, uint16_t>("STEP", "one step");
    // Goes before the trace, as the manager's instances go before the components.
    OstrelInstance traced{&global, "component.traced", OSTREL_REGISTER_THROW};
    std::vector<std::string> events;
};

TEST_F(TracedAdapterFixture, TraceSourcesAreEventSourcesWhoseStreamsSendTheRecords) {
    const vuruvi::DoviTargetInfo_t description = targetInfo(0, "traced");
    DoviOstrelAdapter adapter(&traced, &component, nullptr, &description);
    EXPECT_EQ(jsonResult(*jsonCall(tool, "event_getEventSources", traced.getInstId())),
              "[{\"name\":\"STEP\",\"fields\":[{\"name\":\"pc\",\"type\":\"uint\",\"size\":8},{\"name\":"
              "\"delta\",\"type\":\"int\",\"size\":2,\"description\":\"a signed step\"}],\"evSrcId\":0,"
              "\"description\":\"one step\"}]");
    ASSERT_EQ(follow(traced, 0), "0");
    source->fire(0x8000, 0xFFFE);
    EXPECT_THAT(events, ElementsAre("{\"pc\":32768,\"delta\":-2}"));
    // Sources the component registers later join too.
    auto* late = new zt::EventSource<uint32_t>("LATE", "");
    late->addField("n", "", zt::kFieldUnsigned, 4, 0);
    trace.adoptEventSource(late);
    ASSERT_EQ(follow(traced, 1), "1");
    late->fire(3);
    EXPECT_THAT(events, ElementsAre("{\"pc\":32768,\"delta\":-2}", "{\"n\":3}"));
}

TEST_F(TracedAdapterFixture, AnInstanceThatGoesIsNoLongerOfferedTheComponentsSources) {
    auto created = std::make_unique<OstrelInstance>(&global, "component.created", OSTREL_REGISTER_THROW);
    const vuruvi::DoviTargetInfo_t description = targetInfo(0, "created");
    auto adapter = std::make_unique<DoviOstrelAdapter>(created.get(), &component, nullptr, &description);
    ASSERT_EQ(follow(*created, 0), "0");
    // As the manager lets go of the instances it made.
    adapter->detachTrace();
    created.reset();
    adapter.reset();
    source->fire(1, 1);
    EXPECT_TRUE(events.empty()) << "the stream went with the instance";
    trace.adoptEventSource(new zt::EventSource<uint32_t>("LATE", ""));
}

TEST(RootPrefix, JoinsTraceAndDoviNamesUnderOneTop) {
    struct Row {
        std::vector<std::string> trace;
        std::vector<std::string> targets;
        const char* prefix;
    };
    const Row rows[] = {
        {{"Top", "Top.cpu0", "Top.uart0"}, {"Top", "cpu0", "uart0"}, "Top"},
        {{"Top.a", "Other.b"}, {"Top", "Top.cpu0"}, ""},
        {{"Top.a"}, {"Top.x", "Top.y"}, "Top"},
        {{}, {"Top"}, ""},
        {{"Top.a"}, {}, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(findRootPrefix(row.trace, row.targets), row.prefix);
    EXPECT_EQ(componentInstanceName("cpu0", "Top"), "component.Top.cpu0");
    EXPECT_EQ(componentInstanceName("Top", "Top"), "component.Top");
    EXPECT_EQ(componentInstanceName("Top.uart0", "Top"), "component.Top.uart0");
    EXPECT_EQ(componentInstanceName("Topper", "Top"), "component.Top.Topper");
    EXPECT_EQ(componentInstanceName("cpu0", ""), "component.cpu0");
}

struct ManagerFixture : testing::Test {
    AdapterManagerServices services() {
        AdapterManagerServices s;
        s.connection = &global;
        s.getTargetInfos = [this](uint32_t start, uint32_t desired, vuruvi::DoviTargetInfo_t* out, uint32_t* actual) {
            uint32_t n = 0;
            for (uint32_t i = start; i < targets.size() && n < desired; ++i)
                out[n++] = targets[i];
            *actual = n;
            return vuruvi::DOVI_STATUS_OK;
        };
        s.getTarget = [this](uint32_t id) -> vuruvi::Dovi* { return id < components.size() ? &components[id] : nullptr; };
        s.traceManager = &trace;
        return s;
    }
    std::vector<std::string> names() {
        std::vector<InstanceInfo> list;
        tool.nonThrowingCaller().instanceRegistry_getList("component", false, list);
        std::vector<std::string> result;
        for (const InstanceInfo& info : list)
            result.push_back(info.instName);
        std::sort(result.begin(), result.end());
        return result;
    }
    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", OSTREL_REGISTER_UNIQUIFY};
    std::vector<vuruvi::DoviTargetInfo_t> targets;
    std::vector<FakeComponent> components = std::vector<FakeComponent>(4);
    FakeTraceManager trace;
};

TEST_F(ManagerFixture, ExistingInstancesAreEnhancedOnceAndProcessorsLeftAlone) {
    trace.paths = {"Top", "Top.cpu0", "Top.uart0", "Top.timer"};
    targets = {targetInfo(0, "Top"), targetInfo(1, "cpu0", true), targetInfo(2, "uart0"), targetInfo(3, "uart0")};
    OstrelInstance own(&global, "component.Top.uart0", OSTREL_REGISTER_THROW);
    OstrelInstance cpu(&global, "component.Top.cpu0", OSTREL_REGISTER_THROW);
    {
        DoviOstrelAdapterManager manager(services());
        EXPECT_EQ(manager.enhancedCount(), 1u) << "uart0 once; the second uart0 and the processor get nothing";
        EXPECT_EQ(manager.createdCount(), 1u) << "Top; trace-only Top.timer has no trace interface";
        EXPECT_THAT(names(), ElementsAre("component.Top", "component.Top.cpu0", "component.Top.uart0"));
        EXPECT_TRUE(own.adapterAttached);
        EXPECT_FALSE(cpu.adapterAttached);
        EXPECT_EQ(own.properties().at("componentName"), OstrelValue::string("FakeComponent"));
        EXPECT_EQ(jsonResult(*jsonCall(tool, "memory_read", own.getInstId(), "{spaceId:0, address:0, byteWidth:1, count:1}")),
                  "{\"data\":[0]}");
    }
    EXPECT_THAT(names(), ElementsAre("component.Top.cpu0", "component.Top.uart0"))
        << "created instances go with the manager, enhanced ones stay";
    // The enhanced instance keeps the functions; with the adapter gone they answer errors.
    EXPECT_EQ(jsonResult(*jsonCall(tool, "memory_read", own.getInstId(), "{spaceId:0, address:0, byteWidth:1, count:1}")),
              "error E_error_memory_abort: Failed to read memory");
    EXPECT_EQ(jsonResult(*jsonCall(tool, "resource_read", own.getInstId(), "{rscIds:[0]}")),
              "{\"data\":[0],\"error\":[0," + std::to_string(E_error_reading_resource) + "]}");
}

TEST_F(ManagerFixture, WithoutACommonTraceRootNamesAreTheTargetsOwn) {
    trace.paths = {"Top.a", "Other.b"};
    targets = {targetInfo(0, "Top"), targetInfo(1, "cpu0")};
    DoviOstrelAdapterManager manager(services());
    EXPECT_THAT(names(), ElementsAre("component.Top", "component.cpu0"));
}

// --- Client calls ---

TEST_F(AdapterFixture, InstancePointersAreCheckedAndInstructionCountersSummed) {
    OstrelInstance* pointer = nullptr;
    EXPECT_EQ(getOstrelInstancePointer(tool.nonThrowingCaller(), instance.getInstId(), pointer), E_ok);
    EXPECT_EQ(pointer, &instance);
    InstanceInfo found;
    EXPECT_EQ(instanceRegistry_getInstanceInfoByName(tool.nonThrowingCaller(), "component.fake", found), E_ok);
    EXPECT_EQ(found.instId, instance.getInstId());

    OstrelInstanceAddOns& addOns = instance.getAddOns();
    addOns.setDefaultResourceReadDelegate([](const ResourceInfo& r, ResourceValue& v) {
        v.data.push_back(r.name == "first" ? 100 : 7);
        return int32_t(E_ok);
    });
    addOns.beginResourceGroup("Simulation", "", kNoId);
    addOns.addRegister("plain", 64, "");
    addOns.addRegister("first", 64, "").resource().tags["isInstructionCounter"] = OstrelValue::boolean(true);
    addOns.addRegister("second", 64, "").resource().tags["isInstructionCounter"] = OstrelValue::boolean(true);
    uint64_t counted = 99;
    EXPECT_EQ(sumInstructionCounters(tool, &counted), 100u) << "the first counter of the instance only";
    EXPECT_EQ(counted, 1u);
}

} // namespace
