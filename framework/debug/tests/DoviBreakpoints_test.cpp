#include "framework/debug/tests/DoviFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

vuruvi::DoviBptRequest_t request(uint32_t type, uint64_t address = 0x100, uint8_t trigger = 0) {
    vuruvi::DoviBptRequest_t r;
    r.type = type;
    r.address.location.addr = address;
    r.enabled = 1;
    r.triggerType = trigger;
    return r;
}

std::string lastError(zt::DoviBase& dovi) {
    char text[1024] = {};
    uint32_t length = 0;
    dovi.DoviXfaceGetError(sizeof(text), &length, text);
    return std::string(text, length);
}

class DoviBreakpointsTest : public testing::Test {
protected:
    DoviBreakpointsTest() {
        dovi.AddMemorySpace("bus", "", 0, 8, 0xFFFF, true);
        zt::DoviMemoryBlock* ram = dovi.addMemoryBlock(0, "ram", "", 0xFFFF, 0x100, 0x100, 1,
                                                       vuruvi::DOVI_MEM_ReadWrite, {1, 2, 4});
        ram->blockRead = {this, [](void* self, uint64_t, uint64_t offset, uint64_t, uint8_t* data, uint32_t size,
                                   bool) {
                              std::memcpy(data, static_cast<DoviBreakpointsTest*>(self)->memory + offset, size);
                              return vuruvi::DOVI_STATUS_OK;
                          }};
        zt::DoviRegisterDescription watched;
        watched.name = "R";
        watched.groups = "core";
        watched.readWatchAllowed = false;
        watched.writeWatchAllowed = true;
        zt::DoviRegisterDelegates byStorage = dovitest::storageAt(&reg);
        dovi.AddRegister(watched, byStorage);
        dovi.setHandledBreakpoints(vuruvi::DOVI_TARGET_FEATURE_BPT_PROGRAM);
    }

    zt::DoviBase dovi{"top.dev", nullptr};
    uint8_t memory[0x100] = {};
    uint32_t reg = 0x55;
};

TEST_F(DoviBreakpointsTest, ProgramBreakpointsGetIdsInOrderOfSetting) {
    uint32_t id = 99;
    vuruvi::DoviBptRequest_t first = request(vuruvi::DOVI_BPT_PROGRAM);
    ASSERT_EQ(dovi.DoviBptSet(&first, &id), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(id, 1u);
    ASSERT_EQ(dovi.DoviBptSet(&first, &id), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(id, 2u);

    vuruvi::DoviBptRequest_t read;
    ASSERT_EQ(dovi.DoviBptRead(2, &read), vuruvi::DOVI_STATUS_OK);
    EXPECT_TRUE(read.useFormalCondition) << "an empty condition text becomes unconditional";
    EXPECT_EQ(dovi.DoviBptRead(5, &read), vuruvi::DOVI_STATUS_ArgNotSupported);
}

TEST_F(DoviBreakpointsTest, RequestsAreCheckedInOrder) {
    dovi.setHandledBreakpoints(vuruvi::DOVI_TARGET_FEATURE_BPT_PROGRAM | vuruvi::DOVI_TARGET_FEATURE_BPT_MEMORY |
                               vuruvi::DOVI_TARGET_FEATURE_BPT_PROGRAM_RANGE);
    vuruvi::DoviBptRequest_t range = request(vuruvi::DOVI_BPT_PROGRAM_RANGE, 0x1F0);
    range.sizeOfAddressRange = 0x20;
    vuruvi::DoviBptRequest_t unsignedCondition = request(vuruvi::DOVI_BPT_PROGRAM);
    unsignedCondition.formalCondition.conditionOperator = vuruvi::DOVI_BPT_COND_LESS_THAN_UNSIGNED;
    vuruvi::DoviBptRequest_t freeForm = request(vuruvi::DOVI_BPT_PROGRAM);
    std::strcpy(freeForm.conditions, "r0 == 1");
    vuruvi::DoviBptRequest_t otherSpace = request(vuruvi::DOVI_BPT_PROGRAM);
    otherSpace.address.location.spaceId = 3;

    struct Case {
        vuruvi::DoviBptRequest_t request;
        vuruvi::DoviReturn_t expected;
        const char* text;
    } cases[] = {
        {request(vuruvi::DOVI_BPT_REGISTER, 0, 1), vuruvi::DOVI_STATUS_ArgNotSupported,
         "Breakpoints of type 'DOVI_BPT_REGISTER' are not supported in this model."},
        {request(vuruvi::DOVI_BPT_MEMORY, 0x100, 8), vuruvi::DOVI_STATUS_IllegalArgument,
         "Unsupported trigger type bit set in 'triggerType' for breakpoint of type 'DOVI_BPT_MEMORY'."},
        {request(vuruvi::DOVI_BPT_MEMORY, 0x100, 0), vuruvi::DOVI_STATUS_IllegalArgument,
         "No trigger type bit set in 'triggerType'"},
        {request(6), vuruvi::DOVI_STATUS_IllegalArgument, "Unknown and unsupported breakpoint type '6'."},
        {request(vuruvi::DOVI_BPT_EXCEPTION), vuruvi::DOVI_STATUS_ArgNotSupported,
         "Breakpoint type 'vuruvi::DOVI_BPT_EXCEPTION' is not supported."},
        {request(0x8001), vuruvi::DOVI_STATUS_ArgNotSupported, "unknown user defined breakpoint type"},
        {unsignedCondition, vuruvi::DOVI_STATUS_ArgNotSupported, "Unsupported condition operator"},
        {otherSpace, vuruvi::DOVI_STATUS_GeneralError, "Cannot find memory space requested by breakpoint."},
        {request(vuruvi::DOVI_BPT_PROGRAM, 0x10), vuruvi::DOVI_STATUS_GeneralError,
         "Breakpoint for invalid address requested."},
        {range, vuruvi::DOVI_STATUS_GeneralError, "Breakpoint for invalid address requested."},
        {freeForm, vuruvi::DOVI_STATUS_ArgNotSupported, "Free form breakpoint conditions are not supported."},
        {request(vuruvi::DOVI_BPT_MEMORY, 0x100, vuruvi::DOVI_BPT_TRIGGER_ON_READ),
         vuruvi::DOVI_STATUS_ArgNotSupported, ""},
    };
    for (const Case& c : cases) {
        uint32_t id = 99;
        EXPECT_EQ(dovi.DoviBptSet(&c.request, &id), c.expected) << c.text;
        EXPECT_EQ(id, 0u);
        EXPECT_THAT(lastError(dovi), testing::HasSubstr(c.text));
    }
    uint32_t listed = 9;
    vuruvi::DoviBptDescription_t list[2];
    ASSERT_EQ(dovi.DoviBptGetList(0, 2, &listed, list), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(listed, 0u) << "refusals leave the lists alone";
    uint32_t id = 0;
    EXPECT_EQ(dovi.DoviBptSet(nullptr, &id), vuruvi::DOVI_STATUS_IllegalArgument);
}

TEST_F(DoviBreakpointsTest, ListsProgramThenRegisterThenMemoryBreakpoints) {
    dovi.setHandledBreakpoints(0x07);
    dovi.findMemorySpace(0)->writeWatch = true;
    memory[0x10] = 0x77;
    uint32_t id = 0;
    vuruvi::DoviBptRequest_t memoryWatch = request(vuruvi::DOVI_BPT_MEMORY, 0x110, vuruvi::DOVI_BPT_TRIGGER_ON_WRITE);
    vuruvi::DoviBptRequest_t registerWatch = request(vuruvi::DOVI_BPT_REGISTER, 0, vuruvi::DOVI_BPT_TRIGGER_ON_WRITE);
    vuruvi::DoviBptRequest_t program = request(vuruvi::DOVI_BPT_PROGRAM);
    ASSERT_EQ(dovi.DoviBptSet(&memoryWatch, &id), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(dovi.DoviBptSet(&memoryWatch, &id), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(dovi.DoviBptSet(&registerWatch, &id), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(dovi.DoviBptSet(&program, &id), vuruvi::DOVI_STATUS_OK);
    registerWatch.triggerType = vuruvi::DOVI_BPT_TRIGGER_ON_READ;
    EXPECT_EQ(dovi.DoviBptSet(&registerWatch, &id), vuruvi::DOVI_STATUS_ArgNotSupported)
        << "the register does not allow read watches";

    vuruvi::DoviBptDescription_t list[4];
    uint32_t count = 0;
    ASSERT_EQ(dovi.DoviBptGetList(1, 2, &count, list), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(list[0].bptNumber, 3u) << "the register watch follows the program breakpoint";
    EXPECT_EQ(list[1].bptNumber, 1u);
    EXPECT_EQ(dovi.DoviBptGetList(0, 1, nullptr, list), vuruvi::DOVI_STATUS_IllegalArgument);
    EXPECT_THAT(lastError(dovi), testing::HasSubstr("pointer 'actualNumOfBpts' must not be zero."));
}

TEST_F(DoviBreakpointsTest, ClearAndConfigure) {
    dovitest::RecordingDebugger debugger;
    dovi.DoviXfaceAddCallback(&debugger, dovitest::RecordingDebugger::allEnabled());
    uint32_t id = 0;
    vuruvi::DoviBptRequest_t program = request(vuruvi::DOVI_BPT_PROGRAM);
    ASSERT_EQ(dovi.DoviBptSet(&program, &id), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(dovi.DoviBptClear(0xFFFFFFFF), vuruvi::DOVI_STATUS_GeneralError) << "no temporary breakpoints";
    EXPECT_EQ(dovi.DoviBptClear(42), vuruvi::DOVI_STATUS_GeneralError);
    ASSERT_EQ(dovi.DoviBptConfigure(id, vuruvi::DOVI_BPT_Disable), vuruvi::DOVI_STATUS_OK);
    vuruvi::DoviBptRequest_t read;
    dovi.DoviBptRead(id, &read);
    EXPECT_EQ(read.enabled, 0u);
    EXPECT_EQ(dovi.DoviBptConfigure(42, vuruvi::DOVI_BPT_Enable), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_THAT(lastError(dovi), testing::HasSubstr("DoviBptConfigure(): No breakpoint with id=42 found."));
    ASSERT_EQ(dovi.DoviBptClear(id), vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(debugger.log, testing::ElementsAre("refresh 4", "refresh 4", "refresh 4"));
}

// A register shown for a child has no description here; its breakpoints belong to the child.
TEST(DoviBreakpoints, RegisterBreakpointsOnAChildsRegistersAreRefused) {
    zt::DoviBase child("top.css.dev", nullptr);
    uint32_t storage = 0;
    zt::DoviRegisterDelegates byStorage = dovitest::storageAt(&storage);
    zt::DoviRegisterDescription reg;
    reg.name = "CHILDREG";
    reg.groups = "regs";
    reg.writeWatchAllowed = true;
    child.AddRegister(reg, byStorage);
    child.markSetupComplete();

    zt::DoviBase parent("top", nullptr);
    parent.setHandledBreakpoints(vuruvi::DOVI_TARGET_FEATURE_BPT_REGISTER);
    parent.doviMap()["top.css.dev"] = &child;
    parent.markSetupComplete();
    vuruvi::DoviRegInfo_t info;
    uint32_t count = 0;
    ASSERT_EQ(parent.DoviRegGetMap(0xFFFFFFFF, 0, 1, &count, &info), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(info.name, "CHILDREG");

    vuruvi::DoviBptRequest_t watch = request(vuruvi::DOVI_BPT_REGISTER, 0, vuruvi::DOVI_BPT_TRIGGER_ON_WRITE);
    watch.regNumber = info.regNumber;
    uint32_t id = 0;
    EXPECT_EQ(parent.DoviBptSet(&watch, &id), vuruvi::DOVI_STATUS_ArgNotSupported);
    EXPECT_THAT(lastError(parent), testing::HasSubstr("subcomponent"));
}

} // namespace
