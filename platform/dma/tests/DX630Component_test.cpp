#include "platform/dma/DX630Component.h"

#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

void waitTicks(uint64_t ticks) { sc_core::wait(sc_core::sc_time::from_value(ticks)); }

struct EventLog : zt::EventSourceBase::Consumer {
    std::vector<std::vector<std::string>> events;
    void onEvent(const zt::EventSourceBase&, const std::vector<std::string>& values) override {
        events.push_back(values);
    }
};

constexpr uint64_t kRamBase = 0x80000;
constexpr uint32_t kProgram = 0x100, kSource = 0x1000, kDestination = 0x2000;

std::vector<uint8_t> move(uint8_t reg, uint32_t v) {
    return {0xBC, reg, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A controller with memory on its master port, a master on each register slave, its interrupt
// lines recorded, driven by a 1 kHz clock (one tick per simulator tick).
struct Controller {
    explicit Controller(zt::Params params = {}) {
        if (!params.contains("p_controller_boots"))
            params["p_controller_boots"] = "false";
        made = std::make_unique<Made>(sim, &DX630_DMAC_ComponentFactoryClass_new, "dma", params);
        secure.port.connect(made->port("devud_s"));
        nonSecure.port.connect(made->port("devud_s_ns"));
        ram->control.setAccess(0, 0xFFFFF, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
        made->port("devud_m").connect(ram->devud_s);
        made->element("irq_master_port", 0).connect(irq0.port);
        made->port("irq_abort_master_port").connect(abort.port);
        clocks.push_back(std::make_unique<Clock>(sim, 1000));
        clocks.back()->out().connect(made->port("clk_in"));
        made->start(clocks);
        zt::DoviInterfaceMap map;
        made->engine->port.populateDoviMap(map, "");
        adaptor = dynamic_cast<zt::DoviBase*>(map["dma"]);
        component().engineTrace(qz_dx630::exec_channel_instruction).addConsumer(&executed);
        component().registerReadTrace().addConsumer(&reads);
        component().registerWriteTrace().addConsumer(&writes);
    }
    ~Controller() { made->engine->port.terminate(); }

    Component__DX630_DMAC& component() { return static_cast<Component__DX630_DMAC&>(*made->component); }
    uint8_t* memory(uint64_t at) {
        uint64_t limit = 0;
        return ram->getWriteStorage(at, &limit);
    }
    void load(uint32_t at, const std::vector<uint8_t>& bytes) { std::memcpy(memory(at), bytes.data(), bytes.size()); }
    // A secure debug instruction on the manager thread: DMAGO of channel 0 at the program.
    void startChannel0(uint32_t pc) {
        secure.plainWrite(0xD08, 0xA0u << 16);
        secure.plainWrite(0xD0C, pc);
        secure.plainWrite(0xD04, 0);
    }
    uint32_t read(pv::testing::TestMaster& master, uint32_t offset) {
        uint32_t v = 0;
        master.plainRead(offset, v);
        return v;
    }

    Simulation sim;
    std::unique_ptr<pv::BusSlave> ram{pv::createBusSlave("ram", nullptr, 0x100000, 3)};
    std::vector<std::unique_ptr<Clock>> clocks;
    std::unique_ptr<Made> made;
    pv::testing::TestMaster secure, nonSecure;
    SignalLog irq0, abort;
    zt::DoviBase* adaptor = nullptr;
    EventLog executed, reads, writes;
};

TEST(DX630Component, RegisterAccessesReachTheEngineOnlyAsAlignedWordsAndAreTraced) {
    Controller c;
    struct Case {
        bool nonSecure;
        bool write;
        uint64_t address;
        uint32_t width;
        pv::Tx_Result result;
        std::vector<std::string> event;
    } cases[] = {
        {false, false, 0x100, 4, pv::Tx_Result::OK, {"0", "256", "0", "0"}},
        {false, false, 0xFE0, 4, pv::Tx_Result::OK, {"0", "4064", "0", "48"}},
        {true, false, 0xFE0, 4, pv::Tx_Result::OK, {"1", "4064", "0", "48"}},
        {false, false, 0x0FC, 4, pv::Tx_Result::OK, {"0", "252", "0", "0"}},
        {true, true, 0x021, 1, pv::Tx_Result::SLVERR, {"1", "33", "1", "4210752250"}},
        {false, false, 0x000, 2, pv::Tx_Result::SLVERR, {"0", "0", "1", "4210752250"}},
        {false, false, 0x022, 4, pv::Tx_Result::SLVERR, {"0", "34", "1", "4210752250"}},
        {false, true, 0x020, 4, pv::Tx_Result::OK, {"0", "32", "0", "5"}},
    };
    c.sim.run([&] {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.address);
            pv::testing::TestMaster& master = k.nonSecure ? c.nonSecure : c.secure;
            pv::testing::TestMasterAccess access;
            access.width = k.width;
            uint32_t value = k.write ? 5 : 0;
            const size_t before = (k.write ? c.writes : c.reads).events.size();
            const pv::Tx_Result r = k.write ? master.writeRaw(k.address, &value, access)
                                            : master.readRaw(k.address, &value, access);
            EXPECT_EQ(r, k.result);
            const auto& log = (k.write ? c.writes : c.reads).events;
            ASSERT_EQ(log.size(), before + 1);
            EXPECT_EQ(log.back(), k.event);
        }
    });
    // The refused byte write reached no register: INTEN holds the word written last.
    EXPECT_EQ(c.component().engine().readRegister(0x020, false), 5u);
    // Offsets carry the register names; others show as numbers.
    for (auto* trace : {&c.component().registerReadTrace(), &c.component().registerWriteTrace()}) {
        const zt::ZTEventFieldType& offset = trace->field(1);
        EXPECT_STREQ(offset.getName(), "offset");
        EXPECT_EQ(offset.getNumberOfEnumElements(), 92u);
        EXPECT_STREQ(offset.lookupEnum(0x100), "CSR0");
        EXPECT_STREQ(offset.lookupEnum(0x410 + 7 * 0x20), "LC1_7");
        EXPECT_STREQ(offset.lookupEnum(0xFFC), "pcell_id_3");
        EXPECT_EQ(offset.lookupEnum(0x0FC), nullptr);
    }
    EXPECT_STREQ(c.component().registerWriteTrace().getDescription(), "A register write occurred");
    EXPECT_STREQ(c.component().registerWriteTrace().field(3).getDescription(), "The write data set if not an error.");
}

TEST(DX630Component, DebugAccessesOfASlaveBehaveAsOrdinaryOnes) {
    Controller c;
    c.sim.run([&] {
        uint32_t plain = 1, debug = 2;
        c.nonSecure.plainRead(0xFE8, plain);
        c.nonSecure.plainRead(0xFE8, debug, true);
        EXPECT_EQ(plain, debug);
        EXPECT_EQ(plain, 0x04u);
    });
    ASSERT_EQ(c.reads.events.size(), 2u);
    EXPECT_EQ(c.reads.events[0], c.reads.events[1]);
}

TEST(DX630Component, ACopyRunsOnClockTicksOnlyWhileWorkRemainsAndRaisesItsInterrupt) {
    Controller c;
    const uint32_t ccr = 1u | 2u << 1 | 3u << 4 | 1u << 14 | 2u << 15 | 3u << 18; // 4 words each way
    std::vector<uint8_t> program;
    for (const auto& part : {move(0, kSource), move(2, kDestination), move(1, ccr)})
        program.insert(program.end(), part.begin(), part.end());
    // Four bursts of 16 bytes, then event 0 and the end.
    for (uint8_t b : {0x20, 3, 0x04, 0x08, 0x38, 2, 0x34, 0x00, 0x00})
        program.push_back(b);
    c.load(kProgram, program);
    for (uint32_t i = 0; i < 64; ++i)
        c.memory(kSource)[i] = uint8_t(3 * i + 1);

    // Writes are traced beat by beat; reads nobody listens to take the untraced path.
    EventLog written;
    c.component().engineTrace(qz_dx630::channel_write).addConsumer(&written);
    c.sim.run([&] {
        waitTicks(20);
        EXPECT_TRUE(c.executed.events.empty()) << "an idle controller arms no timer";
        c.secure.plainWrite(0x020, 1); // event 0 interrupts
        c.startChannel0(kProgram);
        waitTicks(200);
        const size_t done = c.executed.events.size();
        EXPECT_GT(done, 10u);
        waitTicks(200);
        EXPECT_EQ(c.executed.events.size(), done) << "heartbeats stop with the work";
        EXPECT_EQ(c.read(c.secure, 0x024), 1u) << "event 0 raised";
        c.secure.plainWrite(0x02C, 1);
        EXPECT_EQ(c.read(c.secure, 0x024), 0u);
    });
    EXPECT_EQ(std::memcmp(c.memory(kSource), c.memory(kDestination), 64), 0);
    ASSERT_EQ(written.events.size(), 16u);
    EXPECT_EQ(written.events[1][1], std::to_string(kDestination + 4)) << "address";
    EXPECT_EQ(written.events[1][5], std::to_string(0x1613100Du)) << "the second word's data";
    EXPECT_EQ(c.irq0.values, (std::vector<zt::Signal::State>{zt::Signal::Set, zt::Signal::Clear}));
    EXPECT_TRUE(c.abort.values.empty());
}

TEST(DX630Component, AnUndefinedInstructionRaisesTheAbortLineAndResetInClearsTheEngine) {
    Controller c;
    c.sim.run([&] {
        c.load(kProgram, {0xFF}); // undefined
        c.startChannel0(kProgram);
        waitTicks(20);
        EXPECT_EQ(c.read(c.secure, 0x100) & 0xF, 15u) << "channel 0 faulting";
        auto& resetIn = c.made->port("reset_in");
        zt::Signal line;
        line.connect(resetIn);
        line.setValue(zt::Signal::Clear);
        EXPECT_EQ(c.read(c.secure, 0x100) & 0xF, 15u) << "Clear does nothing";
        line.setValue(zt::Signal::Set);
        EXPECT_EQ(c.read(c.secure, 0x100), 0u);
    });
    ASSERT_FALSE(c.abort.values.empty());
    EXPECT_EQ(c.abort.values.front(), zt::Signal::Set);
}

TEST(DX630Component, TheDebuggerSeesEightySixRegistersAndCannotWriteThoseThatIgnoreWrites) {
    Controller c;
    ASSERT_NE(c.adaptor, nullptr);
    vuruvi::DoviRegGroup_t groups[4];
    uint32_t groupCount = 0;
    ASSERT_EQ(c.adaptor->DoviRegGetGroups(0, 4, &groupCount, groups), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(groupCount, 2u);
    EXPECT_STREQ(groups[0].name, "Default");
    EXPECT_EQ(groups[0].numRegsInGroup, 85u);
    EXPECT_STREQ(groups[1].name, "ExtendedTargetFeatureRegisterGroup");

    std::vector<vuruvi::DoviRegInfo_t> registers(85);
    uint32_t count = 0;
    ASSERT_EQ(c.adaptor->DoviRegGetMap(groups[0].groupID, 0, 85, &count, registers.data()), vuruvi::DOVI_STATUS_OK);
    ASSERT_EQ(count, 85u);
    std::map<std::string, vuruvi::DoviRegInfo_t> byName;
    for (const auto& r : registers)
        byName[r.name] = r;
    EXPECT_STREQ(registers[0].name, "DS");
    EXPECT_STREQ(registers[33].name, "SA_0");
    EXPECT_STREQ(registers[84].name, "corlet_id_3");
    EXPECT_EQ(byName.at("DPC").display, vuruvi::DOVI_REGTYPE_PC);
    EXPECT_EQ(byName.count("CR0") + byName.count("WD"), 0u);

    struct Case {
        const char* name;
        uint32_t attribute;
        vuruvi::DoviReturn_t write;
    } cases[] = {
        {"DS", vuruvi::DOVI_REG_READ_ONLY, vuruvi::DOVI_STATUS_PermissionDenied},
        {"CPC0", vuruvi::DOVI_REG_READ_ONLY, vuruvi::DOVI_STATUS_PermissionDenied},
        {"periph_id_0", vuruvi::DOVI_REG_READ_ONLY, vuruvi::DOVI_STATUS_PermissionDenied},
        {"INTEN", vuruvi::DOVI_REG_READ_WRITE, vuruvi::DOVI_STATUS_OK},
        {"DBGCMD", vuruvi::DOVI_REG_READ_WRITE, vuruvi::DOVI_STATUS_OK},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const vuruvi::DoviRegInfo_t& info = byName.at(k.name);
        EXPECT_EQ(info.attribute, k.attribute);
        vuruvi::DoviReg_t value;
        value.regNumber = info.regNumber;
        value.bytes[0] = 0x7;
        uint32_t written = 0;
        EXPECT_EQ(c.adaptor->DoviRegWrite(1, &value, &written, false), k.write);
    }
    vuruvi::DoviReg_t inten;
    inten.regNumber = byName.at("INTEN").regNumber;
    uint32_t read = 0;
    ASSERT_EQ(c.adaptor->DoviRegRead(1, &inten, &read, false), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(inten.bytes[0], 0x7);
    EXPECT_EQ(c.reads.events.size() + c.writes.events.size(), 0u) << "the view is not traced";
}

TEST(DX630Component, DebugMemoryUnitsReadBackAsWrittenInBothViews) {
    Controller c;
    ASSERT_NE(c.adaptor, nullptr);
    for (uint32_t space : {0u, 1u}) {
        SCOPED_TRACE(space);
        const uint32_t value = 0x11223344 + space;
        vuruvi::DoviAddrComplete_t at;
        at.location.spaceId = space;
        at.location.addr = kRamBase + 0x40;
        uint32_t done = 0;
        ASSERT_EQ(c.adaptor->DoviMemWrite(at, 1, 4, &value, &done, false), vuruvi::DOVI_STATUS_OK);
        uint32_t back = 0;
        ASSERT_EQ(c.adaptor->DoviMemRead(at, 1, 4, &back, &done, false), vuruvi::DOVI_STATUS_OK);
        EXPECT_EQ(back, value);
        EXPECT_EQ(c.memory(kRamBase + 0x40)[0], uint8_t(value)) << "lowest byte at the lowest address";
    }
    EXPECT_EQ(c.component().debugMemoryRead(2, kRamBase, 4, nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
}

TEST(DX630Component, ParametersAreClampedReadByIdAndRefuseUnknownIds) {
    Controller c({{"p_max_irqs", "40"}, {"p_axi_bus_width_param", "16"}, {"revision", "r1p2"}, {"p_max_periph", "-1"}});
    auto& d = c.component();
    EXPECT_EQ(d.intParameter("p_max_irqs"), 32);
    EXPECT_EQ(d.intParameter("p_max_periph"), 0xFFFFFFFF) << "an unbounded value keeps its low 32 bits";
    EXPECT_EQ(d.intParameter("p_axi_bus_width_param"), 32);
    EXPECT_EQ(d.intParameter("p_reset_pc"), 0x60000000);
    EXPECT_EQ(d.parameterId("p_perip_request_acceptance_31"), 0x10000157u);
    EXPECT_EQ(d.parameterId("P_MAX_IRQS"), 0u);
    EXPECT_EQ(d.parameterId(""), 0xFFFFFFFFu);
    EXPECT_EQ(d.engine().readRegister(0xFE8, false), 0x34u);

    uint64_t value = uint64_t(1) << 32;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&d, 0x10000127, &value), 0); // Boolean
    EXPECT_TRUE(d.boolParameter("generate_clear"));
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&d, 0x10000125, &value), 0); // integer
    EXPECT_EQ(d.intParameter("fifo_size"), 0);
    value = 100;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&d, 0x1000012A, &value), 0);
    EXPECT_EQ(d.intParameter("p_max_irqs"), 32) << "writes by id clamp to the declared range";
    value = uint64_t(-4);
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&d, 0x1000012A, &value), 0);
    EXPECT_EQ(d.intParameter("p_max_irqs"), 0);
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&d, 0x10000125, nullptr), 3);

    CaptureStdout();
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(&d, 0x10000129, &value), 1);
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(&d, 0x10000158, &value), 1);
    EXPECT_EQ(GetCapturedStdout(),
              "error: Component__DX630_DMAC::parameter_read_func: undefined parameter id '0x10000129'\n"
              "error: Component__DX630_DMAC::parameter_write_func: undefined parameter id '0x10000158'\n");
    std::string revision;
    EXPECT_EQ(zt::DescriptorComponent::parameterReadStringFunc(&d, 0x10000129, &revision), 0);
    EXPECT_EQ(revision, "r1p2");
}

TEST(DX630Component, AnUnknownRevisionIsReportedAndGivesCodeFF) {
    struct Case {
        const char* text;
        uint8_t code;
        const char* line;
    } cases[] = {{"r0p0", 0x04, ""},
                 {"r1p1", 0x24, ""},
                 {"R1P1", 0xFF, " Unknown revision string R1P1 for DX630\n"},
                 {"r2p0", 0xFF, " Unknown revision string r2p0 for DX630\n"}};
    for (const Case& k : cases) {
        CaptureStdout();
        EXPECT_EQ(dx630RevisionCode(k.text), k.code) << k.text;
        EXPECT_EQ(GetCapturedStdout(), k.line);
    }
}

TEST(DX630Component, TheFactoryPublishesFiftyThreeParametersAndHidesTheSlaveSizes) {
    zt::ComponentFactory* factory = DX630_DMAC_ComponentFactoryClass_new();
    const zt::ComponentFactory::TargetEntry* own = factory->lookupTargetInfo("");
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->targetInfo->targetName, "DX630_DMAC");
    EXPECT_STREQ(own->targetInfo->description, "Vyx Corlet DMA Controller(DX630)");
    ASSERT_EQ(own->parameterCount, 53u);
    EXPECT_STREQ(own->parameterInfos[15].name, "p_controller_nsecure");
    EXPECT_STREQ(own->parameterInfos[52].name, "p_perip_request_acceptance_31");
    EXPECT_EQ(own->parameterInfos[52].id, 0x10000157u);
    EXPECT_STREQ(own->parameterInfos[53].name, "") << "the closing record";
    // Framework bus slaves and masters publish no entry of their own; the timer does.
    EXPECT_NE(factory->lookupTargetInfo("timer"), nullptr);
    EXPECT_EQ(factory->lookupTargetInfo("busslave"), nullptr);
    factory->release();
}

} // namespace
