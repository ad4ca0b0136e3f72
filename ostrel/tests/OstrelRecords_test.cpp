// Records read and written from their member tables.
#include "ostrel/OstrelJson.h"
#include "ostrel/OstrelRecords.h"

#include <gtest/gtest.h>

namespace {

using namespace ostrel::r0main;

template <class Record>
std::string written(const Record& record) {
    OstrelU64JsonWriter writer;
    writeRecord(writer, record);
    return u64JsonToJsonString(writer.words().data(), writer.size(), JSON_COMPACT);
}

template <class Record>
Record parsed(const std::string& json) {
    OstrelU64JsonWriter words;
    jsonToU64Json(json, words);
    OstrelU64JsonReader reader(words.words().data(), words.words().data() + words.size());
    Record record;
    readRecord(reader, record);
    return record;
}

TEST(OstrelRecords, MembersAreWrittenOnlyWhenTheyCarrySomething) {
    EXPECT_EQ(written(PingResult{}), "{}");
    PingResult ping;
    ping.payload = OstrelValue::numberU64(5);
    ping.errors = {0xE116};
    EXPECT_EQ(written(ping), "{\"payload\":5,\"errors\":[57622]}");
    EventCounterMode mode;
    mode.overflowStopSim = true;
    EXPECT_EQ(written(mode), "{\"overflowStopSim\":true}");
    EXPECT_EQ(written(InstanceInfo{3, "a", {}}), "{\"instId\":3,\"instName\":\"a\"}");
    EXPECT_EQ(written(CppInterfacePointer{1, "T", 2, 3, 4}),
              "{\"pointer\":1,\"typeidName\":\"T\",\"typeidHashCode\":2,\"sizeof\":3,\"pid\":4}");
}

TEST(OstrelRecords, ReadingNamesMissingOrMistypedMembers) {
    const auto source = parsed<EventSourceInfo>(
        "{name:'E',evSrcId:2,fields:[{name:'A',type:'uint',size:8},{name:'B',type:'string',size:0,"
        "enums:[{value:1,symbol:'one'}]}],options:{o:{type:'Boolean',optional:true}}}");
    EXPECT_EQ(source.fields.size(), 2u);
    EXPECT_EQ(source.fields[1].enums.at(0).symbol, "one");
    EXPECT_FALSE(source.counter);
    EXPECT_TRUE(source.options.at("o").optional);
    EXPECT_THROW(parsed<EventSourceInfo>("{name:'E',evSrcId:2}"), OstrelErrorUnknownMember);
    try {
        parsed<SimulationTimeObject>("{ticks:'x',tickHz:1,running:true}");
        ADD_FAILURE();
    } catch (const OstrelErrorTypeMismatch& error) {
        EXPECT_EQ(error.getData(), "{name:\"ticks\"}");
    }
    const auto function = parsed<FunctionInfo>(
        "{description:'d',args:{a:{type:'NumberU64'},b:{type:'String',optional:true,defval:'x'}},retval:{type:'Null'}}");
    EXPECT_EQ(function.args.size(), 2u);
    EXPECT_EQ(function.args.at("b").defval.asString(), "x");
    EXPECT_EQ(function.retval.type, "Null");
    // Written and read back, a record stays the same.
    EXPECT_EQ(written(parsed<FunctionInfo>(written(function))), written(function));

    std::vector<InstanceInfo> list(5);
    OstrelU64JsonWriter words;
    jsonToU64Json("[{instId:1,instName:'a'},{instId:2,instName:'b',properties:{p:1}}]", words);
    OstrelU64JsonReader reader(words.words().data(), words.words().data() + words.size());
    readRecordList(reader, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].properties.at("p").asNumberU64(), 1u);
}

TEST(OstrelRecords, ResourcesReadBackAsTheyWereWritten) {
    ResourceInfo resource;
    resource.rscId = 4;
    resource.name = "R0";
    resource.cname = "R0";
    resource.bitWidth = 32;
    resource.type = "numeric";
    resource.enums = {{OstrelValue::numberU64(1), "on", ""}};
    resource.tags = {{"t", OstrelValue::boolean(true)}};
    resource.isRegister = true;
    resource.registerInfo.hasAddressOffset = true;
    resource.registerInfo.addressOffset = 0;
    resource.registerInfo.lsbOffset = 3;
    OstrelU64JsonWriter words;
    writeResourceInfo(words, resource);
    OstrelU64JsonReader reader(words.words().data(), words.words().data() + words.size());
    ResourceInfo read;
    readRecord(reader, read);
    EXPECT_EQ(read.rscId, 4u);
    EXPECT_EQ(read.enums.at(0).symbol, "on");
    EXPECT_TRUE(read.tags.at("t").getAsBool());
    EXPECT_FALSE(read.isParameter);
    EXPECT_TRUE(read.isRegister);
    EXPECT_TRUE(read.registerInfo.hasAddressOffset);
    EXPECT_FALSE(read.registerInfo.hasCanonicalRn);
    EXPECT_EQ(read.registerInfo.lsbOffset, 3u);
    EXPECT_EQ(read.subRscId, kNoId);
    OstrelU64JsonWriter again;
    writeResourceInfo(again, read);
    EXPECT_EQ(again.words(), words.words());
    EXPECT_THROW(parsed<ResourceInfo>("{name:'x',cname:'x'}"), OstrelErrorUnknownMember) << "bitWidth is mandatory";
}

} // namespace
