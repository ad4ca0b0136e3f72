// Resources as a tool lists, reads and writes them: each resource's delegate adds its own share,
// failures become entries of the answer, and shares keep their sizes whatever a delegate did.
#include "ostrel/OstrelGlobalInstance.h"
#include "ostrel/OstrelInstanceAddOns.h"
#include "ostrel/tests/JsonCall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace ostrel::r0main;
using namespace ostrel::r0main::testing_support;
using testing::ElementsAre;

struct Resources : testing::Test {
    // A resource whose read answers `words` (and `undefined`) or `code`, and whose writes are logged.
    uint64_t add(const std::string& type, const std::string& name, uint64_t bitWidth, std::vector<uint64_t> words,
                 std::vector<uint64_t> undefined = {}, int32_t code = E_ok, const std::string& text = {}) {
        ResourceInfo& info = resources.addResource(
            type, name, "the " + name,
            [words, undefined, code, text](const ResourceInfo&, ResourceValue& value) {
                value.data = words;
                value.undefinedBits = undefined;
                value.text = text;
                return code;
            },
            [this, code](const ResourceInfo& r, const ResourceValue& value) {
                written.push_back(r.name + "=" + std::to_string(value.data.size()) + value.text);
                return code;
            });
        info.bitWidth = bitWidth;
        return info.rscId;
    }
    std::string call(const std::string& method, const std::string& params = "{}") {
        return jsonResult(*jsonCall(tool, method, target.getInstId(), params));
    }

    OstrelGlobalInstance global;
    OstrelInstance tool{&global, "client.tool", OSTREL_REGISTER_UNIQUIFY};
    OstrelInstance target{&global, "component.target", OSTREL_REGISTER_THROW};
    OstrelInstanceResource& resources = target.getAddOns().getResourceAddOn();
    std::vector<std::string> written;
};

TEST_F(Resources, AReadGivesEachResourceItsShareWithUndefinedBitsAndErrorsInPlace) {
    EXPECT_THROW(add("", "early", 32, {1}), OstrelInternalError);
    EXPECT_EQ(resources.getResource(0), nullptr);
    resources.beginResourceGroup("Regs", "registers", kNoId);
    add("", "A", 64, {0xA});
    add("", "B", 128, {0xB1, 0xB2, 0xB3}, {0x11, 0x22});  // one word too many: dropped
    add("", "F", 128, {7}, {5}, E_error_reading_resource);
    add("string", "S", 0, {});
    add("", "C", 32, {});  // too few words: zero
    add("string", "T", 0, {9}, {}, E_ok, "text");
    EXPECT_EQ(call("resource_read", "{rscIds:[0,1,2,3,4,5,0]}"),
              "{\"data\":[10,177,178,0,0,0,10],\"strings\":[\"\",\"text\"],\"undefinedBits\":[0,17,34,0,0,0,0],"
              "\"error\":[2," + std::to_string(E_error_reading_resource) + "]}");
    EXPECT_EQ(call("resource_read", "{rscIds:[]}"), "{\"data\":[]}");
    EXPECT_EQ(call("resource_read", "{rscIds:[0,6]}"), "error E_unknown_resource_id: Unknown resource id.");
}

TEST_F(Resources, AShortWriteStopsAfterTheResourcesBeforeIt) {
    resources.beginResourceGroup("Regs", "", kNoId);
    add("", "A", 64, {});
    add("", "B", 128, {});
    add("noValue", "N", 0, {});
    add("string", "S", 0, {});
    EXPECT_EQ(call("resource_write", "{rscIds:[2,0,1],data:[1,2]}"),
              "error E_data_size_error: Not enough data for specified resources.");
    EXPECT_THAT(written, ElementsAre("N=0", "A=1"));
    written.clear();
    EXPECT_EQ(call("resource_write", "{rscIds:[2,1,3],data:[1,2,3],strings:['x','y']}"), "{}");
    EXPECT_THAT(written, ElementsAre("N=0", "B=2", "S=0x"));
    EXPECT_EQ(call("resource_write", "{rscIds:[3],data:[]}"),
              "error E_data_size_error: Not enough strings for specified resources.");
}

TEST_F(Resources, FailingAndMissingDelegatesAreEntriesOfTheAnswer) {
    resources.beginResourceGroup("Regs", "", kNoId);
    add("", "A", 64, {}, {}, E_error_writing_resource);
    resources.addResource("", "bare", "", {}, {}).bitWidth = 8;
    const std::string code = std::to_string(E_not_implemented);
    EXPECT_EQ(call("resource_write", "{rscIds:[0,1],data:[1,2]}"),
              "{\"error\":[0," + std::to_string(E_error_writing_resource) + ",1," + code + "]}");
    EXPECT_EQ(call("resource_read", "{rscIds:[1]}"), "{\"data\":[0],\"error\":[1," + code + "]}");
}

TEST_F(Resources, AResourceTooWideToHoldIsAnErrorEntry) {
    resources.beginResourceGroup("Regs", "", kNoId);
    add("", "huge", ~uint64_t(0), {1});
    add("", "A", 64, {4});
    const std::string code = std::to_string(E_data_size_error);
    EXPECT_EQ(call("resource_read", "{rscIds:[0,1]}"), "{\"data\":[4],\"error\":[0," + code + "]}");
    EXPECT_EQ(call("resource_write", "{rscIds:[0,1],data:[5]}"), "{\"error\":[0," + code + "]}");
    EXPECT_THAT(written, ElementsAre("A=1"));
}

TEST_F(Resources, GroupsListAndFindTheirResources) {
    resources.beginResourceGroup("Core regs", "first", 10);
    add("", "R", 32, {});
    add("", "R", 32, {});
    resources.beginResourceGroup("2nd.group", "", kNoId, "");
    add("", "P", 32, {});
    resources.beginResourceGroup("Core regs", "ignored", 5);
    add("", "Q", 32, {});
    EXPECT_EQ(resources.getResource(3)->subRscId, 5u) << "the counter starts again";
    EXPECT_EQ(resources.getResource(1)->subRscId, 11u);
    EXPECT_EQ(call("resource_getListOfResourceGroups"),
              "[{\"name\":\"Core regs\",\"cname\":\"Core_regs\",\"description\":\"first\",\"resourceList\":[0,1,3]},"
              "{\"name\":\"2nd.group\",\"cname\":\"_2nd_group\",\"resourceList\":[2]}]");
    EXPECT_EQ(call("resource_getList", "{rscId:4,group:'Core regs'}"), "error E_unknown_resource_id: Unknown resource id.");
    EXPECT_EQ(call("resource_getList", "{rscId:2,group:'Core regs'}"), "[]");
    EXPECT_EQ(call("resource_getList", "{group:'none'}"), "error E_unknown_resource_group: Unknown resource group.");
    EXPECT_THAT(call("resource_getList", "{rscId:2}"), testing::StartsWith("[{\"rscId\":2,\"name\":\"P\""));
    EXPECT_THAT(call("resource_getResourceInfo", "{name:'R',group:'Core regs'}"),
                testing::StartsWith("{\"rscId\":1,"));
    EXPECT_EQ(call("resource_getResourceInfo", "{name:'P',group:'Core regs'}"),
              "error E_unknown_resource_name: Unknown resource name.");
    EXPECT_EQ(call("resource_getResourceInfo", "{name:'P',group:'x'}"),
              "error E_unknown_resource_group: Unknown resource group.");
}

} // namespace
