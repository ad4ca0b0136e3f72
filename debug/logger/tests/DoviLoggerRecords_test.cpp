#include "debug/logger/DoviLoggerRecords.h"
#include "debug/logger/tests/LogDirectory.h"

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

TEST_F(Serialisers, RecordTablesWriteTheirChildrenInOrder) {
    vuruvi::DoviMemSpaceInfo_t space("Program", "code", 2, 8, 0xffff, 1, 1, 16, 0, 0, 1, 0, 3, 4);
    vuruvi::DoviCacheInfo_t cache{64, 20, 4, true};
    vuruvi::DoviBptRequest_t request;
    request.address.location = {2, 0x80};
    request.type = 9;
    request.triggerType = vuruvi::DOVI_BPT_TRIGGER_ON_READ | vuruvi::DOVI_BPT_TRIGGER_ON_MODIFY;
    request.continueExecution = 5;
    const pugi::xml_node call = written([&](Dovi2LoggerXmlGenRun& gen) {
        writeRecord(gen, "space", Records::memSpaceInfo, &space);
        writeRecordPtr(gen, "cache", Records::cacheInfo, &cache);
        writeRecordPtr(gen, "none", Records::cacheInfo, nullptr);
        writeRecord(gen, "request", Records::bptRequest, &request);
    });
    const pugi::xml_node spaceNode = call.child("space");
    EXPECT_STREQ(spaceNode.child_value("memSpaceName"), "Program");
    EXPECT_STREQ(spaceNode.child_value("maxAddress"), "0x000000000000ffff");
    EXPECT_STREQ(spaceNode.child_value("minAddress"), "16");
    EXPECT_STREQ(spaceNode.child_value("endianness"), "big endian");
    std::vector<std::string> order;
    for (const pugi::xml_node child : call.child("cache").children())
        order.push_back(std::string(child.name()) + "=" + child.text().get());
    EXPECT_EQ(order, (std::vector<std::string>{"cacheLineSize=64", "cacheTagBits=20", "associativity=4", "writeThrough=true"}));
    EXPECT_STREQ(call.child_value("none"), "NULL");
    const pugi::xml_node requestNode = call.child("request");
    EXPECT_STREQ(requestNode.child("address").child("location").child_value("spaceName"), "Data");
    EXPECT_STREQ(requestNode.child_value("type"), "Invalid breakpoint type: 0x9");
    EXPECT_STREQ(requestNode.child_value("continueExecution"), "true");
    std::vector<std::string> flags;
    for (const pugi::xml_node flag : requestNode.child("triggerType").children())
        flags.push_back(flag.text().get());
    EXPECT_EQ(flags, (std::vector<std::string>{"DOVI_BPT_TRIGGER_ON_READ", "DOVI_BPT_TRIGGER_ON_MODIFY"}));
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
        gen.writeFlags("features", Enums::bptFeatureFlags, 0x21);
    });
    EXPECT_STREQ(call.child_value("reg"), "00000000 00000000 00000000 0000002a ");
    EXPECT_STREQ(call.child("counts").last_child().text().get(), "2");
    EXPECT_STREQ(call.child("nothing").child_value("nothing"), "NULL");
    EXPECT_STREQ(call.child("wide").child_value("int"), "NULL");
    EXPECT_STREQ(call.child("flags").child_value("bool_array"), "NULL");
    EXPECT_STREQ(call.child_value("ptr"), "NULL");
    EXPECT_STREQ(call.child("unknown").child_value("spaceName"), "unknown memSpaceInfo");
    EXPECT_STREQ(call.child("features").first_child().text().get(), "DOVI_TARGET_FEATURE_BPT_PROGRAM");
    EXPECT_STREQ(call.child("features").last_child().text().get(), "DOVI_TARGET_FEATURE_BPT_EXCEPTION");
}
