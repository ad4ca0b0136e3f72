#include "framework/debug/tests/DoviFixture.h"

#include "framework/component/BaseCheckpoint.h"
#include "framework/component/ComponentWithPorts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using dovitest::at;
using dovitest::regEntry;

TEST(DoviBase, AFreshAdaptorDescribesItselfAsPlainDovi) {
    zt::DoviBase dovi("top.dev", nullptr);
    vuruvi::DoviTargetFeatures_t features;
    ASSERT_EQ(dovi.DoviXfaceGetFeatures(&features), vuruvi::DOVI_STATUS_OK);
    EXPECT_STREQ(features.targetName, "Dovi");
    EXPECT_STREQ(features.targetVersion, "1.0");
    EXPECT_EQ(features.nrResetLevels, 1u);
    EXPECT_EQ(features.nrExecModes, 6u);
    EXPECT_EQ(features.nPCRegNum, 0xFFFFFFFFu);
    EXPECT_EQ(features.nrMemSpaces, 0u);
    EXPECT_EQ(dovi.DoviXfaceGetFeatures(nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
}

TEST(DoviBase, InterfacesAreFoundByNameAndRevision) {
    zt::DoviBase dovi("top.dev", nullptr);
    vuruvi::if_rev_t revision = 9;
    EXPECT_EQ(dovi.ObtainInterface("vuruvi.Dovi2", 0, &revision), static_cast<vuruvi::Dovi*>(&dovi));
    EXPECT_EQ(revision, 0u);
    EXPECT_EQ(dovi.ObtainInterface("vuruvi.SDovi2", 0, nullptr), &dovi.sdovi());
    EXPECT_EQ(dovi.ObtainInterface("vuruvi.Dovi2", 1, nullptr), nullptr);

    testing::internal::CaptureStderr();
    EXPECT_EQ(dovi.ObtainInterface("ComponentTraceInterface1", 3, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: Newer revision '3' of interface 'ComponentTraceInterface1' requested than available (2).\n"
              "You need a newer release of the model to work with this trace plugin.\n");

    // The separate interface object reaches the same adaptor.
    uint32_t actual = 0;
    vuruvi::DoviExecMode_t modes[6];
    ASSERT_EQ(dovi.sdovi().DoviExecGetModes(0, 6, &actual, modes), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(actual, 6u);
}

// The last error survives a caller whose buffer was too small and who asks again.
TEST(DoviBase, ErrorTextsAreClearedOnlyOnceDeliveredWhole) {
    zt::DoviBase dovi("top.dev", nullptr);
    dovi.reportError("code %d", 42);  // "Error in Dovi: code 42", 22 characters
    char small[8];
    uint32_t length = 0;
    ASSERT_EQ(dovi.DoviXfaceGetError(sizeof(small), &length, small), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(std::string(small, 8), "Error in");

    char exact[22];
    ASSERT_EQ(dovi.DoviXfaceGetError(sizeof(exact), &length, exact), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(length, 22u);
    EXPECT_EQ(std::string(exact, 22), "Error in Dovi: code 42") << "every character, the last one too";

    char large[64];
    ASSERT_EQ(dovi.DoviXfaceGetError(sizeof(large), &length, large), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(length, 0u) << "cleared once delivered whole";
    EXPECT_STREQ(large, "");
    EXPECT_EQ(dovi.DoviXfaceGetError(8, nullptr, small), vuruvi::DOVI_STATUS_IllegalArgument);

    std::string longText(2000, 'x');
    dovi.reportError("%s", longText.c_str());
    char full[2048];
    dovi.DoviXfaceGetError(sizeof(full), &length, full);
    EXPECT_EQ(length, 1023u);
}

TEST(DoviBase, ComponentsMayAmendTheFeatures) {
    zt::DoviBase dovi("top.dev", nullptr);
    zt::UserDoviImplementationProtocol component;
    int mode = 0;
    component.DoviModifyTargetFeatures.bind(&mode, [](void* m, vuruvi::DoviTargetFeatures_t* features) {
        switch (*static_cast<int*>(m)) {
        case 1:
            throw std::runtime_error("broken table");
        case 2:
            throw 7;
        }
        features->nrBreakpointsAvailable = 16;
        return vuruvi::DOVI_STATUS_OK;
    });
    component.connect(dovi.userPort());
    vuruvi::DoviTargetFeatures_t features;
    ASSERT_EQ(dovi.DoviXfaceGetFeatures(&features), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(features.nrBreakpointsAvailable, 16u);

    struct Case {
        int mode;
        const char* text;
    } cases[] = {{1, "broken table"}, {2, "Unknown exception occurred."}};
    for (const Case& c : cases) {
        mode = c.mode;
        EXPECT_EQ(dovi.DoviXfaceGetFeatures(&features), vuruvi::DOVI_STATUS_GeneralError);
        char text[64] = {};
        uint32_t length = 0;
        dovi.DoviXfaceGetError(sizeof(text), &length, text);
        EXPECT_STREQ(text, c.text);
    }
}

// An engine publishing the two execution-control ports the adaptor joins at construction.
class Engine : public zt::ComponentWithPorts {
public:
    Engine() : zt::ComponentWithPorts("engine") {
        publishPort("doviExec", stand.port);
        publishPort("simExec", sim);
        stand.port.getTargetInfo.bind(this, [](void*, vuruvi::Dovi* dovi, vuruvi::DoviTargetInfo_t* info) {
            vuruvi::DoviTargetFeatures_t features;
            dovi->DoviXfaceGetFeatures(&features);
            vuruvi::setDoviText(info->targetName, features.targetName);
            return vuruvi::DOVI_STATUS_OK;
        });
        sim.simShutdown.bind(&shutdowns, [](void* n) { ++*static_cast<int*>(n); });
    }
    dovitest::StandInEngine stand;
    zt::SimExecutionControlProtocolCorvan sim;
    int shutdowns = 0;
};

TEST(DoviBase, AnAdaptorBuiltWithTheEngineReachesItsPorts) {
    Engine engine;
    zt::DoviBase dovi("top.uart", &engine);
    dovi.setTargetName("DX140_Uart");
    vuruvi::DoviTargetInfo_t info;
    ASSERT_EQ(dovi.DoviGetTargetInfo(&info), vuruvi::DOVI_STATUS_OK);
    EXPECT_STREQ(info.targetName, "DX140_Uart");
    EXPECT_EQ(dovi.DoviExecContinue(), vuruvi::DOVI_STATUS_OK);
    EXPECT_THAT(engine.stand.calls, testing::ElementsAre("run"));

    zt::DoviProtocol component;
    component.connect(dovi.doviPort());
    component.simShutdown();
    EXPECT_EQ(engine.shutdowns, 1);
}

// A composite shows its children's groups, registers and spaces behind its own, numbered on.
TEST(DoviBase, ChildrenAreAggregatedBehindTheOwnTables) {
    uint32_t values[3] = {10, 20, 30};
    auto makeChild = [&](const std::string& name, uint32_t* value) {
        auto child = std::make_unique<zt::DoviBase>(name, nullptr);
        zt::DoviRegisterDescription reg;
        reg.name = "DATA";
        reg.groups = "regs";
        zt::DoviRegisterDelegates byStorage = dovitest::storageAt(value);
        child->AddRegister(reg, byStorage);
        child->AddMemorySpace("io", "", 0, 8, 0xFF, false);
        child->addMemoryBlock(0, "io", "", 0xFFFF, 0, 0x10, 1, vuruvi::DOVI_MEM_ReadWrite, {1})->blockRead = {
            value, [](void* v, uint64_t, uint64_t, uint64_t, uint8_t* data, uint32_t, bool) {
                *data = static_cast<uint8_t>(*static_cast<uint32_t*>(v));
                return vuruvi::DOVI_STATUS_OK;
            }};
        child->markSetupComplete();
        return child;
    };
    auto uart0 = makeChild("top.css.uart0", &values[1]);
    auto uart1 = makeChild("top.css.uart1", &values[2]);

    zt::DoviBase top("top", nullptr);
    zt::DoviRegisterDescription own;
    own.name = "OWN";
    own.groups = "top";
    zt::DoviRegisterDelegates byStorage = dovitest::storageAt(&values[0]);
    top.AddRegister(own, byStorage);
    top.doviMap() = {{"top", &top}, {"top.css.uart0", uart0.get()}, {"top.css.uart1", uart1.get()}};
    top.markSetupComplete();

    vuruvi::DoviRegGroup_t groups[4];
    uint32_t count = 0;
    ASSERT_EQ(top.DoviRegGetGroups(0, 4, &count, groups), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 3u);
    EXPECT_STREQ(groups[0].name, "top");
    EXPECT_STREQ(groups[1].name, "uart0.regs") << "the prefix css. that every child shares is dropped";
    EXPECT_EQ(groups[2].groupID, 2u);
    EXPECT_STREQ(groups[2].name, "uart1.regs");

    vuruvi::DoviRegInfo_t infos[4];
    ASSERT_EQ(top.DoviRegGetMap(2, 0, 4, &count, infos), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(infos[0].regNumber, 2u);
    vuruvi::DoviReg_t entries[] = {regEntry(0), regEntry(1), regEntry(2)};
    ASSERT_EQ(top.DoviRegRead(3, entries, &count, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(dovitest::low64(entries[1]), 20u);
    EXPECT_EQ(entries[1].regNumber, 1u) << "renumbered back";
    EXPECT_EQ(dovitest::low64(entries[2]), 30u);

    vuruvi::DoviMemSpaceInfo_t spaces[3];
    ASSERT_EQ(top.DoviMemGetSpaces(0, 3, &count, spaces), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(spaces[1].memSpaceName, "css.uart1.io") << "spaces keep the whole prefix";
    EXPECT_EQ(spaces[1].memSpaceId, 1u);
    uint8_t byte = 0;
    ASSERT_EQ(top.DoviMemRead(at(1, 0), 1, 1, &byte, &count, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(byte, 30u);
}

class NothingToSave : public cp::BaseCheckpoint {
public:
    using cp::BaseCheckpoint::BaseCheckpoint;
    void serialize(cp::StreamInterface*, bool) override {}
};

// Checkpoints and trace plug-ins learn the component's names from its adaptor.
TEST(DoviBase, CheckpointsAndTracesDescribeTheComponentByItsAdaptor) {
    zt::DoviBase dovi("top.uart", nullptr);
    dovi.setTargetName("DX140_Uart");
    dovi.setTargetVersion("1.00");
    NothingToSave checkpoint(&dovi);
    EXPECT_EQ(checkpoint.getTargetName(), "DX140_Uart");

    auto* trace = static_cast<zt::ComponentTrace*>(dovi.ObtainInterface("ComponentTraceInterface1", 2, nullptr));
    ASSERT_EQ(trace, &dovi.componentTrace());
    EXPECT_EQ(dovi.ObtainInterface("zt.ComponentTrace", 0, nullptr), trace);
    EXPECT_STREQ(trace->getComponentTypeName(), "DX140_Uart");
    EXPECT_STREQ(trace->getComponentVersion(), "1.00");
    EXPECT_EQ(trace->getInstanceName(), "top.uart");
    EXPECT_NE(trace->findTraceSource("CHECKPOINT_SAVE_START"), nullptr) << "the checkpoint's sources joined it";
}

} // namespace
