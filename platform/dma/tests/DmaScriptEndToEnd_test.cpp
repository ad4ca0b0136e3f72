// Software's view of the controller: a scripted core writes a copy program into memory, starts it
// with a debug instruction through the secure register window, waits for the interrupt status
// and reads the copied bytes back, every access over the bus.
#include "coremodel/PradelCore.h"
#include "coremodel/PradelFactory.h"
#include "coremodel/PradelTypes.h"
#include "framework/devud/BusDecoder.h"
#include "framework/devud/BusSlave.h"
#include "platform/dma/DX630Component.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace platform_test;
using namespace Tovo4_RD_Halvard_NMS;

// The core sees the controller's secure registers at 0 and the memory at kRamWindow; the
// controller sees the same memory from 0.
constexpr uint64_t kRamWindow = 0x80000;
constexpr uint32_t kProgram = 0x100, kSource = 0x1000, kDestination = 0x2000, kBytes = 64;

std::vector<uint8_t> move(uint8_t reg, uint32_t v) {
    return {0xBC, reg, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

std::vector<uint8_t> copyProgram() {
    const uint32_t ccr = 1u | 2u << 1 | 3u << 4 | 1u << 14 | 2u << 15 | 3u << 18;  // 4 words each way
    std::vector<uint8_t> program;
    for (const auto& part : {move(0, kSource), move(2, kDestination), move(1, ccr)})
        program.insert(program.end(), part.begin(), part.end());
    // Four bursts of 16 bytes, then event 0 and the end.
    for (uint8_t b : {0x20, 3, 0x04, 0x08, 0x38, 2, 0x34, 0x00, 0x00})
        program.push_back(b);
    return program;
}

uint8_t sourceByte(uint32_t i) { return uint8_t(5 * i + 7); }

std::string script() {
    std::ostringstream s;
    s << std::hex << std::showbase;
    const std::vector<uint8_t> program = copyProgram();
    for (size_t i = 0; i < program.size(); ++i)
        s << "write8 " << kRamWindow + kProgram + i << " " << unsigned(program[i]) << "\n";
    for (uint32_t i = 0; i < kBytes; ++i)
        s << "write8 " << kRamWindow + kSource + i << " " << unsigned(sourceByte(i)) << "\n";
    s << "write32 0x020 1           # INTEN: event 0 interrupts\n"
         "write32 0xD08 0x00A00000  # DBGINST0: DMAGO channel 0 on the manager thread\n"
      << "write32 0xD0C " << kProgram << "  # DBGINST1: where the program starts\n"
      << "write32 0xD04 0           # DBGCMD: run it\n"
         "poll32 0x024 1 1 timeout 1 ms\n";
    for (uint32_t i = 0; i < kBytes; ++i)
        s << "read8 " << kRamWindow + kDestination + i << " == " << unsigned(sourceByte(i)) << "\n";
    s << "write32 0x02C 1           # INTCLR\n"
         "read32 0x024 == 0\n";
    return s.str();
}

TEST(DmaScriptEndToEnd, AScriptedCoreProgramsACopyAndReadsTheResult) {
    Simulation sim(1e-9);
    const std::string file = testing::TempDir() + std::to_string(getpid()) + "-dma-copy.tscript";
    std::ofstream(file) << script();

    pradel::CoreFactory* coreFactory = nullptr;
    std::string error;
    ASSERT_EQ(pradel::makeFactory(pradel::kScriptCoreModelName, &coreFactory, &error), 0) << error;
    zt::ComponentBase* coreComponent = nullptr;
    ASSERT_EQ(coreFactory->instantiate(&coreComponent, "top:script0", &sim.context, zt::Params{{"script", file}}, error),
              0)
        << error;
    coreFactory->destroy(1);
    std::unique_ptr<pradel::Core> core(dynamic_cast<pradel::Core*>(coreComponent));
    ASSERT_TRUE(core);

    Made dma(sim, &DX630_DMAC_ComponentFactoryClass_new, "dma", zt::Params{{"p_controller_boots", "false"}});
    pv::BusDecoder decoder("decoder");
    std::unique_ptr<pv::BusSlave> ram{pv::createBusSlave("ram", nullptr, 0x100000, 3)};
    ram->control.setAccess(0, 0xFFFFF, pv::ACCESSTYPE_RW, pv::ACCESSMODE_MEMORY);
    SignalLog irq, abort;

    core->findPort("devud_m").connect(decoder.devud_s);
    decoder.mapRange(0, 0xFFF, 0, 0)->connect(dma.port("devud_s"));
    decoder.mapRange(kRamWindow, kRamWindow + 0xFFFFF, 0, 0)->connect(ram->devud_s);
    dma.port("devud_m").connect(ram->devud_s);
    dma.element("irq_master_port", 0).connect(irq.port);
    dma.port("irq_abort_master_port").connect(abort.port);
    std::vector<std::unique_ptr<Clock>> clocks;
    clocks.push_back(std::make_unique<Clock>(sim, 100000000));
    clocks.back()->out().connect(dma.port("clk_in"));

    std::vector<std::pair<std::string, int32_t>> messages;
    zt::ZTControlProtocol coreControl;
    coreControl.message.bind(&messages, [](void* to, const std::string& text, int32_t level) {
        static_cast<std::vector<std::pair<std::string, int32_t>>*>(to)->push_back({text, level});
    });
    coreControl.connectTo(core->findPort("$control"), nullptr);
    coreControl.configure(zt::Params{{"script", file}});
    dma.start(clocks);
    coreControl.init();
    coreControl.interconnect();
    coreControl.reset(0);

    sim.run([&] {
        for (int i = 0; i < 10000 && !core->scriptRunner()->finished(); ++i)
            sc_core::wait(sc_core::sc_time(1, sc_core::SC_US));
    });
    ASSERT_NE(core->scriptRunner(), nullptr);
    EXPECT_TRUE(core->scriptRunner()->finished());
    for (const auto& [text, level] : messages)
        EXPECT_GT(level, zt::kSeverityError) << text;
    uint64_t limit = 0;
    const uint8_t* copied = ram->getReadStorage(kDestination, &limit);
    for (uint32_t i = 0; i < kBytes; ++i)
        ASSERT_EQ(copied[i], sourceByte(i)) << i;
    EXPECT_EQ(irq.values, (std::vector<zt::Signal::State>{zt::Signal::Set, zt::Signal::Clear}));
    EXPECT_TRUE(abort.values.empty());

    coreControl.terminate();
    dma.engine->port.terminate();
    std::remove(file.c_str());
}

} // namespace
