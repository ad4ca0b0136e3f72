// An Ostrel plug-in for the tests: "plugtest.factory" and "plugtest.tool", one per channel. The
// environment variable TEST_OSTREL_PLUGIN picks how they answer:
//   (unset)          the factory makes instances, the tool does not;
//   "none"           neither supports "plugin_instantiate";
//   "refuse"         the factory answers every "plugin_instantiate" with success false;
//   "badinfo"        the factory's parameter list is no list.
// Every request is logged; testOstrelPluginLog() hands the log to the test. Instantiations are
// also printed on standard output, for runs of the whole platform.
#include "ostrel/OstrelMessage.h"
#include "ostrel/OstrelRecords.h"
#include "ostrel/ResourceInfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace ostrel::r0main;

std::string gLog;
std::string gMode;
void* gContext = nullptr;
int64_t (*gHandleMessage)(void*, const uint64_t*) = nullptr;

struct Role {
    const char* name;
    bool factory;
};
Role gFactory{"plugtest.factory", true};
Role gTool{"plugtest.tool", false};

std::vector<ResourceInfo> parameters() {
    auto parameter = [](uint64_t id, const char* name, const char* type, uint64_t bits, const char* description) {
        ResourceInfo info;
        info.rscId = id;
        info.name = name;
        info.cname = makeCName(name);
        info.type = type;
        info.bitWidth = bits;
        info.description = description;
        info.isParameter = true;
        return info;
    };
    std::vector<ResourceInfo> list;
    list.push_back(parameter(0x100000005ull, "enable", "numeric", 1, "Turns it on"));
    list.back().parameterInfo.defaultData = {1};
    list.push_back(parameter(2, "count", "", 32, "How many"));
    list.back().parameterInfo.min = {1};
    list.back().parameterInfo.max = {64};
    list.back().parameterInfo.defaultData = {8};
    list.back().parameterInfo.initOnly = true;
    list.push_back(parameter(3, "label", "string", 0, "What to print"));
    list.back().parameterInfo.defaultString = "none";
    list.push_back(parameter(4, "ratio", "numericFp", 64, "Not a Dovi type"));
    list.push_back(parameter(5, "trigger", "noValue", 0, "No value at all"));
    return list;
}

void answer(OstrelU64JsonRequestReader& request) {
    const std::vector<uint64_t>& response = request.finishResponse();
    gHandleMessage(gContext, response.data());
}

int32_t handle(void* context, const uint64_t* words) {
    if ((words[0] >> 56) == message::kResponse)
        return 0;  // the registry's answers to our registrations
    const Role& role = *static_cast<const Role*>(context);
    OstrelU64JsonRequestReader request(words, messageLengthWords(words[0]));
    const std::string& method = request.getMethod();
    gLog += method + " " + role.name;
    if (method == "instance_checkFunctionSupport") {
        request.beginResult().writeBoolean(role.factory && gMode != "none");
    } else if (method == "plugin_getInstantiationParameterInfo") {
        if (gMode == "badinfo")
            request.beginResult().writeString("no list");
        else
            writeResourceInfoList(request.beginResult(), parameters());
    } else if (method == "plugin_instantiate") {
        std::string instName;
        request.params().readMember(makeU64JsonKey("instName"), instName);
        gLog += " " + instName + ":";
        request.params().findMember(makeU64JsonKey("paramValues"));
        OstrelU64JsonArrayReader values = request.params().reader().openArray();
        while (!values.atEnd()) {
            OstrelU64JsonObjectReader value = values.reader().openObject();
            std::string name;
            OstrelValue v;
            value.readMember(makeU64JsonKey("name"), name);
            value.readMember(makeU64JsonKey("value"), v);
            gLog += " " + name + "=" + v.getTypeName() + "(" + v.toString() + ")";
        }
        std::printf("%s\n", gLog.substr(gLog.rfind("plugin_instantiate")).c_str());
        std::fflush(stdout);
        OstrelU64JsonObjectWriter result = request.beginResult().openObject();
        result.writeMember(makeU64JsonKey("success"), gMode != "refuse");
        result.member(makeU64JsonKey("errors"), [](OstrelU64JsonWriter& w) {
            OstrelU64JsonArrayWriter errors = w.openArray();
            if (gMode != "refuse") return;
            OstrelU64JsonObjectWriter error = w.openObject();
            error.writeMember(makeU64JsonKey("code"), std::string("E_refused"));
            error.writeMember(makeU64JsonKey("message"), std::string("Refused by the test"));
            error.writeMember(makeU64JsonKey("severity"), std::string("error"));
            error.close();
            errors.count();
        });
    } else {
        request.setErrorResponse(-1, "not served by the test plug-in");
    }
    gLog += "\n";
    answer(request);
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* testOstrelPluginLog() { return gLog.c_str(); }

extern "C" __attribute__((visibility("default"))) void ostrelInitPlugin(const uint64_t* table) {
    const char* mode = std::getenv("TEST_OSTREL_PLUGIN");
    gMode = mode ? mode : "";
    gContext = reinterpret_cast<void*>(table[1]);
    auto registerChannel = reinterpret_cast<int64_t (*)(void*, const uint64_t*, uint64_t*)>(table[2]);
    gHandleMessage = reinterpret_cast<int64_t (*)(void*, const uint64_t*)>(table[4]);
    for (Role* role : {&gFactory, &gTool}) {
        const uint64_t description[3] = {0, reinterpret_cast<uint64_t>(&handle), reinterpret_cast<uint64_t>(role)};
        uint64_t channelId = 0;
        if (registerChannel(gContext, description, &channelId) != 0) return;
        OstrelU64JsonWriter buffer;
        {
            OstrelU64JsonRequestWriter request(buffer, "instanceRegistry_registerInstance", 0);
            request.params().writeMember(makeU64JsonKey("instName"), std::string(role->name));
            request.params().writeMember(makeU64JsonKey("channelId"), channelId);
        }
        gHandleMessage(gContext, buffer.words().data());
    }
}
