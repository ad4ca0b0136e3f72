#include "debug/logger/DoviSubLoggers.h"
#include "debug/logger/tests/LogDirectory.h"

#include <gmock/gmock.h>

#include <cstring>
#include <sstream>
#include <tuple>

using namespace Dovi2Logger;

namespace {

// What an argument looks like to the target: numbers and pointers by value.
template <typename T> std::string describe(const T& value) {
    std::ostringstream out;
    if constexpr (std::is_same_v<T, vuruvi::DoviAddrComplete_t>)
        out << value.overlay << ":" << value.location.spaceId << ":" << value.location.addr;
    else if constexpr (std::is_pointer_v<T>)
        out << static_cast<const void*>(value);
    else
        out << static_cast<uint64_t>(value);
    return out.str();
}
template <typename... A> std::string describeAll(const A&... args) {
    std::string text;
    ((text += describe(args) + ","), ...);
    return text;
}

template <typename R> R distinctResult() {
    if constexpr (std::is_same_v<R, vuruvi::DoviAddrComplete_t>)
        return vuruvi::DoviAddrComplete_t{7, {3, 0x1234}};
    else if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return static_cast<R>(99);
}

// Records every call with its arguments and answers a distinctive result.
class RecordingTarget : public vuruvi::Dovi {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
#define RECORD(R, name, params, args, unsupported)                            \
    R name params override {                                                  \
        last = #name "(" + describeAll args + ")";                           \
        return answer<R>(#name);                                              \
    }
    VURUVI_DOVI_OPERATIONS(RECORD)
#undef RECORD
    std::string last;
    // Run during the call; their status is the call's result.
    std::map<std::string, std::function<vuruvi::DoviReturn_t()>> hooks;
    vuruvi::DoviDisassembler* disassembler = nullptr;

private:
    template <typename R> R answer(const char* name) {
        if constexpr (std::is_same_v<R, vuruvi::DoviReturn_t>) {
            const auto hook = hooks.find(name);
            if (hook != hooks.end())
                return hook->second();
        }
        if constexpr (std::is_same_v<R, vuruvi::DoviDisassembler*>)
            return disassembler;
        return distinctResult<R>();
    }
};

// A filled argument: numbers count up, pointers designate zeroed storage of their own.
struct ArgumentFactory {
    alignas(64) char storage[8][32768] = {};
    int next = 0;
    template <typename T> T make() {
        const int index = next++;
        if constexpr (std::is_same_v<T, bool>)
            return true;
        else if constexpr (std::is_same_v<T, vuruvi::DoviAddrComplete_t>)
            return vuruvi::DoviAddrComplete_t{1, {2, 0x3000u + index}};
        else if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(storage[index]);
        else
            return static_cast<T>(5 + index);
    }
};

template <typename R, typename... A>
void callBoth(vuruvi::Dovi& proxy, RecordingTarget& target, R (vuruvi::Dovi::*operation)(A...), const char* name) {
    ArgumentFactory factory;
    std::tuple<A...> args{factory.make<A>()...};
    const R result = std::apply([&](A... a) { return (proxy.*operation)(a...); }, args);
    const std::string expected = std::string(name) + "(" + std::apply([](const A&... a) { return describeAll(a...); }, args) + ")";
    // The callback registrations pass the callback's logger instead (tested on their own).
    if (std::strstr(name, "Callback") == nullptr)
        EXPECT_EQ(target.last, expected);
    else
        EXPECT_EQ(target.last.substr(target.last.find(',')), expected.substr(expected.find(',')));
    EXPECT_EQ(describe(result), describe(distinctResult<R>())) << name;
}

std::vector<std::string> leafTexts(const pugi::xml_node list) {
    std::vector<std::string> texts;
    for (const pugi::xml_node entry : list.children())
        texts.push_back(entry.text().get());
    return texts;
}

class Proxy : public LogDirectory {
protected:
    std::string log() { return readFile(logFile("Dovilog-t")); }
    pugi::xml_node root() {
        text_ = log();
        EXPECT_TRUE(document_.load_string(text_.c_str())) << text_;
        return document_.document_element();
    }
    void writeParameters(const std::string& text) { std::ofstream("params.txt") << text; }

    RecordingTarget target_;
    pugi::xml_document document_;
    std::string text_;
};

} // namespace

TEST_F(Proxy, EveryOperationForwardsUnchangedAndLogsItsElement) {
    auto proxy = std::make_unique<DoviLogger>(&target_, "Dovilog-t", "");
    std::vector<std::string> elements;
#define CALL_BOTH(R, name, params, args, unsupported)                                                       \
    callBoth<R>(*proxy, target_, static_cast<R(vuruvi::Dovi::*) params>(&vuruvi::Dovi::name), #name);      \
    elements.push_back(DoviLogger::makeRow(#name, #params, #args).element);                                \
    EXPECT_TRUE(parses(logFile("Dovilog-t")));
    VURUVI_DOVI_OPERATIONS(CALL_BOTH)
#undef CALL_BOTH
    EXPECT_EQ(elements.size(), 51u);
    vuruvi::if_rev_t revision = 7;
    EXPECT_EQ(proxy->ObtainInterface("vuruvi.Dovi2", 0, &revision), static_cast<vuruvi::Dovi*>(proxy.get()));
    EXPECT_EQ(revision, 0u);
    EXPECT_EQ(proxy->ObtainInterface("vuruvi.Other", 0, nullptr), nullptr);
    elements.push_back("Dovi.CAInterface.ObtainInterface");
    elements.push_back("Dovi.CAInterface.ObtainInterface");
    proxy.reset();
    std::vector<std::string> logged;
    uint32_t number = 0;
    for (const pugi::xml_node call : root().children()) {
        logged.push_back(call.name());
        EXPECT_EQ(call.attribute("call_num").as_uint(), ++number);
        EXPECT_TRUE(call.child("return_time")) << call.name();
    }
    // DoviGetDisassembler logs too, its answer being null.
    EXPECT_EQ(logged, elements);
    EXPECT_NE(text_.find("<DoviGetTargetInfo call_num"), std::string::npos);
    EXPECT_NE(text_.find("<Dovi.VirtualToPhysical call_num"), std::string::npos);
    EXPECT_NE(text_.find("<DoviCommitedPCs call_num"), std::string::npos);
}

TEST_F(Proxy, EveryOperationWritesItsItemsUnderTheLogsOwnLabels) {
    // In slot order; counts read back as 0, so counted lists end in "[actualNumber]".
    const std::vector<std::string> expected[] = {
        {"features[out]", "return"},
        {"maxMessageLength[in]", "actualMessageLength[out]", "errorMessage[out]", "return"},
        {"callback[in]", "enable[in]", "return"},
        {"callback[in]", "return"},
        {"commandLength[in]", "command[in]", "maxResponseLength[in]", "response[out]", "return"},
        {"targetInfo[out]", "return"},
        {"startIndex", "desiredNumOfParams", "actualNumOfParams", "params[actualNumber]", "return"},
        {"parameterName[in]", "param[out]", "return"},
        {"parameterCount[in]", "actualNumOfParamsRead[out]", "paramValuesOut[out][actualNumber]", "return"},
        {"parameterCount[in]", "parameters", "error", "return"},
        {"startModeIndex[in]", "desiredNumOfModes[in]", "actualNumOfModes[out]", "execModes[out][actualNumber]", "return"},
        {"startResetLevelIndex[in]", "desiredNumOfResetLevels[in]", "actualNumOfResetLevels[out]",
         "resetLevels[out][actualNumber]", "return"},
        {"execMode[in]", "return"},
        {"execMode[out]", "return"},
        {"instructionCount[in]", "stepCycle[in]", "stepOver[in]", "return"},
        {"resetLevel0[in]", "return"},
        {"return"},
        {"return"},
        {"startExceptionIndex[in]", "desiredNumOfExceptions[in]", "actualNumOfExceptions[out]",
         "exceptions[out][actualNumber]", "return"},
        {"exception[in]", "action[in]", "return"},
        {"startPipeStageIndex[in]", "desiredNumOfPipeStages[in]", "actualNumOfPipeStages[out]",
         "pipeStages[out][actualNumber]", "return"},
        {"startPipeStageFieldIndex[in]", "desiredNumOfPipeStageFields[in]", "actualNumOfPipeStageFields[out]",
         "pipeStageFields[out][actualNumber]", "return"},
        {"filename[in]", "loadData[in]", "verbose[in]", "parameters[in]", "return"},
        {"filename[in]", "return"},
        {"startIndex[in]", "desiredNumberOfApplications[in]", "actualNumberOfApplicatiosReturneWriteut[out]",
         "filenamesOut[out]", "filenameLength[in]", "parametersOut[out]", "parametersLength[in]", "return"},
        {"instructionCount[out]", "return"},
        {"cycleCount[out]", "systemCycles[in]", "return"},
        {"groupIndex[in]", "desiredNumOfRegGroups[in]", "actualNumOfRegGroups[out]", "reg[out][actualNumber]", "return"},
        {"groupID[in]", "startRegisterIndex[in]", "desiredNumOfRegisters[in]", "actualNumOfRegisters[out]",
         "reg[out][actualNumber]", "return"},
        {"reg[in]", "componentIndex[in]", "desiredNumOfComponents[in]", "actualNumOfcomponents[out]",
         "components[out][actualNumber]", "return"},
        {"regCount[in]", "reg[in/out][actualNumber]", "numOfRegsWritten[out]", "doSideEffects[in]", "return"},
        {"regCount[in]", "reg[in/out][actualNumber]", "numRegsRead[out]", "doSideEffects[in]", "return"},
        {"is_virtual[out]", "return"},
        {"return"},
        {"startIndex[in]", "desiredCount[in]", "actualCount[out]", "pcs[out][actualNumber]", "return"},
        {"startMemSpaceIndex[in]", "desiredNumOfMemSpaces[in]", "actualNumOfMemSpaces[out]",
         "memSpaces[out][actualNumber]", "return"},
        {"memorySpace[in]", "memBlockIndex[in]", "desiredNumOfMemBlocks[in]", "actualNumOfMemBlocks[out]",
         "memBlocks[out][actualNumber]", "return"},
        {"startAddress[in]", "unitsToWrite[in]", "unitSizeInBytes[in]", "data[in]", "actualNumOfUnitsWritten[out]",
         "doSideEffects[in]", "return"},
        {"startAddress[in]", "unitsToRead[in]", "unitSizeInBytes[in]", "data[out][actualNumber]",
         "actualNumOfUnitsRead[out]", "doSideEffects[in]", "return"},
        {"activeOverlayIndex[in]", "desiredNumOfActiveOverlays[in]", "actualNumOfActiveOverlays[out]",
         "overlays[out][actualNumber]", "return"},
        {"startIndex[in]", "desiredNumOfBpts[in]", "actualNumOfBpts[out]", "breakpoints[out][actualNumber]", "return"},
        {"breakpointId[in]", "requestOut[out]", "return"},
        {"request[in]", "breakpoint[out]", "return"},
        {"breakpointId[in]", "return"},
        {"breakpointId[in]", "configuration[in]", "return"},
        {"memSpaceID[in]", "cacheInfo[out]", "return"},
        // The space of the address has no cache information: the bytes say so.
        {"addr[in]", "linesToRead[in]", "data[out]", "tags[out]", "is_dirty[out]", "is_valid[out]", "numLinesRead[out]",
         "doSideEffects[in]", "return"},
        {"addr[in]", "linesToWrite[in]", "data[in]", "tags[in]", "is_dirty[in]", "is_valid[in]", "numLinesWritten[out]",
         "doSideEffects[in]", "return"},
        {"return"},
        {"vaddr[in]", "return"},
        {"paddr[in]", "return"},
        {"ifName[in]", "minRev[in]", "actualRev[out]"},
    };
    {
        DoviLogger proxy(&target_, "Dovilog-t", "");
#define CALL_BOTH(R, name, params, args, unsupported) \
    callBoth<R>(proxy, target_, static_cast<R(vuruvi::Dovi::*) params>(&vuruvi::Dovi::name), #name);
        VURUVI_DOVI_OPERATIONS(CALL_BOTH)
#undef CALL_BOTH
        proxy.ObtainInterface("vuruvi.Other", 0, nullptr);
    }
    size_t at = 0;
    for (const pugi::xml_node call : root().children()) {
        ASSERT_LT(at, std::size(expected));
        std::vector<std::string> items;
        for (const pugi::xml_node item : call.children())
            if (std::string(item.name()) != "return_time")
                items.push_back(item.name());
        std::vector<std::string> labels;
        for (const std::string& label : expected[at])
            labels.push_back(cleanName(label));
        EXPECT_EQ(items, labels) << call.name();
        ++at;
    }
    EXPECT_EQ(at, std::size(expected));
}

TEST_F(Proxy, ItemsFollowTheExamples) {
    DoviLogger proxy(&target_, "Dovilog-t", "");
    vuruvi::DoviBptDescription_t breakpoints[4];
    uint32_t reported = 6;
    target_.hooks["DoviBptGetList"] = [] { return vuruvi::DOVI_STATUS_OK; };
    proxy.DoviBptGetList(0, 4, &reported, breakpoints);
    reported = 2;
    proxy.DoviBptGetList(0, 4, &reported, breakpoints);
    proxy.DoviBptGetList(0, 4, nullptr, breakpoints);
    uint64_t pcs[4] = {1, 2, 3, 0x100000000ull};
    reported = 6;
    proxy.DoviGetCommitedPCs(0, 4, &reported, pcs);
    uint8_t data[8] = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5};
    reported = 2;
    proxy.DoviMemRead({0, {1, 0x10}}, 2, 4, data, &reported, true);
    proxy.DoviMemWrite({0, {1, 0x10}}, 3, 4, data, nullptr, false);
    const char response[4] = {'a', 'b', 'c', 'd'};  // no NUL within the length
    proxy.DoviXfaceBypass(2, "help", 4, const_cast<char*>(response));
    proxy.DoviExecSingleStep(3, true, false);
    vuruvi::DoviCacheInfo_t* noInfo = nullptr;
    proxy.DoviGetCacheInfo(1, noInfo);
    const char enable[16] = {1, 0, '<'};
    proxy.DoviXfaceAddCallback(nullptr, enable);
    EXPECT_EQ(target_.last.substr(0, target_.last.find(',')), "DoviXfaceAddCallback(0");
    proxy.DoviXfaceRemoveCallback(reinterpret_cast<vuruvi::DoviCallbackObj*>(&reported));
    EXPECT_EQ(target_.last, "DoviXfaceRemoveCallback(0,)") << "a callback never added is not passed on";
    // One logger per callback object, however often it is added.
    auto* object = reinterpret_cast<vuruvi::DoviCallbackObj*>(&pcs);
    proxy.DoviXfaceAddCallback(object, enable);
    const std::string first = target_.last;
    proxy.DoviXfaceAddCallback(object, enable);
    EXPECT_EQ(target_.last, first);
    EXPECT_EQ(first.find(describe(static_cast<void*>(object))), std::string::npos);
    // Only revision 0 of the Dovi interface is the proxy; otherwise the target answers.
    vuruvi::if_rev_t revision = 9;
    EXPECT_EQ(proxy.ObtainInterface("vuruvi.Dovi2", 1, &revision), nullptr);

    const pugi::xml_node log = root();
    auto entries = [](const pugi::xml_node node) { return std::distance(node.children().begin(), node.children().end()); };
    const pugi::xml_node many = log.child("DoviBptGetList");
    EXPECT_EQ(entries(many.child("breakpoints_out__desiredNumber_")), 4);
    const pugi::xml_node few = many.next_sibling("DoviBptGetList");
    EXPECT_EQ(entries(few.child("breakpoints_out__actualNumber_")), 2);
    const pugi::xml_node none = few.next_sibling("DoviBptGetList");
    EXPECT_EQ(entries(none.child("breakpoints_out_")), 0);
    EXPECT_STREQ(none.child_value("actualNumOfBpts_out_"), "NULL");
    const pugi::xml_node pcList = log.child("DoviCommitedPCs").child("pcs_out__desiredNumber_");
    EXPECT_EQ(entries(pcList), 4);
    EXPECT_STREQ(pcList.last_child().text().get(), "4294967296");
    const pugi::xml_node read = log.child("DoviMemRead");
    EXPECT_EQ(leafTexts(read.child("data_out__actualNumber_")), (std::vector<std::string>{"0xa1", "0xb2"}));
    EXPECT_STREQ(read.child_value("doSideEffects_in_"), "1");
    EXPECT_EQ(leafTexts(log.child("DoviMemWrite").child("data_in_")), (std::vector<std::string>{"0xa1", "0xb2", "0xc3"}));
    EXPECT_STREQ(log.child("DoviMemWrite").child_value("actualNumOfUnitsWritten_out_"), "NULL");
    const pugi::xml_node bypass = log.child("DoviXfaceBypass");
    EXPECT_STREQ(bypass.child_value("command_in_"), "he");
    EXPECT_STREQ(bypass.child_value("response_out_"), "abcd");
    const pugi::xml_node step = log.child("DoviExecSingleStep");
    EXPECT_STREQ(step.child_value("stepCycle_in_"), "1");
    EXPECT_STREQ(step.child_value("stepOver_in_"), "0");
    EXPECT_STREQ(log.child("DoviGetCacheInfo").child_value("cacheInfo_out_"), "NULL");
    const pugi::xml_node add = log.child("DoviXfaceAddCallback");
    EXPECT_STREQ(add.child_value("callback_in_"), "NULL");
    const std::vector<std::string> switches = leafTexts(add.child("enable_in_"));
    ASSERT_EQ(switches.size(), 16u);
    EXPECT_EQ(switches[0], "\\x01");
    EXPECT_EQ(switches[2], "<");
}

TEST_F(Proxy, NameMapsFromSpacesAndRegisterMaps) {
    DoviLogger proxy(&target_, "Dovilog-t", "");
    const vuruvi::DoviAddrComplete_t address{0, {3, 0x40}};
    uint8_t data[4] = {};
    uint32_t units = 0;
    proxy.DoviMemRead(address, 1, 1, data, &units, false);
    vuruvi::DoviMemSpaceInfo_t spaces[2];
    uint32_t actual = 1;
    target_.hooks["DoviMemGetSpaces"] = [&] {
        spaces[0].memSpaceId = 3;
        std::strcpy(spaces[0].memSpaceName, "Data");
        spaces[1].memSpaceId = 4;  // past the reported count: not learnt
        std::strcpy(spaces[1].memSpaceName, "Code");
        return vuruvi::DOVI_STATUS_GeneralError;  // learnt whatever the result
    };
    proxy.DoviMemGetSpaces(0, 2, nullptr, spaces);  // no count: nothing learnt
    proxy.DoviMemRead(address, 1, 1, data, &units, false);
    proxy.DoviMemGetSpaces(0, 2, &actual, spaces);
    proxy.DoviMemRead(address, 1, 1, data, &units, false);
    proxy.DoviMemRead({0, {4, 0}}, 1, 1, data, &units, false);
    vuruvi::DoviRegInfo_t registers[1];
    target_.hooks["DoviRegGetMap"] = [&] {
        registers[0].regNumber = 15;
        std::strcpy(registers[0].name, "PC");
        return vuruvi::DOVI_STATUS_OK;
    };
    proxy.DoviRegGetMap(0, 0, 1, &actual, registers);
    vuruvi::DoviReg_t values[2];
    values[0].regNumber = 15;
    values[1].regNumber = 16;
    uint32_t read = 2;
    target_.hooks["DoviRegRead"] = [] { return vuruvi::DOVI_STATUS_OK; };
    proxy.DoviRegRead(2, values, &read, false);

    std::vector<std::string> spaceNames;
    for (const pugi::xml_node call : root().children("DoviMemRead"))
        spaceNames.push_back(call.child("startAddress_in_").child("location").child_value("spaceName"));
    EXPECT_EQ(spaceNames, (std::vector<std::string>{"unknown memSpaceInfo", "unknown memSpaceInfo", "Data",
                                                    "unknown memSpaceInfo"}));
    std::vector<std::string> registerElements;
    for (const pugi::xml_node reg : root().child("DoviRegRead").child("reg_in_out__actualNumber_").children())
        registerElements.push_back(reg.name());
    EXPECT_EQ(registerElements, (std::vector<std::string>{"PC", "reg"}));
    EXPECT_TRUE(root().child("DoviRegGetMap").child("reg_out__actualNumber_").child("PC"));
}

TEST_F(Proxy, ItemsCountedListsAndNullPointers) {
    DoviLogger proxy(&target_, "Dovilog-t", "");
    uint32_t actual = 0;
    vuruvi::DoviExecMode_t modes[2];
    target_.hooks["DoviExecGetModes"] = [&] {
        actual = 5;  // more than asked for: only the two asked for are read
        modes[0].number = 1;
        std::strcpy(modes[1].name, "halt");
        modes[1].number = 9;
        return vuruvi::DOVI_STATUS_OK;
    };
    EXPECT_EQ(proxy.DoviExecGetModes(0, 2, &actual, modes), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(proxy.DoviExecGetModes(0, 2, nullptr, nullptr), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(proxy.DoviExecStop(), 99u);
    char fileNames[4] = {'a', 'b', 'c', 'd'};  // no terminating zero: must not be read
    uint32_t returned = 1;
    proxy.DoviExecGetLoadedApplications(0, 1, &returned, fileNames, 3, nullptr, 0);
    uint32_t mode = vuruvi::DOVI_EXECMODE_Bpt;
    proxy.DoviExecGetMode(&mode);
    proxy.DoviExecGetMode(nullptr);
    proxy.DoviBptConfigure(3, vuruvi::DOVI_BPT_Enable);
    // Cache calls: the bytes never, "unknown ChacheInfo" until the space's information was fetched.
    uint8_t data[64] = {}, tags[4] = {};
    bool dirty[2] = {true, false}, valid[2] = {true, true};
    uint32_t linesRead = 2;
    const vuruvi::DoviAddrComplete_t line{0, {4, 0x40}};
    proxy.DoviCacheRead(line, 2, data, tags, dirty, valid, &linesRead, false);
    proxy.DoviCacheRead(line, 2, data, tags, dirty, valid, nullptr, false);
    vuruvi::DoviCacheInfo_t info;
    proxy.DoviGetCacheInfo(4, &info);
    proxy.DoviCacheRead(line, 2, data, tags, dirty, valid, &linesRead, false);
    // One count, not an array of `count` entries.
    auto written = std::make_unique<uint32_t>(2);
    vuruvi::DoviReg_t registers[4];
    proxy.DoviRegWrite(4, registers, written.get(), true);
    const pugi::xml_node log = root();
    const pugi::xml_node first = log.child("DoviExecGetModes");
    EXPECT_STREQ(first.child_value("startModeIndex_in_"), "0");
    EXPECT_STREQ(first.child_value("actualNumOfModes_out_"), "5");
    const pugi::xml_node list = first.child("execModes_out__desiredNumber_");
    ASSERT_TRUE(list) << text_;
    EXPECT_EQ(std::distance(list.children().begin(), list.children().end()), 2);
    EXPECT_STREQ(list.last_child().child_value("number"), "Unknown execution mode: 9");
    EXPECT_STREQ(list.last_child().child_value("name"), "halt");
    EXPECT_STREQ(first.child_value("return"), "DOVI_STATUS_OK");
    const pugi::xml_node second = first.next_sibling("DoviExecGetModes");
    EXPECT_STREQ(second.child_value("actualNumOfModes_out_"), "NULL");
    EXPECT_STREQ(second.child("execModes_out_").child_value("execMode"), "NULL");
    EXPECT_STREQ(log.child("DoviExecStop").child_value("return"), "Invalid return type: 0x63");
    EXPECT_EQ(text_.find("abcd"), std::string::npos);
    EXPECT_STREQ(log.child("DoviExecGetLoadedApplications").child_value("filenamesOut_out_"), "abc");
    EXPECT_STREQ(log.child("DoviExecGetLoadedApplications").child_value("parametersOut_out_"), "NULL");
    EXPECT_STREQ(log.child("DoviRegWrite").child_value("numOfRegsWritten_out_"), "2");
    std::vector<std::string> cacheItems[3];
    int read = 0;
    for (pugi::xml_node call = log.child("DoviCacheRead"); call && read < 3; call = call.next_sibling("DoviCacheRead"), ++read)
        for (const pugi::xml_node item : call.children())
            if (std::string(item.name()) != "return_time")
                cacheItems[read].push_back(std::string(item.name()) + "=" + item.text().get());
    ASSERT_EQ(read, 3);
    EXPECT_THAT(cacheItems[0], testing::Contains("data_out_=unknown ChacheInfo"));
    EXPECT_THAT(cacheItems[0], testing::Contains("tags_out_=unknown ChacheInfo"));
    EXPECT_THAT(cacheItems[0], testing::Contains("numLinesRead_out_=2"));
    EXPECT_EQ(cacheItems[1].size(), 5u);  // addr, linesToRead, numLinesRead NULL, doSideEffects, return
    EXPECT_THAT(cacheItems[1], testing::Contains("numLinesRead_out_=NULL"));
    EXPECT_THAT(cacheItems[2], testing::Not(testing::Contains("data_out_=unknown ChacheInfo")));
    EXPECT_STREQ(log.child("DoviCacheRead").child("addr_in_").child_value("addr"), "0x0000000000000040");
    EXPECT_STREQ(log.child("DoviExecGetMode").child_value("execMode_out_"), "DOVI_EXECMODE_Bpt");
    EXPECT_STREQ(log.child("DoviExecGetMode").next_sibling().child_value("execMode_out_"), "NULL");
    EXPECT_STREQ(log.child("DoviBptConfigure").child_value("breakpointId_in_"), "3");
    EXPECT_STREQ(log.child("DoviBptConfigure").child_value("configuration_in_"), "DOVI_BPT_Enable");
}

TEST_F(Proxy, ParameterRecordsShowKeyParametersMasked) {
    DoviLogger proxy(&target_, "Dovilog-t", "");
    const char* const secret = "00112233aabbccdd";
    vuruvi::DoviParameterInfo_t infos[2] = {
        {0x100001B4, "private_key", vuruvi::DOVI_PARAM_STRING, "Private key", 0, 0, 0, 0, secret},
        {0x100001B5, "public_key", vuruvi::DOVI_PARAM_STRING, "Public key", 0, 0, 0, 0, "4455"}};
    uint32_t actual = 0;
    target_.hooks["DoviGetParameters"] = [&] {
        actual = 2;
        return vuruvi::DOVI_STATUS_OK;
    };
    proxy.DoviGetParameters(0, 2, &actual, infos);
    proxy.DoviGetParameterInfo("private_key", &infos[0]);
    vuruvi::DoviParameterValue_t values[2] = {{0x100001B4, vuruvi::DOVI_PARAM_STRING, 0, secret},
                                              {0x10000001, vuruvi::DOVI_PARAM_INT, 3, ""}};
    uint32_t read = 0;
    target_.hooks["DoviGetParameterValues"] = [&] {
        read = 2;
        return vuruvi::DOVI_STATUS_OK;
    };
    proxy.DoviGetParameterValues(2, &read, values);
    vuruvi::DoviFactoryErrorMessage_t error;
    proxy.DoviSetParameters(2, values, &error);

    const pugi::xml_node log = root();
    EXPECT_EQ(text_.find(secret), std::string::npos) << text_;
    auto value = [&](const char* path) { return std::string(log.select_node(path).node().text().get()); };
    EXPECT_EQ(value("DoviGetParameters//private_key/defaultString"), "********");
    EXPECT_EQ(value("DoviGetParameters//public_key/defaultString"), "4455") << "only the key material is masked";
    EXPECT_EQ(value("DoviGetParameters//private_key/name"), "private_key");
    EXPECT_EQ(value("DoviGetParameterInfo//defaultString"), "********");
    EXPECT_EQ(value("DoviGetParameterInfo/param_out_/name"), "private_key") << "one record goes by its item's label";
    EXPECT_EQ(value("DoviGetParameterValues//parameterValue[1]/stringValue"), "********");
    EXPECT_EQ(value("DoviGetParameterValues//parameterValue[2]/intValue"), "3");
    EXPECT_EQ(value("DoviGetParameterValues//parameterValue[2]/dataType"), "DOVI_PARAM_INT");
    EXPECT_EQ(value("DoviSetParameters//parameterValue[1]/stringValue"), "********");
    EXPECT_EQ(value("DoviSetParameters//parameterValue[2]/intValue"), "3") << "every value set is logged";
}

TEST_F(Proxy, NullTargetIsRefusedWithoutALog) {
    try {
        DoviLogger proxy(nullptr, "Dovilog-t", "");
        FAIL();
    } catch (const DoviLoggerException& e) {
        EXPECT_STREQ(e.what(), "Uninitialised Dovi object");
    }
    EXPECT_FALSE(std::filesystem::exists(logFile("Dovilog-t")));
}

TEST_F(Proxy, ParameterFileLines) {
    const struct {
        const char* text;
        uint32_t from, to;
        const char* message;
    } cases[] = {
        {"fromCallNo=3 toCallNo=9\n", 3, 0, ""},
        {"toCallNo=abc\n", 0, 0, ""},
        {" fromCallNo=4\n", 4, 0, ""},
        {"#fromCallNo=4\n", 0, 0, ""},
        {"fromCallNo=-1\r\n", 0xffffffffu, 0, ""},
        {"DoviBptSet\n DoviBptSet\n", 0, 0, ""},
        {"DoviBptSet \n", 0, 0, "DoviBptSet  does not represent a valid method identifier, unable to process the line.\n"},
        {"doviexecstop\nDoviExecGetExceptions\n", 0, 0,
         "doviexecstop does not represent a valid method identifier, unable to process the line.\n"
         "DoviExecGetExceptions does not represent a valid method identifier, unable to process the line.\n"},
    };
    for (const auto& c : cases) {
        writeParameters(c.text);
        ::testing::internal::CaptureStdout();
        DoviLogger proxy(&target_, "Dovilog-t", "params.txt");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message) << c.text;
        EXPECT_EQ(proxy.fromCallNo(), c.from) << c.text;
        EXPECT_EQ(proxy.toCallNo(), c.to) << c.text;
    }
    writeParameters("DoviBptSet\nDoviExecGetExeptions\nGetDisassembly\nAppliOutput\n");
    DoviLogger proxy(&target_, "Dovilog-t", "params.txt");
    EXPECT_FALSE(proxy.callEnabled(8));
    EXPECT_FALSE(proxy.callEnabled(19));
    EXPECT_FALSE(proxy.disassemblerCallEnabled(4));
    EXPECT_FALSE(proxy.callbackCallEnabled(2));
    EXPECT_TRUE(proxy.callEnabled(9));
    ::testing::internal::CaptureStderr();
    DoviLogger missing(&target_, "Dovilog-m", "no-such-file");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unable to open parameter file \"no-such-file\"\n");
}

TEST_F(Proxy, CallWindowsAndSwitches) {
    const struct {
        const char* text;
        std::vector<int> withItems;  // calls 1..10
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"fromCallNo=5\ntoCallNo=5\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"fromCallNo=3\ntoCallNo=7\n", {3, 4, 5, 6, 7}},
        {"fromCallNo=10\ntoCallNo=2\n", {10}},
        {"DoviExecStop\n", {}},
    };
    for (const auto& c : cases) {
        {
            writeParameters(c.text);
            DoviLogger proxy(&target_, "Dovilog-t", "params.txt");
            for (int i = 0; i < 10; ++i)
                proxy.DoviExecStop();
        }
        std::vector<int> withItems;
        int number = 0;
        for (const pugi::xml_node call : root().children("DoviExecStop")) {
            EXPECT_EQ(call.attribute("call_num").as_int(), ++number);
            if (call.child("return"))
                withItems.push_back(number);
        }
        EXPECT_EQ(number, 10) << c.text;
        EXPECT_EQ(withItems, c.withItems) << c.text;
    }
}

namespace {

class Callback : public vuruvi::DoviCallbackObj {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    uint32_t appliOpen(const char*, const char*) override { return 0; }
    void appliInput(uint32_t, uint32_t, uint32_t*, char*) override {}
    void appliOutput(uint32_t, uint32_t, uint32_t*, const char*) override {}
    uint32_t appliClose(uint32_t) override { return 0; }
    void doString(const char*) override {}
    void modeChange(uint32_t mode, uint32_t) override { modes.push_back(mode); }
    void reset(uint32_t) override {}
    void cycleTick() override {}
    void killInterface() override {}
    uint32_t bypass(uint32_t, const char*, uint32_t, char*) override { return 0; }
    uint32_t lookupSymbol(uint32_t, const char*, uint32_t, char*) override { return 0; }
    void refresh(uint32_t) override {}
    std::vector<uint32_t> modes;
};

} // namespace

TEST_F(Proxy, CallbackRaisedDuringACallIsLoggedInsideItsOwnElement) {
    vuruvi::DoviCallbackObj* registered = nullptr;
    Callback callback;
    {
        DoviLogger proxy(&target_, "Dovilog-t", "");
        target_.hooks["DoviXfaceAddCallback"] = [&] { return vuruvi::DOVI_STATUS_OK; };
        const char enable[16] = {0, 0, 0, 0, 0, 1};
        proxy.DoviXfaceAddCallback(&callback, enable);
        // The target holds the logger, not the debugger's object.
        std::sscanf(target_.last.c_str(), "DoviXfaceAddCallback(%p", reinterpret_cast<void**>(&registered));
        ASSERT_NE(registered, nullptr);
        EXPECT_NE(registered, &callback);
        target_.hooks["DoviExecSingleStep"] = [&] {
            registered->modeChange(vuruvi::DOVI_EXECMODE_Bpt, 4);
            return vuruvi::DOVI_STATUS_OK;
        };
        proxy.DoviExecSingleStep(1, false, false);
        EXPECT_EQ(callback.modes, std::vector<uint32_t>{vuruvi::DOVI_EXECMODE_Bpt});
        // Removed, the logger stays valid for a target still raising callbacks on it.
        proxy.DoviXfaceRemoveCallback(&callback);
        EXPECT_NE(target_.last.find(describe(static_cast<void*>(registered))), std::string::npos);
        registered->modeChange(vuruvi::DOVI_EXECMODE_Stop, 0);
        EXPECT_EQ(callback.modes.size(), 2u);
    }
    const pugi::xml_node log = root();
    const pugi::xml_node change = log.child("DoviCallbackObj.modeChange");
    EXPECT_EQ(change.attribute("call_num").as_int(), 3);
    EXPECT_STREQ(change.child_value("newMode_in_"), "DOVI_EXECMODE_Bpt");
    EXPECT_STREQ(change.child_value("bptNumber_in_"), "4");
    int steps = 0;
    for (const pugi::xml_node step : log.children("DoviExecSingleStep")) {
        ++steps;
        EXPECT_EQ(step.attribute("call_num").as_int(), 2);
    }
    EXPECT_EQ(steps, 2);  // interrupted, then continued with its items
    EXPECT_STREQ(change.next_sibling("DoviExecSingleStep").child_value("return"), "DOVI_STATUS_OK");
    EXPECT_NE(text_.find("Continuing call 2 (\"DoviExecSingleStep\")"), std::string::npos);
}

TEST_F(Proxy, CallbackItemsUnderTheirOwnLabels) {
    Callback callback;
    const struct {
        const char* element;
        std::function<void(vuruvi::DoviCallbackObj&)> call;
        std::vector<std::string> items;
    } cases[] = {
        {"Dovi.CAInterface.ObtainInterface", [](vuruvi::DoviCallbackObj& cb) { cb.ObtainInterface("x", 0, nullptr); },
         {"ifName[in]=x", "minRev[in]=0", "actualRev[out]=NULL"}},
        {"DoviCallbackObj.appliOpen", [](vuruvi::DoviCallbackObj& cb) { cb.appliOpen("f", nullptr); },
         {"sFileName[in]=f", "mode[in]=NULL", "return=0"}},
        {"DoviCallbackObj.appliInput",
         [](vuruvi::DoviCallbackObj& cb) {
             char buffer[3] = {'a', 'b', 'c'};
             cb.appliInput(1, 2, nullptr, buffer);
         },
         {"streamId[in]=1", "count[in]=2", "actualCount[out]=NULL", "buffer[out]=ab"}},
        {"DoviCallbackObj.appliOutput",
         [](vuruvi::DoviCallbackObj& cb) {
             const char buffer[4] = {'x', 'y', 'z', 'w'};  // no NUL: never read past count
             uint32_t written = 3;
             cb.appliOutput(1, 3, &written, buffer);
         },
         {"streamId[in]=1", "count[in]=3", "actualCount[out]=3", "buffer[out]=xyz"}},
        {"DoviCallbackObj.appliClose", [](vuruvi::DoviCallbackObj& cb) { cb.appliClose(4); },
         {"streamID[in]=4", "return=0"}},
        {"DoviCallbackObj.doString", [](vuruvi::DoviCallbackObj& cb) { cb.doString("go"); }, {"stringArg[in]=go"}},
        {"DoviCallbackObj.modeChange", [](vuruvi::DoviCallbackObj& cb) { cb.modeChange(6, 2); },
         {"newMode[in]=Unknown execution mode: 6", "bptNumber[in]=2"}},
        {"DoviCallbackObj.reset", [](vuruvi::DoviCallbackObj& cb) { cb.reset(1); }, {"resetLevel[in]=1"}},
        {"DoviCallbackObj.cycleTick", [](vuruvi::DoviCallbackObj& cb) { cb.cycleTick(); }, {}},
        {"DoviCallbackObj.killInterface", [](vuruvi::DoviCallbackObj& cb) { cb.killInterface(); }, {}},
        {"DoviCallbackObj.bypass",
         [](vuruvi::DoviCallbackObj& cb) {
             char response[2] = {'o', 'k'};
             cb.bypass(3, "helpme", 2, response);
         },
         {"commandLength[in]=3", "command[in]=hel", "maxResponseLength[in]=2", "response[out]=ok", "return=0"}},
        {"DoviCallbackObj.lookupSymbol",
         [](vuruvi::DoviCallbackObj& cb) { cb.lookupSymbol(4, "main", 0, nullptr); },
         {"symbolLength[in]=4", "symbol[in]=main", "maxResponseLength[in]=0", "response[out]=NULL", "return=0"}},
        {"DoviCallbackObj.refresh", [](vuruvi::DoviCallbackObj& cb) { cb.refresh(8); }, {"refreshReason[in]=8"}},
    };
    {
        DoviLogger proxy(&target_, "Dovilog-t", "");
        const char enable[16] = {};
        proxy.DoviXfaceAddCallback(&callback, enable);
        vuruvi::DoviCallbackObj* registered = nullptr;
        std::sscanf(target_.last.c_str(), "DoviXfaceAddCallback(%p", reinterpret_cast<void**>(&registered));
        ASSERT_NE(registered, nullptr);
        for (const auto& c : cases)
            c.call(*registered);
    }
    pugi::xml_node call = root().first_child().next_sibling();
    for (const auto& c : cases) {
        ASSERT_TRUE(call) << c.element;
        EXPECT_STREQ(call.name(), c.element);
        std::vector<std::string> items, expected;
        for (const pugi::xml_node item : call.children())
            if (std::string(item.name()) != "return_time")
                items.push_back(std::string(item.name()) + "=" + item.text().get());
        for (const std::string& item : c.items)
            expected.push_back(cleanName(item.substr(0, item.find('='))) + item.substr(item.find('=')));
        EXPECT_EQ(items, expected) << c.element;
        call = call.next_sibling();
    }
}

namespace {

class Lines : public vuruvi::DoviDisassemblerCB {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    void ReceiveModeName(uint32_t, const char*) override {}
    void ReceiveSourceReference(const vuruvi::DoviAddr_t&, const char*, uint32_t) override {}
    void ReceiveDisassembly(const vuruvi::DoviAddr_t&, const char*, const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class ThreeLines : public vuruvi::DoviDisassembler {
public:
    vuruvi::CAInterface* ObtainInterface(const char*, vuruvi::if_rev_t, vuruvi::if_rev_t*) override { return nullptr; }
    uint32_t GetType() override { return 4; }
    uint32_t GetModeCount() override { return 1; }
    void GetModeNames(vuruvi::DoviDisassemblerCB* callback) override {
        if (callback)
            callback->ReceiveModeName(0, "arm");
    }
    uint32_t GetCurrentMode() override { return 0; }
    uint32_t GetSourceReferenceForAddress(vuruvi::DoviDisassemblerCB*, const vuruvi::DoviAddr_t&) override { return 0; }
    uint32_t GetAddressForSourceReference(const char*, uint32_t, vuruvi::DoviAddr_t*) override { return 7; }
    uint32_t GetDisassembly(vuruvi::DoviDisassemblerCB* callback, const vuruvi::DoviAddr_t& address,
                            vuruvi::DoviAddr_t* next, uint32_t, uint32_t) override {
        for (int i = 0; i < 3; ++i)
            callback->ReceiveDisassembly(address, "00", ("nop " + std::to_string(i)).c_str());
        if (next)
            *next = {address.spaceId, address.addr + 12};
        return 0;
    }
    uint32_t GetInstructionType(const vuruvi::DoviAddr_t&, uint32_t*) override { return 0; }
};

} // namespace

TEST_F(Proxy, DisassemblerDeliveringThreeLines) {
    const struct {
        const char* parameters;
        std::vector<std::string> elements;
    } cases[] = {
        {"", {"DoviGetDisassembler", "DoviDisassembler.GetDisassembly", "DoviDisassemblerCB.ReceiveDisassembly",
              "DoviDisassemblerCB.ReceiveDisassembly", "DoviDisassemblerCB.ReceiveDisassembly",
              "DoviDisassembler.GetDisassembly", "DoviDisassembler.GetType", "DoviDisassembler.GetAddressForSourceReference"}},
        {"GetDisassembly\nRecieveDisassembly\nDoviGetDisassembler\n",
         {"DoviDisassembler.GetType", "DoviDisassembler.GetAddressForSourceReference"}},
    };
    ThreeLines disassembler;
    target_.disassembler = &disassembler;
    for (const auto& c : cases) {
        Lines lines;
        {
            writeParameters(c.parameters);
            DoviLogger proxy(&target_, "Dovilog-t", "params.txt");
            vuruvi::DoviDisassembler* logger = proxy.DoviGetDisassembler();
            ASSERT_NE(logger, &disassembler);
            EXPECT_EQ(proxy.DoviGetDisassembler(), logger);
            vuruvi::DoviAddr_t next;
            EXPECT_EQ(logger->GetDisassembly(&lines, {1, 0x100}, &next, 0, 3), 0u);
            EXPECT_EQ(next.addr, 0x10cu);
            EXPECT_EQ(logger->GetType(), 4u);
            EXPECT_EQ(logger->GetAddressForSourceReference(nullptr, 3, nullptr), 7u);
        }
        EXPECT_EQ(lines.lines, (std::vector<std::string>{"nop 0", "nop 1", "nop 2"}));
        std::vector<std::string> elements;
        for (const pugi::xml_node call : root().children())
            elements.push_back(call.name());
        // The second DoviGetDisassembler call is logged too.
        if (std::string(c.parameters).empty())
            elements.erase(elements.begin() + 1);
        EXPECT_EQ(elements, c.elements) << text_;
        const pugi::xml_node type = root().child("DoviDisassembler.GetType");
        EXPECT_STREQ(type.child_value("return"), "Invalid disassembler type: 0x4\\x0a");
        EXPECT_STREQ(root().child("DoviDisassembler.GetAddressForSourceReference").child_value("address_out_"), "NULL");
        if (const pugi::xml_node handedOut = root().child("DoviGetDisassembler")) {
            // The target's disassembler, not the logger the caller received.
            char pointer[32];
            std::snprintf(pointer, sizeof pointer, "0x%016llx",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&disassembler)));
            EXPECT_STREQ(handedOut.child_value("return"), pointer);
        }
    }
    // The continued GetDisassembly holds the items and its number; a delivery with no caller
    // callback is logged and goes nowhere.
    {
        writeParameters("");
        DoviLogger proxy(&target_, "Dovilog-t", "params.txt");
        Lines lines;
        proxy.DoviGetDisassembler()->GetModeNames(nullptr);
        proxy.DoviGetDisassembler()->GetDisassembly(&lines, {1, 0x100}, nullptr, 0, 3);
        proxy.DoviGetDisassembler()->ObtainInterface("x", 2, nullptr);
    }
    // The disassembler's interface query: labels without direction, no result.
    std::vector<std::string> query;
    for (const pugi::xml_node item : root().child("Dovi.CAInterface.ObtainInterface").children())
        query.push_back(std::string(item.name()) + "=" + item.text().get());
    query.erase(query.begin());
    EXPECT_EQ(query, (std::vector<std::string>{"ifName=x", "minRev=2", "actualRev=NULL"}));
    EXPECT_STREQ(root().child("DoviDisassemblerCB.ReceiveModeName").child_value("modename_out_"), "arm");
    const pugi::xml_node modeNames = root().child("DoviDisassemblerCB.ReceiveModeName").next_sibling();
    EXPECT_STREQ(modeNames.name(), "DoviDisassembler.GetModeNames");
    EXPECT_STREQ(modeNames.child_value("callback_out_"), "NULL");
    const pugi::xml_node continued = root().child("Dovi.CAInterface.ObtainInterface").previous_sibling().previous_sibling();
    EXPECT_STREQ(continued.name(), "DoviDisassembler.GetDisassembly");
    EXPECT_EQ(continued.attribute("call_num").as_int(), 5);
    EXPECT_STREQ(continued.child_value("nextAddr_out_"), "NULL");
    EXPECT_STREQ(continued.child_value("return"), "DOVI_DISASSEMBLER_STATUS_OK");
    EXPECT_EQ(continued.previous_sibling().attribute("call_num").as_int(), 8);
}

TEST_F(Proxy, SharedProxyIsOnePerTargetUntilItsLastUser) {
    DoviLogger* first = sharedProxy(&target_, "Dovilog-t");
    DoviLogger* second = sharedProxy(&target_, "Dovilog-t");
    EXPECT_EQ(first, second);
    EXPECT_EQ(sharedProxy(first, "Dovilog-x"), first);  // a proxy handed in stands for its target
    EXPECT_EQ(sharedProxy(nullptr, "Dovilog-t"), nullptr);
    first->DoviExecStop();
    releaseSharedProxy(first);
    releaseSharedProxy(first);
    second->DoviExecStop();  // still alive for its last user
    releaseSharedProxy(second);
    EXPECT_FALSE(std::filesystem::exists(logFile("Dovilog-x")));
    int calls = 0;
    for (const pugi::xml_node call : root().children("DoviExecStop"))
        EXPECT_EQ(call.attribute("call_num").as_int(), ++calls);
    EXPECT_EQ(calls, 2);
    // A new user after the last release starts a new log.
    DoviLogger* third = sharedProxy(&target_, "Dovilog-t");
    EXPECT_NE(third, nullptr);
    releaseSharedProxy(third);
}
