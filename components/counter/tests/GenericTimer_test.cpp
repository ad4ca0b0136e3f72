#include "CounterTestSupport.h"

#include "components/counter/MemoryMappedGenericTimer.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

int sc_main(int, char**) { return 0; }

namespace {

using namespace counter_test;
using platform_test::Made;
using platform_test::SignalLog;
using pv::Tx_Result;
using Tovo4_RD_Halvard_NMS::parseFrameSecurity;
using testing::HasSubstr;

constexpr auto kSet = zt::Signal::Set;
constexpr auto kClear = zt::Signal::Clear;

pv::testing::TestMasterAccess nonSecure() {
    pv::testing::TestMasterAccess a;
    a.attributes.attributes = pv::TransactionAttributes::kNonSecure;
    return a;
}

// A generic timer on a stopped counter module (tests set the count and start it), with a
// master on every window, a log on every interrupt (unless told otherwise) and its messages.
struct TimerBench : SimulationAndClock {
    explicit TimerBench(zt::Params params = {}, uint32_t connectedIrqs = 0xFF)
        : counter(*this, {}), timer(sim, Tovo4_RD_Halvard_NMS::MemoryMappedGenericTimer_ComponentFactoryClass_new,
                                    "top:timer", params) {
        counter.module->findPort("cntvalueb").connect(timer.port("cntvalueb"));
        control.port.connect(timer.port("devud_ctlbase_s"));
        for (int32_t n = 0; n < 8; ++n) {
            base[n].port.connect(timer.element("devud_base_s", n));
            el0[n].port.connect(timer.element("devud_el0base_s", n));
            if (connectedIrqs >> n & 1)
                timer.element("cntpsirq", n).connect(irq[n].port);
        }
        engine = std::make_unique<Engine>(*timer.component);
        engine->port.message.bind<&TimerBench::record>(this);
        engine->port.configure(timer.params);
        engine->port.init();
        engine->port.reset(0);
    }
    void record(const std::string& text, int32_t level) { messages.push_back(std::to_string(level) + " " + text); }
    // Stopped counter: the count is set, then counting starts.
    void startCountAt(uint64_t count) {
        counter.control.write<uint64_t>(0x008, count);
        counter.writeControl(0x000, 1);
    }
    uint32_t readFrame(uint32_t n, uint64_t offset) { return base[n].read<uint32_t>(offset); }
    void writeFrame(uint32_t n, uint64_t offset, uint32_t value) { base[n].write<uint32_t>(offset, value); }
    void openFrame(uint32_t n) { control.write<uint32_t>(0x040 + 4 * n, 0x3F); }

    CounterUnit counter;
    Made timer;
    std::unique_ptr<Engine> engine;
    pv::testing::TestMaster control;
    std::array<pv::testing::TestMaster, 8> base;
    std::array<pv::testing::TestMaster, 8> el0;
    std::array<SignalLog, 8> irq;
    std::vector<std::string> messages;
};

TEST(FrameSecurity, ParsesOneCharacterPerFrameAndNeverPastTheText) {
    struct Case {
        const char* text;
        uint32_t frames;
        uint32_t forced, writable;
        char bad;
    } cases[] = {
        {"", 2, 0x0, 0x3, 0},      {"", 8, 0x0, 0xFF, 0},   {"NS", 2, 0x1, 0x0, 0},  {"XX", 2, 0x0, 0x3, 0},
        {"NXS", 3, 0x1, 0x2, 0},   {"SS", 2, 0x0, 0x0, 0},  {"NQ", 2, 0x1, 0x0, 'Q'}, {"nX", 2, 0x0, 0x2, 'n'},
        // More frames than characters: the frames past the text stay secure only.
        {"N", 8, 0x1, 0x0, 0},     {"XN", 1, 0x0, 0x1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' over " + std::to_string(c.frames));
        const auto s = parseFrameSecurity(c.text, c.frames);
        EXPECT_EQ(s.forced, c.forced);
        EXPECT_EQ(s.writable, c.writable);
        EXPECT_EQ(s.bad, c.bad);
    }
}

TEST(MemoryMappedGenericTimer, ControlFrameRegistersAndSecurity) {
    TimerBench b({{"num_timers", "2"}, {"frame_security", "NX"}});
    b.sim.run([&] {
        EXPECT_EQ(b.control.read<uint32_t>(0x008), 0x11u);
        EXPECT_EQ(b.control.read<uint32_t>(0x004), 0x1u);
        b.control.write<uint32_t>(0x004, 0xFF);
        EXPECT_EQ(b.control.read<uint32_t>(0x004), 0x3u);
        b.control.write<uint32_t>(0x000, 24000000);
        EXPECT_EQ(b.control.read<uint32_t>(0x000), 24000000u);
        EXPECT_EQ(b.control.read<uint32_t>(0x000, nullptr, nonSecure()), 0u);
        EXPECT_EQ(b.control.write<uint32_t>(0x000, 5, nonSecure()), Tx_Result::OK);
        EXPECT_EQ(b.control.read<uint32_t>(0x000), 24000000u);
        b.control.write<uint32_t>(0x040, 0xFFFFFFFF, nonSecure());
        EXPECT_EQ(b.control.read<uint32_t>(0x040), 0x3Fu);
        b.control.write<uint32_t>(0x048, 0xFFFFFFFF);
        EXPECT_EQ(b.control.read<uint32_t>(0x048), 0u);
        b.control.write<uint32_t>(0x008, 1);
        EXPECT_EQ(b.control.read<uint8_t>(0xFE0), 0xA0u);
        EXPECT_EQ(b.base[0].read<uint8_t>(0xFE0), 0xA2u);
        Tx_Result status;
        b.control.read<uint32_t>(0x002, &status);
        EXPECT_EQ(status, Tx_Result::SLVERR);
        EXPECT_EQ(b.control.write<uint16_t>(0x000, 1), Tx_Result::SLVERR);
    });
    EXPECT_THAT(b.messages, testing::ElementsAre("0 timer: attempt to write CNTFRQ from non-secure mode\n",
                                                 "0 timer: Attempt to write read-only register CNTTIDR\n"));
}

// What a read of CNTPCT_L and a write of CNTP_CVAL_L reach, by security, CNTNSAR, CNTACR,
// bypass and the EL0 view.
TEST(MemoryMappedGenericTimer, FrameAccessControls) {
    struct Case {
        const char* what;
        uint32_t frame;
        bool el0;
        bool nonSecure;
        uint32_t acr;
        uint32_t el0acr;
        bool readsCount;
        bool writesCompare;
    } cases[] = {
        {"secure, CNTACR all", 0, false, false, 0x3F, 0, true, true},
        {"secure, CNTACR none", 1, false, false, 0x00, 0, false, false},
        {"non-secure, frame closed", 2, false, true, 0x3F, 0, false, false},
        {"non-secure, frame opened", 3, false, true, 0x3F, 0, true, true},
        {"EL0 view, nothing allowed", 4, true, false, 0x3F, 0x000, false, false},
        {"EL0 view, count and timer", 5, true, false, 0x3F, 0x201, true, true},
        {"EL0 view, CNTACR still applies", 6, true, false, 0x00, 0x303, false, false},
    };
    TimerBench b({{"num_timers", "8"}, {"cntel0acr_implemented", "0xFF"}});
    b.sim.run([&] {
        b.startCountAt(0x1234);
        b.control.write<uint32_t>(0x004, 1u << 3);
        for (const Case& c : cases) {
            b.control.write<uint32_t>(0x040 + 4 * c.frame, c.acr);
            b.writeFrame(c.frame, 0x014, c.el0acr);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            pv::testing::TestMaster& m = c.el0 ? b.el0[c.frame] : b.base[c.frame];
            const auto a = c.nonSecure ? nonSecure() : pv::testing::TestMasterAccess();
            EXPECT_EQ(m.read<uint32_t>(0x000, nullptr, a), c.readsCount ? 0x1234u : 0u);
            EXPECT_EQ(m.write<uint32_t>(0x020, 0x77, a), Tx_Result::OK);
            EXPECT_EQ(b.readFrame(c.frame, 0x020), c.writesCompare ? 0x77u : 0u);
        }
        // The non-secure gate comes before the width check: a wide access to a closed frame
        // answers 0 and OK.
        uint8_t wide[16];
        std::memset(wide, 0xEE, sizeof wide);
        pv::testing::TestMasterAccess a = nonSecure();
        a.width = 16;
        EXPECT_EQ(b.base[2].readRaw(0x000, wide, a), Tx_Result::OK);
        EXPECT_EQ(std::count(wide, wide + 16, 0), 16);
        a = pv::testing::TestMasterAccess();
        a.width = 16;
        EXPECT_EQ(b.base[0].readRaw(0x000, wide, a), Tx_Result::SLVERR);
        // The EL0 view never reaches CNTEL0ACR; bits outside the mask are not kept.
        b.el0[4].write<uint32_t>(0x014, 0x303);
        EXPECT_EQ(b.readFrame(4, 0x014), 0u);
        b.writeFrame(4, 0x014, 0xFFFFFFFF);
        EXPECT_EQ(b.readFrame(4, 0x014), 0x303u);
    });
}

// Bypassed, the non-secure and CNTACR checks are skipped; without CNTEL0ACR implemented the
// register reads 0 and ignores writes.
TEST(MemoryMappedGenericTimer, BypassedAccessControl) {
    TimerBench bypass({{"bypass_ctlbase", "true"}, {"cntel0acr_implemented", "0"}});
    bypass.sim.run([&] {
        bypass.startCountAt(9);
        EXPECT_EQ(bypass.base[0].read<uint32_t>(0x000, nullptr, nonSecure()), 9u);
        bypass.writeFrame(0, 0x014, 0x303);
        EXPECT_EQ(bypass.readFrame(0, 0x014), 0u);
    });
}

TEST(MemoryMappedGenericTimer, CompareTimerFiresAndClears) {
    TimerBench b;
    b.sim.run([&] {
        b.openFrame(0);
        b.startCountAt(100);
        b.writeFrame(0, 0x024, 1);
        b.writeFrame(0, 0x2C, 0x1);
        // TVAL -1 sets the compare one below the count: the counter answers at once.
        b.writeFrame(0, 0x28, 0xFFFFFFFF);
        EXPECT_EQ(b.readFrame(0, 0x020), 99u);
        EXPECT_EQ(b.irq[0].values, std::vector<zt::Signal::State>{kSet});
        EXPECT_EQ(b.readFrame(0, 0x2C), 0x5u);
        b.writeFrame(0, 0x2C, 0x3);
        EXPECT_EQ(b.readFrame(0, 0x2C), 0x7u);
        b.writeFrame(0, 0x2C, 0x1);
        EXPECT_EQ(b.irq[0].values, (std::vector<zt::Signal::State>{kSet, kClear, kSet}));
        // A new compare value clears status and output; the count reaching it fires again.
        b.writeFrame(0, 0x28, 20);
        EXPECT_EQ(b.readFrame(0, 0x2C), 0x1u);
        EXPECT_EQ(static_cast<int32_t>(b.readFrame(0, 0x28)), 20);
        waitTicks(19);
        EXPECT_EQ(b.irq[0].values.size(), 4u);
        waitTicks(1);
        EXPECT_EQ(b.irq[0].values, (std::vector<zt::Signal::State>{kSet, kClear, kSet, kClear, kSet}));
        EXPECT_EQ(b.base[0].read<uint64_t>(0x028), static_cast<uint64_t>(int64_t(0)));
        waitTicks(5);
        EXPECT_EQ(b.base[0].read<uint64_t>(0x028), static_cast<uint64_t>(int64_t(-5)));
        // 8-byte compare writes set both halves; a byte read of CNTP_CTL at 0x2D gives its low byte.
        b.base[0].write<uint64_t>(0x020, 0x0000000500000006);
        EXPECT_EQ(b.readFrame(0, 0x024), 5u);
        EXPECT_EQ(b.base[0].read<uint8_t>(0x02D), 0x1u);
        EXPECT_EQ(b.base[0].write<uint16_t>(0x020, 1), Tx_Result::SLVERR);
    });
}

// Drivers write the compare value first and enable afterwards.
TEST(MemoryMappedGenericTimer, EnablingWithAPassedCompareFiresAtOnce) {
    TimerBench b;
    b.sim.run([&] {
        b.openFrame(0);
        b.startCountAt(500);
        b.writeFrame(0, 0x020, 400);
        EXPECT_TRUE(b.irq[0].values.empty());
        b.writeFrame(0, 0x2C, 0x1);
        EXPECT_EQ(b.readFrame(0, 0x2C), 0x5u);
        EXPECT_EQ(b.irq[0].values, std::vector<zt::Signal::State>{kSet});
    });
}

// A masked frame gets its status without its interrupt; an unconnected one never fires.
TEST(MemoryMappedGenericTimer, MaskedAndUnconnectedFrames) {
    TimerBench b({{"num_timers", "2"}}, 0x1);
    b.sim.run([&] {
        b.openFrame(0);
        b.openFrame(1);
        b.startCountAt(0);
        b.writeFrame(0, 0x2C, 0x3);
        b.writeFrame(1, 0x2C, 0x1);
        b.writeFrame(0, 0x028, 10);
        b.writeFrame(1, 0x028, 10);
        waitTicks(10);
        EXPECT_EQ(b.readFrame(0, 0x2C), 0x7u);
        EXPECT_TRUE(b.irq[0].values.empty());
        EXPECT_EQ(b.readFrame(1, 0x2C), 0x1u);
        b.writeFrame(0, 0x2C, 0x1);
        EXPECT_EQ(b.irq[0].values, std::vector<zt::Signal::State>{kSet});
    });
}

TEST(MemoryMappedGenericTimer, AutomaticReload) {
    TimerBench b;
    b.sim.run([&] {
        b.openFrame(0);
        b.startCountAt(1000);
        b.writeFrame(0, 0x024, 1);
        b.writeFrame(0, 0x2C, 0x1);
        b.writeFrame(0, 0x048, 50);
        b.writeFrame(0, 0x04C, 0x1);
        EXPECT_EQ(b.readFrame(0, 0x040), 1050u);
        EXPECT_EQ(b.readFrame(0, 0x04C), 1u);
        waitTicks(50);
        EXPECT_EQ(b.irq[0].values, std::vector<zt::Signal::State>{kSet});
        // Clearing with bit 1 clear drops the output; the next enabling write moves the compare.
        b.writeFrame(0, 0x04C, 0x1);
        EXPECT_EQ(b.irq[0].values, (std::vector<zt::Signal::State>{kSet, kClear}));
        EXPECT_EQ(b.readFrame(0, 0x040), 1100u);
        waitTicks(50);
        EXPECT_EQ(b.irq[0].values, (std::vector<zt::Signal::State>{kSet, kClear, kSet}));
        b.writeFrame(0, 0x040, 1);
    });
    EXPECT_THAT(b.messages,
                testing::ElementsAre("0 timer: CNTBase0 access(write) error: register 0x40 () is read-only\n"));
}

TEST(MemoryMappedGenericTimer, ReadOnlyAndInvalidWritesWarn) {
    TimerBench b({{"diagnostics", "1"}});
    b.sim.run([&] {
        b.openFrame(0);
        b.writeFrame(0, 0x000, 1);
        b.writeFrame(0, 0x00C, 1);
        b.writeFrame(0, 0x018, 1);
        b.control.write<uint32_t>(0x040, 0);
        b.writeFrame(0, 0x010, 1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(b.readFrame(0, 0x02C), 0u);
        EXPECT_EQ(b.readFrame(0, 0x018), 0u);
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("timer: CNTBase0.cntpctl read blocked by cntacr0\n"));
    });
    EXPECT_THAT(b.messages, testing::ElementsAre("0 timer: CNTBase0 access(write) error: register 0x0 (CNTPCT_L) is read-only\n",
                                                 "0 timer: CNTBase0 access(write) error: register 0xc (CNTVCT_H) is read-only\n",
                                                 "0 timer: CNTBase0 access(write) error: invalid address 0x18\n",
                                                 "0 timer: CNTBase0 access(write) error: register 0x10 (CNTFRQ) is read-only\n",
                                                 "0 timer: CNTBase0 access(read) error: invalid address 0x18\n"));
}

// Diagnostics lines go to standard output by level.
TEST(MemoryMappedGenericTimer, DiagnosticsLinesByLevel) {
    struct Case {
        const char* level;
        std::vector<const char*> present, absent;
    } cases[] = {
        {"0", {}, {"timer0:"}},
        {"1",
         {"timer1: CNTBase0: compare value updated to 0x14\n", "timer1: CNTBase0 timer firing\n",
          "timer1: CNTBase0 timer is enabled, unmasked\n"},
         {"timer1: CounterInterface::signalUpdate", "timer1: CNTBase0 interrupt fired", "timer1: CNTBase0 8-byte"}},
        {"2", {"timer2: CounterInterface::signalUpdate: counter value 0x14\n"}, {"timer2: CNTBase0 interrupt"}},
        {"3", {"==> CNTBase0 compare value 0x14\n"}, {"timer3: CNTBase0 interrupt fired"}},
        {"4",
         {"timer4: CNTBase0 interrupt fired\n", "timer4: CNTBase0 8-byte write of 0x14 at offset 0x20\n",
          "timer4: CNTCTLBase 4-byte Secure write of 0x3f at offset 0x40\n"},
         {}},
    };
    SimulationAndClock s;
    CounterUnit counter(s, {});
    std::vector<std::unique_ptr<Made>> timers;
    std::vector<std::unique_ptr<Engine>> engines;
    std::vector<std::unique_ptr<pv::testing::TestMaster>> masters;
    std::vector<std::unique_ptr<SignalLog>> irqs;
    for (const Case& c : cases) {
        timers.push_back(std::make_unique<Made>(s.sim, Tovo4_RD_Halvard_NMS::MemoryMappedGenericTimer_ComponentFactoryClass_new,
                                                std::string("top:timer") + c.level,
                                                zt::Params{{"diagnostics", c.level}}));
        Made& t = *timers.back();
        counter.module->findPort("cntvalueb").connect(t.port("cntvalueb"));
        irqs.push_back(std::make_unique<SignalLog>());
        t.element("cntpsirq", 0).connect(irqs.back()->port);
        engines.push_back(std::make_unique<Engine>(*t.component));
        engines.back()->port.configure(t.params);
        engines.back()->port.init();
        engines.back()->port.reset(0);
        for (const char* port : {"devud_ctlbase_s", "devud_base_s"}) {
            masters.push_back(std::make_unique<pv::testing::TestMaster>());
            masters.back()->port.connect(std::string(port) == "devud_base_s" ? t.element(port, 0) : t.port(port));
        }
    }
    s.sim.run([&] {
        counter.writeControl(0x000, 1);
        for (size_t i = 0; i < timers.size(); ++i) {
            SCOPED_TRACE(cases[i].level);
            pv::testing::TestMaster& control = *masters[2 * i];
            pv::testing::TestMaster& frame = *masters[2 * i + 1];
            testing::internal::CaptureStdout();
            control.write<uint32_t>(0x040, 0x3F);
            frame.write<uint32_t>(0x024, 1);
            frame.write<uint32_t>(0x02C, 1);
            frame.write<uint64_t>(0x020, 20);
            waitTicks(20);
            const std::string out = testing::internal::GetCapturedStdout();
            for (const char* line : cases[i].present)
                EXPECT_THAT(out, HasSubstr(line));
            for (const char* text : cases[i].absent)
                EXPECT_THAT(out, testing::Not(HasSubstr(text)));
            counter.writeControl(0x000, 0);
            counter.control.write<uint64_t>(0x008, 0);
            counter.writeControl(0x000, 1);
        }
    });
}

TEST(MemoryMappedGenericTimer, TimerResetClearsFramesAndOutputs) {
    TimerBench b;
    b.sim.run([&] {
        b.openFrame(0);
        b.startCountAt(10);
        b.writeFrame(0, 0x2C, 0x1);
        b.writeFrame(0, 0x020, 5);
        zt::Signal reset;
        reset.connect(b.timer.port("timer_reset"));
        reset.setValue(kClear);
        EXPECT_EQ(b.readFrame(0, 0x2C), 0x5u);
        reset.setValue(kSet);
        EXPECT_EQ(b.control.read<uint32_t>(0x040), 0u);
        EXPECT_EQ(b.readFrame(0, 0x020), 0u);
        b.openFrame(0);
        EXPECT_EQ(b.readFrame(0, 0x2C), 0u);
        EXPECT_EQ(b.irq[0].values.size(), 4u);
        EXPECT_EQ(b.irq[0].values.back(), kClear);
    });
}

TEST(MemoryMappedGenericTimer, FrameSecurityOfTheWrongLengthIsFatal) {
    TimerBench b({{"num_timers", "2"}, {"frame_security", "NSX"}});
    EXPECT_THAT(b.messages, testing::Contains("-2 timer: frame_security parameter specified, but the value doesn't "
                                              "define N/S/X security for precisely 2 frames\n"));
}

TEST(MemoryMappedGenericTimer, AnUnexpectedFrameSecurityCharacterIsFatal) {
    TimerBench b({{"num_timers", "2"}, {"frame_security", "NZ"}});
    EXPECT_THAT(b.messages, testing::Contains("-2 timer: unexpected character 'Z' in frame_security string NZ\n"));
}

// Written through the debugger, num_timers may exceed the text; the parse stays inside it.
TEST(MemoryMappedGenericTimer, ANumberOfFramesBeyondTheTextReadsNoFurther) {
    TimerBench b({{"num_timers", "1"}, {"frame_security", "N"}});
    uint64_t eight = 8;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(b.timer.component.get(), 0x1000009A, &eight), 0);
    b.sim.run([&] {
        b.engine->port.reset(0);
        EXPECT_EQ(b.control.read<uint32_t>(0x008), 0x11111111u);
        EXPECT_EQ(b.control.read<uint32_t>(0x004), 0x1u);
        b.control.write<uint32_t>(0x004, 0xFF);
        EXPECT_EQ(b.control.read<uint32_t>(0x004), 0x1u);
    });
}

} // namespace
