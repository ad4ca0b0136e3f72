#include "debug/logger/DoviLoggerRecords.h"
#include "debug/logger/tests/LogDirectory.h"

#include <cstring>
#include <functional>

using namespace Dovi2Logger;

namespace {

class Serialisers : public LogDirectory {
protected:
    // Runs `write` inside one call and returns the call element.
    pugi::xml_node written(const std::function<void(Dovi2LoggerXmlGenRun&)>& write) {
        Dovi2LoggerXmlGenRun gen("Dovilog-rec");
        gen.setNameMaps(&spaces_, &registers_);
        gen.openLog();
        const uint32_t n = gen.beginCall("call");
        gen.writeClosingTag(false, "call");
        gen.resumeCall(n, "call");
        write(gen);
        gen.writeTag("call", false, true);
        gen.writeClosingTag(true, "");
        gen.closeLog();
        text_ = readFile(logFile("Dovilog-rec"));
        EXPECT_TRUE(document_.load_string(text_.c_str())) << text_;
        return document_.document_element().child("call");
    }

    std::map<uint32_t, std::string> spaces_{{2, "Data"}};
    std::map<uint32_t, std::string> registers_;
    pugi::xml_document document_;
    std::string text_;
};

} // namespace

namespace {

// The leaves under `node`, in document order, each as "path=value".
std::vector<std::string> leaves(const pugi::xml_node node, const std::string& prefix = "") {
    std::vector<std::string> out;
    for (const pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const std::string path = prefix + child.name();
        if (child.first_child().type() == pugi::node_element) {
            const std::vector<std::string> inner = leaves(child, path + "/");
            out.insert(out.end(), inner.begin(), inner.end());
        } else {
            out.push_back(path + "=" + child.text().get());
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += part + "\n";
    return text;
}

} // namespace

TEST_F(Serialisers, RecordTablesWriteTheirChildrenInOrder) {
    vuruvi::DoviMemSpaceInfo_t space("Program", "code", 2, 8, 0x1ffffffffull, 1, 1, 0x100000000ull, 3, 0, 2, 0, 3, 4);
    vuruvi::DoviCacheInfo_t cache{64, 20, 4, true};
    vuruvi::DoviBptRequest_t request;
    request.address.location = {2, 0x80};
    request.type = 9;
    request.triggerType = vuruvi::DOVI_BPT_TRIGGER_ON_READ | vuruvi::DOVI_BPT_TRIGGER_ON_MODIFY;
    request.continueExecution = 5;
    request.formalCondition.conditionOperator = vuruvi::DOVI_BPT_COND_LESS_THAN_OR_EQUALS_UNSIGNED;
    vuruvi::DoviMemBlockInfo_t block;
    std::strcpy(block.name, "sram");
    block.startAddr = 0x20000000;
    block.readWrite = 3;
    block.supportedMultiplesOfMAU[31] = 8;
    block.endianness = 255;
    vuruvi::DoviRegInfo_t symbolic;
    std::strcpy(symbolic.name, "MODE");
    symbolic.hasSideEffects = 0xffffffffu;  // signed: minus one, widened
    symbolic.display = vuruvi::DOVI_REGTYPE_SYMBOL;
    symbolic.numSymbols = 3;
    symbolic.details = {vuruvi::DOVI_REGTYPE_Compound, 2};
    vuruvi::DoviRegInfo_t plain;
    std::strcpy(plain.name, "R0");
    plain.attribute = 7;
    const vuruvi::DoviTargetFeatures_t features("core", "r1", 4, true, false, 1, 2, 3, 4, 5, 6, 15, 0x41, 1, 0xffffffffu,
                                                "regs", "mem", true);
    vuruvi::DoviFactoryErrorMessage_t error;
    error.errorCode = 13;
    error.severity = 5;
    std::strcpy(error.message, "bad <value>");
    vuruvi::DoviRegGroup_t groups[2];
    std::strcpy(groups[0].name, "Core registers");
    groups[0].numRegsInGroup = 16;
    vuruvi::DoviPipeStage_t stage;
    stage.id = 4;
    const vuruvi::DoviTargetInfo_t info(1, "cpu", "cpu0", "1.0", "d", "core", 2, true, 0, "sys", 5, "sd", false);
    const struct {
        const char* record;
        std::function<void(Dovi2LoggerXmlGenRun&)> write;
        std::vector<std::string> expected;
    } cases[] = {
        {"memory space, named by its name; maxAddress in hex, minAddress in decimal",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordList(gen, "memSpaces", "", Records::memSpaceInfo, &space, sizeof space, 1); },
         {"Program/description=code", "Program/memSpaceId=2", "Program/bitsPerMau=8",
          "Program/maxAddress=0x00000001ffffffff", "Program/nrMemBlocks=1", "Program/isProgramMemory=1",
          "Program/minAddress=4294967296", "Program/isVirtualMemory=true", "Program/isCache=false",
          "Program/endianness=BE", "Program/invariance=0", "Program/dwarfMemSpaceId=3",
          "Program/canonicalMemoryNumber=4"}},
        {"cache information",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordPtr(gen, "cache", Records::cacheInfo, &cache); },
         {"cache/cacheLineSize=64", "cache/cacheTagBits=20", "cache/associativity=4", "cache/writeThrough=true"}},
        {"breakpoint request",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordPtr(gen, "request", Records::bptRequest, &request); },
         {"request/address/overlay=0", "request/address/location/spaceId=2", "request/address/location/spaceName=Data",
          "request/address/location/addr=0x0000000000000080", "request/sizeOfAddressRange=0", "request/enabled=0",
          "request/conditions=", "request/useFormalCondition=false",
          "request/formalCondition/conditionOperator=DOVI_BPT_COND_LESS_THAN_OR_EQUALS_UNSIGNED",
          "request/formalCondition/comparisonValue=0", "request/formalCondition/threadID=0",
          "request/formalCondition/ignoreCount=0", "request/formalCondition/bitwidth=0",
          "request/type=Invalid bpt type: 0x9", "request/regNumber=0", "request/temporary=0",
          "request/triggerType=DOVI_BPT_TRIGGER_ON_{READ, MODIFY}", "request/continueExecution=true"}},
        {"memory block, all 32 multiples",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordList(gen, "memBlocks", "", Records::memBlockInfo, &block, sizeof block, 1); },
         [] {
             std::vector<std::string> rows{"sram/description=", "sram/id=0", "sram/parentID=65535",
                                           "sram/startAddr=0x0000000020000000", "sram/endAddr=0x0000000000000000",
                                           "sram/cyclesToAccess=0", "sram/readWrite=Invalid mem read write: 0x3"};
             for (int i = 0; i < 32; ++i)
                 rows.push_back(std::string("sram/supportedMultiplesOfMAU/value=") + (i == 31 ? "8" : "0"));
             rows.push_back("sram/endianness=0x000000ff");
             rows.push_back("sram/invariance=0");
             return rows;
         }()},
        {"register information: symbols without their table, other displays say so",
         [&](Dovi2LoggerXmlGenRun& gen) {
             const vuruvi::DoviRegInfo_t both[2] = {symbolic, plain};
             writeRecordList(gen, "regs", "", Records::regInfo, both, sizeof both[0], 2);
         },
         {"MODE/description=", "MODE/regNumber=0", "MODE/bitsWide=0", "MODE/hasSideEffects=18446744073709551615",
          "MODE/details/type=DOVI_REGTYPE_Compound", "MODE/details/count=2", "MODE/display=DOVI_REGTYPE_SYMBOL",
          "MODE/symbols/numSymbols=3", "MODE/symbols/Symbols=NULL", "MODE/fpFormat=", "MODE/lsbOffset=0",
          "MODE/dwarfIndex=4294967295", "MODE/isProfiled=false", "MODE/isPipeStageField=false", "MODE/threadID=0",
          "MODE/attribute=DOVI_REG_READ_WRITE", "MODE/canonicalRegisterNumber=0", "R0/description=",
          "R0/regNumber=0", "R0/bitsWide=0", "R0/hasSideEffects=0", "R0/details/type=DOVI_REGTYPE_Simple",
          "R0/details/count=0", "R0/display=DOVI_REGTYPE_HEX", "R0/symbols=Register is not of type DOVI_REGTYPE_SYMBOL",
          "R0/fpFormat=", "R0/lsbOffset=0", "R0/dwarfIndex=4294967295", "R0/isProfiled=false",
          "R0/isPipeStageField=false", "R0/threadID=0", "R0/attribute=Invalid reg access attribute: 0x7",
          "R0/canonicalRegisterNumber=0"}},
        {"target features",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordPtr(gen, "features", Records::targetFeatures, &features); },
         {"features/targetName=core", "features/targetVersion=r1", "features/nrBreakpointsAvailable=4",
          "features/fOverlaySupportAvailable=1", "features/fProfilingAvailable=0", "features/nrResetLevels=1",
          "features/nrExecModes=2", "features/nrExceptions=3", "features/nrMemSpaces=4", "features/nrRegisterGroups=5",
          "features/nrPipeStages=6", "features/nPCRegNum=15",
          "features/handledBreakpoints=DOVI_TARGET_FEATURE_BPT_{PROGRAM, 0x1}", "features/nrOfHWThreads=1",
          "features/nExtendedTargetFeaturesRegNumValid=false", "features/nExtendedTargetFeaturesRegNum=4294967295",
          "features/canonicalRegisterDescription=regs", "features/canonicalMemoryDescription=mem",
          "features/canCompleteMultipleInstructionsPerCycle=1"}},
        {"factory error",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordPtr(gen, "error", Records::factoryErrorMessage, &error); },
         {"error/errorCode=DOVIFACT_ERR_NOT_SUPPORTED", "error/erroneousParameterId=4294967295",
          "error/message=bad <value>", "error/severity=Invalid factory severity code: 0x5"}},
        {"register groups, named by their names, cleaned",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordList(gen, "reg[out]", "", Records::regGroup, groups, sizeof groups[0], 2); },
         {"Core_registers/groupID=0", "Core_registers/description=", "Core_registers/numRegsInGroup=16",
          "emptyIdent/groupID=0", "emptyIdent/description=", "emptyIdent/numRegsInGroup=0"}},
        {"pipe stages, as items",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordList(gen, "stages", "", Records::pipeStage, &stage, sizeof stage, 1); },
         {"pipeStage/id=4", "pipeStage/name=", "pipeStage/contentInfoRegisterId=0"}},
        {"target information",
         [&](Dovi2LoggerXmlGenRun& gen) { writeRecordPtr(gen, "info", Records::targetInfo, &info); },
         {"info/id=1", "info/targetName=cpu", "info/instanceName=cpu0", "info/version=1.0", "info/description=d",
          "info/componentType=core", "info/numberOfParameters=2", "info/executesSoftware=true",
          "info/isHardwareModel=0", "info/systemName=sys", "info/systemID=5", "info/systemDescription=sd",
          "info/canRunInBackground=false"}},
        {"no record", [&](Dovi2LoggerXmlGenRun& gen) { writeRecordPtr(gen, "none", Records::cacheInfo, nullptr); },
         {"none=NULL"}},
    };
    for (const auto& c : cases) {
        const pugi::xml_node call = written(c.write);
        std::vector<std::string> got = leaves(call);
        got.erase(got.begin());  // the return time
        const pugi::xml_node top = call.first_child().next_sibling();
        // Lists: the items inside the list element.
        if (std::string(top.name()) == "memSpaces" || std::string(top.name()) == "memBlocks" ||
            std::string(top.name()) == "regs" || std::string(top.name()) == "reg_out_" ||
            std::string(top.name()) == "stages")
            got = leaves(top);
        EXPECT_EQ(joined(got), joined(c.expected)) << c.record;
    }
}

TEST_F(Serialisers, RegisterValuesGoByTheirLearntNames) {
    registers_ = {{1, "R0"}};
    vuruvi::DoviReg_t values[2];
    values[0].regNumber = 1;
    values[0].bytes[0] = 1;
    values[1].regNumber = 2;
    const pugi::xml_node call = written([&](Dovi2LoggerXmlGenRun& gen) {
        writeRecordList(gen, "values", "", Records::reg, values, sizeof values[0], 2);
    });
    EXPECT_EQ(joined(leaves(call.child("values"))),
              joined({"R0/regNumber=1", "R0/bytes=00000000 00000000 00000000 00000001 ", "R0/offset128=0",
                      "R0/isUndefined=false", "R0/attribute=DOVI_REG_READ_WRITE", "reg/regNumber=2",
                      "reg/bytes=00000000 00000000 00000000 00000000 ", "reg/offset128=0", "reg/isUndefined=false",
                      "reg/attribute=DOVI_REG_READ_WRITE"}));
}

TEST_F(Serialisers, NullPlaceholdersOfEveryList) {
    EXPECT_EQ(std::size(kNullPlaceholders), 18u);
    const struct {
        const char* serialiser;
        const char* placeholder;  // for a list named "list"
    } cases[] = {
        {"writeBoolArray", "bool_array"}, {"writeCharArray", "string"}, {"writeU32Array", "list"},
        {"writeByteArray", "list"}, {"writeU64Array", "int"}, {"writeBptDescriptionList", "breakpoints"},
        {"writeExceptionList", "exception"}, {"writeExecModeList", "execMode"},
        {"writeMemBlockInfoList", "memBlockInfo"}, {"writeMemSpaceInfoList", "memSpaceInfo"},
        {"writeOverlayIdList", "overlayId"}, {"writeParameterInfoList", "param"},
        {"writeParameterValueList", "parameterValue"}, {"writePipeStageList", "pipeStages"},
        {"writePipeStageFieldList", "pipeStageFields"}, {"writeRegList", "reg"}, {"writeRegGroupList", "regGroup"},
        {"writeRegInfoList", "regInfo"}, {"writeResetLevelList", "resetLevel"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nullPlaceholder(c.serialiser, "list"), c.placeholder) << c.serialiser;
    // The writers use them.
    const RecordTable* tables[] = {&Records::bptDescription, &Records::exception, &Records::execMode,
                                   &Records::memBlockInfo,   &Records::memSpaceInfo, &Records::pipeStage,
                                   &Records::pipeStageField, &Records::reg,       &Records::regGroup,
                                   &Records::regInfo,        &Records::resetLevel};
    const pugi::xml_node call = written([&](Dovi2LoggerXmlGenRun& gen) {
        for (const RecordTable* table : tables)
            writeRecordList(gen, "list", "", *table, nullptr, 0, 3);
        gen.writeBoolArray("list", nullptr, 2);
        gen.writeCharArray("list", nullptr, 2);
        gen.writeU32Array("list", nullptr, 2, false);
        gen.writeByteArray("list", nullptr, 2, true);
        gen.writeU64Array("list", nullptr, 2, false);
        gen.writeOverlayIdList("list", nullptr, 2);
    });
    std::vector<std::string> got;
    for (const pugi::xml_node list : call.children("list"))
        got.push_back(std::string(list.first_child().name()) + "=" + list.first_child().text().get());
    EXPECT_EQ(got, (std::vector<std::string>{"breakpoints=NULL", "exception=NULL", "execMode=NULL",
                                             "memBlockInfo=NULL", "memSpaceInfo=NULL", "pipeStages=NULL",
                                             "pipeStageFields=NULL", "reg=NULL", "regGroup=NULL", "regInfo=NULL",
                                             "resetLevel=NULL", "bool_array=NULL", "string=NULL", "list=NULL",
                                             "list=NULL", "int=NULL", "overlayId=NULL"}));
}

TEST_F(Serialisers, EnumerationsWithTheirInvalidForms) {
    const struct {
        const EnumTable* table;
        uint32_t value;
        const char* text;
    } cases[] = {
        {&Dovi2LoggerXmlGenRun::returnCodes(), 0, "DOVI_STATUS_OK"},
        {&Dovi2LoggerXmlGenRun::returnCodes(), 12, "Invalid return type: 0xc"},
        {&Dovi2LoggerXmlGenRun::returnCodes(), 0xffffffffu, "Invalid return type: 0xffffffff"},
        {&Enums::execModes, 5, "DOVI_EXECMODE_RunUnconditionally"},
        {&Enums::execModes, 17, "Unknown execution mode: 17"},
        {&Enums::disassemblerTypes, 0, "DOVI_DISASSEMBLER_TYPE_STANDARD"},
        {&Enums::disassemblerTypes, 1, "DOVI_DISASSEMBLER_TYPE_STANDARD"},
        {&Enums::disassemblerTypes, 4, "Invalid disassembler type: 0x4\\x0a"},
        {&Enums::disassemblerStatuses, 0xffffffffu, "Invalid disassembler status value: 0xffffffff\\x0a"},
        {&Enums::instructionTypes, 2, "Invalid disassembler instruction type: 0x2"},
        {&Enums::bptConfigure, 1, "DOVI_BPT_Enable"},
        {&Enums::regDisplays, 5, "DOVI_REGTYPE_SYMBOL"},
        {&Dovi2LoggerXmlGenRun::factoryErrorNames(), 13, "DOVIFACT_ERR_NOT_SUPPORTED"},
        {&Dovi2LoggerXmlGenRun::factoryErrorNames(), 14, "Invalid factory error code: 0xe"},
        {&Enums::execModes, 6, "Unknown execution mode: 6"},
        {&Enums::valueDataTypes, 3, "DOVI_PARAM_INT"},
        {&Enums::valueDataTypes, 4, "Invalid value data type: 0x4"},
        {&Enums::factorySeverities, 2, "DOVIFACT_SEVERITY_ERROR"},
        {&Enums::factorySeverities, 3, "Invalid factory severity code: 0x3"},
        {&Enums::bptTypes, 5, "DOVI_BPT_EXCEPTION"},
        {&Enums::bptTypes, 0x8000, "DOVI_BPT_USER_DEFINED"},
        {&Enums::bptTypes, 6, "Invalid bpt type: 0x6"},
        {&Enums::bptTypes, 0x8001, "Invalid bpt type: 0x8001"},
        {&Enums::bptConditionOperators, 10, "DOVI_BPT_COND_LESS_THAN_OR_EQUALS_UNSIGNED"},
        {&Enums::bptConditionOperators, 11, "Invalid breakpoint condition operator: 0xb"},
        {&Enums::bptConfigure, 2, "Invalid DoviBptConfigure value: 0x2"},
        {&Enums::exceptionActions, 2, "DOVI_EXCEPTION_Pulse"},
        {&Enums::exceptionActions, 3, "Invalid exception action: 0x3"},
        {&Enums::regAttributes, 5, "DOVI_REG_WRITE_ONLY_RESTRICTED"},
        {&Enums::regAttributes, 6, "Invalid reg access attribute: 0x6"},
        {&Enums::regTypes, 1, "DOVI_REGTYPE_Compound"},
        {&Enums::regTypes, 2, "Invalid reg type: 0x2"},
        {&Enums::regDisplays, 9, "DOVI_REGTYPE_OCT"},
        {&Enums::regDisplays, 10, "Invalid reg display: 0xa"},
        {&Enums::memAccess, 2, "DOVI_MEM_ReadWrite"},
        {&Enums::memAccess, 3, "Invalid mem read write: 0x3"},
        {&Enums::endianness, 0, "mono"},
        {&Enums::endianness, 1, "LE"},
        {&Enums::endianness, 2, "BE"},
        {&Enums::endianness, 3, "0x00000003"},
        {&Enums::endianness, 255, "0x000000ff"},
        {&Enums::disassemblerStatuses, 3, "DOVI_DISASSEMBLER_STATUS_ERROR"},
        {&Enums::instructionTypes, 1, "DOVI_DISASSEMBLER_INSTRUCTION_TYPE_CALL"},
    };
    const pugi::xml_node call = written([&](Dovi2LoggerXmlGenRun& gen) {
        for (const auto& c : cases)
            gen.writeEnum("value", *c.table, c.value);
    });
    size_t i = 0;
    for (const pugi::xml_node value : call.children("value"))
        EXPECT_STREQ(value.text().get(), cases[i++].text);
    EXPECT_EQ(i, std::size(cases));
    EXPECT_EQ(Dovi2LoggerXmlGenRun::factoryErrorNames().count, 14u);
}

TEST_F(Serialisers, ValuesPlaceholdersAndRegisterBytes) {
    const uint8_t bytes[16] = {42};
    const uint32_t counts[] = {1, 2};
    const pugi::xml_node call = written([&](Dovi2LoggerXmlGenRun& gen) {
        gen.writeRegBytes("reg", bytes);
        gen.writeU32Array("counts", counts, 2, false);
        gen.writeU32Array("nothing", nullptr, 3, false);
        gen.writeU64Array("wide", nullptr, 3, true);
        gen.writeBoolArray("flags", nullptr, 1);
        gen.writeUIntPtr("ptr", nullptr);
        gen.writeAddr("unknown", vuruvi::DoviAddr_t{9, 0x10});
    });
    EXPECT_STREQ(call.child_value("reg"), "00000000 00000000 00000000 0000002a ");
    EXPECT_STREQ(call.child("counts").last_child().text().get(), "2");
    EXPECT_STREQ(call.child("nothing").child_value("nothing"), "NULL");
    EXPECT_STREQ(call.child("wide").child_value("int"), "NULL");
    EXPECT_STREQ(call.child("flags").child_value("bool_array"), "NULL");
    EXPECT_STREQ(call.child_value("ptr"), "NULL");
    EXPECT_STREQ(call.child("unknown").child_value("spaceName"), "unknown memSpaceInfo");
}

TEST_F(Serialisers, FlagSetsAsOneText) {
    const struct {
        const EnumTable* flags;
        uint32_t value;
        const char* text;
    } cases[] = {
        {&Enums::bptFeatureFlags, 0, ""},
        {&Enums::bptFeatureFlags, 0x01, "DOVI_TARGET_FEATURE_BPT_PROGRAM"},
        {&Enums::bptFeatureFlags, 0x03, "DOVI_TARGET_FEATURE_BPT_{PROGRAM, MEMORY}"},
        {&Enums::bptFeatureFlags, 0x21, "DOVI_TARGET_FEATURE_BPT_{PROGRAM, EXCEPTION}"},
        {&Enums::bptFeatureFlags, 0x41, "DOVI_TARGET_FEATURE_BPT_{PROGRAM, 0x1}"},
        {&Enums::bptFeatureFlags, 0x40, "DOVI_TARGET_FEATURE_BPT_0x1"},
        {&Enums::bptFeatureFlags, 0xc0, "DOVI_TARGET_FEATURE_BPT_{0x3}"},
        {&Enums::bptTriggerFlags, 0, ""},
        {&Enums::bptTriggerFlags, 0x6, "DOVI_BPT_TRIGGER_ON_{WRITE, MODIFY}"},
        {&Enums::bptTriggerFlags, 0x9, "DOVI_BPT_TRIGGER_ON_{READ, 0x1}"},
        {&Enums::bptTriggerFlags, 0xff, "DOVI_BPT_TRIGGER_ON_{READ, WRITE, MODIFY, 0x1f}"},
    };
    const pugi::xml_node call = written([&](Dovi2LoggerXmlGenRun& gen) {
        for (const auto& c : cases)
            gen.writeFlags("flags", *c.flags, c.value);
    });
    size_t i = 0;
    for (const pugi::xml_node value : call.children("flags")) {
        EXPECT_STREQ(value.text().get(), cases[i].text) << i;
        ++i;
    }
    EXPECT_EQ(i, std::size(cases));
}

TEST_F(Serialisers, CharacterListsOneEscapedCharacterEach) {
    const char chars[2] = {'A', '\0'};
    const pugi::xml_node call = written([&](Dovi2LoggerXmlGenRun& gen) { gen.writeCharArray("enable", chars, 2); });
    std::vector<std::string> got;
    for (const pugi::xml_node entry : call.child("enable").children())
        got.push_back(std::string(entry.name()) + "=" + entry.text().get());
    EXPECT_EQ(got, (std::vector<std::string>{"enable=A", "enable=\\x00"}));
}
