#include "components/ppu/PChannelListener.h"
#include "components/ppu/PPUv1.h"
#include "framework/devud/tests/EventRows.h"
#include "framework/devud/tests/TestMaster.h"
#include "framework/timing/tests/TimingTestSupport.h"
#include "framework/trace/ComponentTrace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The SystemC library wants one; the tests drive the kernel themselves.
int sc_main(int, char**) { return 0; }

namespace {

using pv::Tx_Result;
using zt::Signal;
using PPU = PPUv1NS::PPUv1<PPUv1NS::PPUv1BaseRegisters>;
using Regs = PPUv1NS::PPUv1BaseRegisters;

timing_test::Simulation& simulation() {
    static auto* sim = new timing_test::Simulation();
    return *sim;
}

struct Line {
    Signal port;
    std::vector<Signal::State> seen;
    Line() {
        port.setValue.bind(this, [](void* self, Signal::State s) { static_cast<Line*>(self)->seen.push_back(s); });
    }
    ~Line() { port.disconnectAll(); }
    bool set() const { return !seen.empty() && seen.back() == Signal::Set; }
};

// The controlled device: answers each request from its script (0 accepts) and may report a
// new device-active vector from within its answer.
struct Device {
    zt::PChannel port;
    std::vector<uint32_t> requests;
    uint32_t answer = 0;
    std::function<void()> duringRequest;
    Device() {
        port.prequest.bind(this, [](void* self, uint32_t p) {
            auto* d = static_cast<Device*>(self);
            d->requests.push_back(p);
            if (d->duringRequest)
                d->duringRequest();
            return zt::PChannel::presp_t(d->answer);
        });
    }
    ~Device() { port.disconnectAll(); }
    void active(uint32_t vector) { port.pactive(vector); }
};

struct HwStat {
    PPUBaseNS::ValuePort port;
    std::vector<uint32_t> seen;
    HwStat() {
        port.setValue.bind(this, [](void* self, uint32_t v) { static_cast<HwStat*>(self)->seen.push_back(v); });
    }
    ~HwStat() { port.disconnectAll(); }
};

// A power policy unit with its device, a master on its window and its lines listened to.
struct Unit {
    std::unique_ptr<PPU> ppu;
    pv::testing::TestMaster master;
    Device device;
    Line irq, powerdown;
    std::vector<std::unique_ptr<Line>> outputs;
    Signal wake;

    explicit Unit(const zt::Params& params) {
        PPUv1NS::PPUv1ComponentFactory<PPUv1NS::PPUv1BaseRegisters> factory;
        ppu.reset(static_cast<PPU*>(factory.instantiate("top.ppu", &simulation().context, params)));
        EXPECT_TRUE(master.port.connect(ppu->findPort("devud_s")));
        EXPECT_TRUE(ppu->findPort("devpactive").connect(device.port)) << "the unit requests";
        EXPECT_TRUE(irq.port.connect(ppu->findPort("irq")));
        EXPECT_TRUE(powerdown.port.connect(ppu->findPort("powerdown")));
        for (const char* name : {"dev_clk_en_out", "dev_emu_clk_en_out", "dev_poresetn_out", "dev_warm_resetn_out",
                                 "dev_ret_resetn_out", "dev_isolaten_out", "dev_emu_isolaten_out"}) {
            outputs.push_back(std::make_unique<Line>());
            EXPECT_TRUE(outputs.back()->port.connect(ppu->findPort(name)));
        }
        EXPECT_TRUE(wake.connect(ppu->findPort("wakerequest")));
    }
    ~Unit() {
        master.port.disconnectPeer(ppu->findPort("devud_s"));
        wake.disconnectAll();
    }
    uint32_t read(uint32_t offset) { return master.read<uint32_t>(offset); }
    void write(uint32_t offset, uint32_t value) { EXPECT_EQ(Tx_Result::OK, master.write<uint32_t>(offset, value)); }
    uint32_t status() { return read(Regs::PWSR) & 0xF; }
    // The seven outputs as 'S' and 'C', in the order of the device table.
    std::string outputLevels() {
        std::string s;
        for (auto& line : outputs)
            s += line->seen.empty() ? '-' : line->set() ? 'S' : 'C';
        return s;
    }
};

constexpr uint32_t kDyn = 0x100, kLockEn = 0x1000;

TEST(PPUv1, StaticTransitionsAcceptedAndDeniedRaiseTheirBitsUnderTheResetMasks) {
    Unit u({{"default_power_state_on", "true"}});
    pv::testing::EventRows transitions;
    u.ppu->transitionTrace().addConsumer(&transitions);
    u.ppu->resetRegisters();
    EXPECT_EQ(std::vector<uint32_t>{0x8}, u.device.requests) << "the reset moves OFF to ON with a handshake";
    EXPECT_EQ(8u, u.status());
    EXPECT_FALSE(u.powerdown.set());
    EXPECT_EQ(0x3Au, u.read(Regs::IMR));
    EXPECT_EQ(0x1Eu, u.read(Regs::AIMR));
    EXPECT_EQ(0x1u, u.read(Regs::ISR)) << "the reset's own static transition";
    u.write(Regs::ISR, 0x1);
    EXPECT_FALSE(u.irq.set());

    // Unsupported policy: the register keeps its value.
    transitions.rows.clear();
    u.write(Regs::PWPR, 11);
    EXPECT_EQ(8u, u.read(Regs::PWPR));
    EXPECT_EQ(0x1u, u.read(Regs::AISR));
    EXPECT_EQ(0x80u, u.read(Regs::ISR));
    EXPECT_TRUE(u.irq.set());
    ASSERT_EQ(1u, transitions.rows.size());
    EXPECT_EQ("5", transitions.field(0, "STATUS"));
    u.write(Regs::AISR, 0x1);
    EXPECT_EQ(0u, u.read(Regs::ISR)) << "an empty AISR clears OTHER_IRQ";
    EXPECT_FALSE(u.irq.set());

    // Refused move down with DEVREQEN set: the policy falls back to the status.
    u.write(Regs::PWCR, 0x1);
    u.device.answer = 1;
    u.write(Regs::PWPR, 0);
    EXPECT_EQ(8u, u.status());
    EXPECT_EQ(8u, u.read(Regs::PWPR));
    EXPECT_EQ(0x5u, u.read(Regs::ISR)) << "STA_POLICY_TRN and STA_DENY only";
    EXPECT_EQ(0u, u.read(Regs::AISR));
    u.write(Regs::ISR, 0xFFFFFFFF);
    EXPECT_FALSE(u.irq.set());

    // Accepted; without DEVREQEN the move down needs no handshake, the move up always one.
    u.device.answer = 0;
    u.write(Regs::PWCR, 0x0);
    const size_t sent = u.device.requests.size();
    u.write(Regs::PWPR, 0);
    EXPECT_EQ(0u, u.status());
    EXPECT_EQ(sent, u.device.requests.size());
    EXPECT_EQ(0x1u, u.read(Regs::ISR)) << "STA_ACCEPT is masked by reset";
    EXPECT_TRUE(u.powerdown.set());
    u.write(Regs::PWPR, 8);
    EXPECT_EQ(0x8u, u.device.requests.back());
    EXPECT_EQ(8u, u.status());
    u.ppu->transitionTrace().removeConsumer(&transitions);
}

TEST(PPUv1, DynamicPolicyFollowsTheDeviceActiveVectorAndADenyReportsOnlyOtherIrq) {
    Unit u({{"dynamic_on", "true"}, {"dynamic_off", "true"}, {"mem_ret", "2"}});
    u.ppu->resetRegisters();
    u.write(Regs::PWCR, 0x7FF00); // every device-active input enabled
    u.write(Regs::PWPR, kDyn | 0);
    EXPECT_EQ(kDyn, u.read(Regs::PWSR) & kDyn);
    u.device.active(1u << 8);
    EXPECT_EQ(8u, u.status());
    EXPECT_EQ(0x8u, u.device.requests.back());
    u.device.active(1u << 2);
    EXPECT_EQ(2u, u.status());
    EXPECT_EQ(0x4u, u.read(Regs::DISR)) << "device-active status";
    u.device.active(0);
    EXPECT_EQ(0u, u.status());

    u.write(Regs::AIMR, 0x1A); // unmask the dynamic deny
    u.device.answer = 1;
    u.device.active(1u << 8);
    EXPECT_EQ(0u, u.status());
    EXPECT_EQ(0x80u, u.read(Regs::ISR));
    EXPECT_EQ(0u, u.read(Regs::AISR));
    EXPECT_TRUE(u.irq.set());

    // A device that reports a new vector from within its answer is handled against the old status.
    u.device.answer = 0;
    u.device.duringRequest = [&] {
        u.device.duringRequest = nullptr;
        u.device.active(1u << 2);
    };
    u.device.active(1u << 8);
    EXPECT_EQ(8u, u.status()) << "the outer transition completes last";
}

TEST(PPUv1, OffLockHoldsTheDomainUntilAOneTimeUnlock) {
    Unit u({{"dynamic_on", "true"}, {"dynamic_off", "true"}, {"lock_support", "true"}});
    u.ppu->resetRegisters();
    u.write(Regs::PWCR, 0x7FF00);
    u.write(Regs::IMR, 0x1A); // unmask LOCKED_IRQ
    u.write(Regs::PWPR, kDyn | kLockEn | 0);
    EXPECT_EQ(kLockEn, u.read(Regs::PWSR) & kLockEn);
    EXPECT_EQ(0x20u, u.read(Regs::ISR) & 0x20) << "LOCKED_IRQ on the write that locks";
    u.device.active(1u << 8);
    EXPECT_EQ(0u, u.status()) << "locked in OFF";
    u.write(Regs::ISR, 0x20);
    u.write(Regs::PWPR, kDyn | kLockEn | 0);
    EXPECT_EQ(0u, u.read(Regs::ISR) & 0x20) << "a lock that was active raises nothing again";
    u.write(Regs::UNLK, 1);
    EXPECT_EQ(8u, u.status());
    EXPECT_EQ(0u, u.read(Regs::PWSR) & kLockEn);
    EXPECT_EQ(1u, u.read(Regs::UNLK));
}

TEST(PPUv1, DeviceOutputsFollowThePowerModeTable) {
    Unit u({{"off_emu", "1"}, {"mem_ret", "1"}, {"mem_ret_emu", "1"}, {"logic_ret", "1"}, {"full_ret", "1"},
            {"mem_off", "1"}, {"func_ret", "1"}, {"dbg_recov", "1"}});
    u.ppu->resetRegisters();
    EXPECT_EQ("CCCCCCC", u.outputLevels()) << "reset leaves OFF";
    EXPECT_TRUE(u.powerdown.set());
    // Columns: clk_en, emu_clk_en, poresetn, warm_resetn, ret_resetn, isolaten, emu_isolaten.
    const std::pair<uint32_t, const char*> table[] = {
        {8, "SSSSSSS"}, {1, "CSSCCCS"}, {8, "SSSSSSS"}, {2, "CCCCCCC"}, {3, "CSSCCCS"}, {4, "CCSCSCC"},
        {5, "CCSCSCC"}, {6, "SSSSSSS"}, {7, "SSSSSSS"}, {9, "SSSCCSS"}, {10, "SSSCCSS"}, {0, "CCCCCCC"},
    };
    for (const auto& [mode, levels] : table) {
        u.write(Regs::PWPR, mode);
        EXPECT_EQ(mode, u.status());
        EXPECT_EQ(levels, u.outputLevels()) << "mode " << mode;
    }
    u.write(Regs::PTCR, 0x2);
    u.write(Regs::PWPR, 10);
    EXPECT_EQ("SSCCCSS", u.outputLevels()) << "debug recovery with power-on reset";
}

TEST(PPUv1, StatusOutputAndDelayedWakeRunThroughTheScheduler) {
    Unit u({{"is_core_ppu", "true"}, {"dynamic_on", "true"}, {"dynamic_off", "true"}, {"func_ret", "2"},
            {"off_emu", "1"}});
    HwStat hw;
    ASSERT_TRUE(hw.port.connect(u.ppu->findPort("ppuhwstat")));
    std::vector<uint32_t> afterFirst, afterWake;
    uint32_t inFuncRet = 99, afterDelayed = 99;
    simulation().run([&] {
        auto settle = [] { sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS)); };
        u.ppu->resetRegisters();
        u.write(Regs::PWPR, 1); // OFF_EMU before the first status goes out
        settle();
        afterFirst = hw.seen;

        u.write(Regs::PWCR, 0x7FF00);
        u.write(Regs::PWPR, kDyn | 0);
        u.device.active(1u << 7);
        inFuncRet = u.status();
        u.wake.setValue(Signal::Set); // a core unit holds it above MEM_RET
        u.device.active(0);           // OFF: the held request is applied later
        settle();
        afterDelayed = u.status();
        afterWake = hw.seen;
    });
    EXPECT_EQ(std::vector<uint32_t>{1u << 1}, afterFirst) << "OFF_EMU is sent as the first status";
    EXPECT_EQ(7u, inFuncRet);
    EXPECT_EQ(8u, afterDelayed);
    EXPECT_EQ(1u << 8, afterWake.back());
}

TEST(PPUv1, ResetLowersIrqAndRegistersKeepTheirValidBits) {
    Unit u({});
    u.ppu->resetRegisters();
    u.write(Regs::PWPR, 11);
    EXPECT_TRUE(u.irq.set());
    u.ppu->resetRegisters();
    EXPECT_EQ(0u, u.read(Regs::ISR));
    EXPECT_FALSE(u.irq.set()) << "the line follows the cleared status";

    u.write(Regs::PWCR, 0xFFFFFFFF);
    EXPECT_EQ(0xFF07FFFFu, u.read(Regs::PWCR));
    u.write(Regs::OPSR, 0xFFFFFFFF);
    EXPECT_EQ(0xFFFFu, u.read(Regs::OPSR));
    Tx_Result r;
    u.master.read<uint16_t>(0, &r);
    EXPECT_EQ(Tx_Result::SLVERR, r);
    u.master.read<uint32_t>(2, &r);
    EXPECT_EQ(Tx_Result::SLVERR, r);
    EXPECT_EQ(0u, u.master.read<uint32_t>(0x00C, &r));
    EXPECT_EQ(Tx_Result::OK, r);
    u.write(Regs::PWSR, 0xFFFFFFFF);
    EXPECT_EQ(0u, u.status());
    EXPECT_EQ(0xB1u, u.read(0xFFC));
    EXPECT_EQ(0u, u.read(Regs::IDR1) & 0x4) << "an absent lock_support counts false, unlike its published default";

    // The debugger's refused write is refused, not OK.
    vuruvi::DoviReg_t entry{};
    entry.regNumber = 2; // the third register of the view: PPU_PWSR
    uint64_t value = 8;
    std::memcpy(entry.bytes, &value, sizeof(value));
    uint32_t done = 0;
    EXPECT_EQ(vuruvi::DOVI_STATUS_PermissionDenied, u.ppu->dovi().DoviRegWrite(1, &entry, &done, true));
    EXPECT_EQ(0u, u.status());
}

TEST(PPUv1, CapabilitiesComeFromTheParameters) {
    Unit u({{"logic_ret", "2"}, {"device_channels", "1"}, {"num_opmode_cfg", "3"}, {"mem_ret", "2"}});
    u.ppu->resetRegisters();
    const uint32_t idr0 = u.read(Regs::IDR0);
    EXPECT_EQ(0u, idr0 & ((1u << 12) | (1u << 24))) << "logic retention needs a P-channel";
    EXPECT_EQ((1u << 10) | (1u << 22), idr0 & ((1u << 10) | (1u << 22)));
    EXPECT_EQ(0x31u, idr0 & 0xFF);
    u.write(Regs::PWPR, 4);
    EXPECT_EQ(0x1u, u.read(Regs::AISR)) << "LOGIC_RET unsupported";
    u.write(Regs::PWPR, 0x40008);
    EXPECT_EQ(0x1u, u.read(Regs::AISR)) << "operating mode 4 above the three configured";
}

TEST(PPUv1, AListenerAcceptsWhatAWakeRequestAsksForUnderADynamicPolicy) {
    PPUv1NS::PPUv1ComponentFactory<PPUv1NS::PPUv1BaseRegisters> factory;
    std::unique_ptr<PPU> ppu(static_cast<PPU*>(factory.instantiate(
        "top.ppu", &simulation().context, {{"dynamic_on", "true"}, {"dynamic_off", "true"}})));
    PChannelListener_Component::PChannelListenerFactory listenerFactory;
    std::unique_ptr<PChannelListener_Component::PChannelListener> listener(
        static_cast<PChannelListener_Component::PChannelListener*>(
            listenerFactory.instantiate("top.listener", &simulation().context, {})));
    ASSERT_TRUE(ppu->findPort("devpactive").connect(listener->findPort("dev_pchannel_s")));
    pv::testing::TestMaster master;
    ASSERT_TRUE(master.port.connect(ppu->findPort("devud_s")));
    Signal wake;
    ASSERT_TRUE(wake.connect(ppu->findPort("wakerequest")));
    pv::testing::EventRows accepted;
    listener->staticTrace().addConsumer(&accepted);

    ppu->resetRegisters();
    master.write<uint32_t>(Regs::PWCR, 0x7FF00);
    master.write<uint32_t>(Regs::PWPR, kDyn | 0);
    wake.setValue(Signal::Set);
    EXPECT_EQ(8u, master.read<uint32_t>(Regs::PWSR) & 0xF);
    EXPECT_EQ(8u, listener->currentPstate());
    ASSERT_EQ(1u, accepted.rows.size());
    EXPECT_EQ("8", accepted.field(0, "NEW_STATE"));
    wake.setValue(Signal::Clear);
    EXPECT_EQ(0u, master.read<uint32_t>(Regs::PWSR) & 0xF) << "back to the policy";
    listener->staticTrace().removeConsumer(&accepted);
    wake.disconnectAll();
    master.port.disconnectPeer(ppu->findPort("devud_s"));
}

TEST(PPUv1, HeldStaticMovesEdgesWarmResetAndEmulationExits) {
    Unit u({{"default_power_state_on", "true"}, {"off_emu", "1"}});
    u.ppu->resetRegisters();
    u.write(Regs::ISR, 0xFFFFFFFF);
    u.write(Regs::PWCR, 0x1 | (1u << (8 + 8))); // DEVREQEN, device-active input 8 enabled

    // A move down is held while an enabled input above the policy is active, resumed when it drops.
    u.device.active(1u << 8);
    u.write(Regs::PWPR, 0);
    EXPECT_EQ(8u, u.status());
    u.device.active(0);
    EXPECT_EQ(0u, u.status());
    u.write(Regs::PWPR, 8);

    // Rising edges of input 8 raise PPU_ISR bit 16; clearing the field withdraws it.
    u.write(Regs::ISR, 0xFFFFFFFF);
    u.write(Regs::IESR, 1u << 16);
    u.device.active(1u << 8);
    EXPECT_EQ(1u << 16, u.read(Regs::ISR));
    EXPECT_TRUE(u.irq.set());
    u.write(Regs::IESR, 0);
    EXPECT_EQ(0u, u.read(Regs::ISR));
    EXPECT_FALSE(u.irq.set());

    // ON to WARM_RST needs no handshake while WARM_RST_DEVREQEN is 0.
    const size_t sent = u.device.requests.size();
    u.write(Regs::PWPR, 9);
    EXPECT_EQ(9u, u.status());
    EXPECT_EQ(sent, u.device.requests.size());
    u.write(Regs::PTCR, 1);
    u.write(Regs::PWPR, 8);
    EXPECT_EQ(0x8u, u.device.requests.back());

    // The emulation exit raises only its own bit (unmasked here).
    u.device.active(0);
    u.write(Regs::PWPR, 1);
    EXPECT_EQ(1u, u.status());
    u.write(Regs::ISR, 0xFFFFFFFF);
    u.write(Regs::IMR, 0);
    u.write(Regs::PWPR, 0);
    EXPECT_EQ(0u, u.status());
    EXPECT_EQ(0x8u, u.read(Regs::ISR));
}

TEST(PPUv1, FactoryPublishesTwentyThreeParameters) {
    PPUv1NS::PPUv1ComponentFactory<PPUv1NS::PPUv1BaseRegisters> factory;
    ASSERT_EQ(1u, factory.getNumberOfTargetInfos());
    const auto* entry = factory.getTargetInfo(0);
    EXPECT_STREQ("PPUv1", entry->targetInfo->targetName);
    ASSERT_EQ(23u, entry->parameterCount);
    EXPECT_STREQ("is_core_ppu", entry->parameterInfos[0].name);
    EXPECT_STREQ("lock_support", entry->parameterInfos[20].name);
    EXPECT_EQ(1, entry->parameterInfos[20].defaultValue);
    EXPECT_STREQ("revision", entry->parameterInfos[22].name);
    EXPECT_STREQ("r1p1", entry->parameterInfos[22].defaultString);
}

} // namespace
