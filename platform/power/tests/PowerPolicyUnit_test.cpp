#include "platform/power/PowerPolicyUnit.h"
#include "platform/peripherals/tests/PeripheralTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;
using zt::Signal;

constexpr uint32_t kPWPR = 0x000, kPWSR = 0x004, kSCSR = 0x008, kUNLK = 0x018, kPWCR = 0x020, kIMR = 0x030,
                   kISR0 = 0x034, kIESR = 0x038;

// One unit with its outputs recorded, drivers on its four inputs and its messages collected.
// Units of a table share one simulation.
struct Unit {
    explicit Unit(Simulation& sim, const zt::Params& params = {})
        : p(sim, &PowerPolicyUnit_ComponentFactoryClass_new, "top:ppu", "devud_s", {"irq", "powerdown"}, {},
            params) {
        for (const char* input : {"reset_in", "standbywfi", "smpen", "wakerequest"}) {
            inputs[input] = std::make_unique<Signal>();
            inputs[input]->connect(p.made.port(input));
        }
        p.engine = std::make_unique<Engine>(*p.made.component);
        p.engine->port.message.bind<&Unit::message>(this);
        p.engine->port.configure(params);
        p.engine->port.init();
        p.engine->port.interconnect();
        p.engine->port.reset(0);
        zt::DoviInterfaceMap map;
        p.engine->port.populateDoviMap(map, "");
        p.dovi = dynamic_cast<zt::DoviBase*>(map["ppu"]);
    }
    void message(const std::string& text, int32_t level) { messages.push_back({text, level}); }
    void drive(const std::string& input, Signal::State s) { inputs.at(input)->setValue(s); }
    bool said(const std::string& part) const {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const auto& m) { return m.first.find(part) != std::string::npos; });
    }
    std::string allMessages() const {
        std::string all;
        for (const auto& m : messages)
            all += std::to_string(m.second) + ":" + m.first;
        return all;
    }

    Peripheral p;
    std::map<std::string, std::unique_ptr<Signal>> inputs;
    std::vector<std::pair<std::string, int32_t>> messages;
};

zt::Params with(std::initializer_list<std::pair<const char*, const char*>> entries) {
    zt::Params params;
    for (const auto& [name, value] : entries)
        params[name] = value;
    return params;
}

// The values after reset follow the parameters: the configuration registers, the mask by
// revision (compared exactly), the state by default_power_state_on; counts clamp to their range.
TEST(PowerPolicyUnit, ResetValuesFollowTheParameters) {
    struct Case {
        zt::Params params;
        uint32_t pwpr, scsr, pwcr, imr;
        Signal::State powerdown;
    };
    const Case cases[] = {
        {{}, 0, 0x0000C100, 0x00030001, 0x7A, Signal::Set},
        {with({{"default_power_state_on", "true"}}), 6, 0x0000C100, 0x00030001, 0x7A, Signal::Clear},
        {with({{"device_channels", "8"}, {"logic_ret", "2"}, {"dynamic_warm_reset", "true"}}), 0, 0x0000C108,
         0x0003FFFF, 0x7A, Signal::Set},
        {with({{"device_channels", "12"}}), 0, 0x0000C108, 0x0003FFFF, 0x7A, Signal::Set},
        {with({{"mem_ret", "2"}}), 0, 0x0002C300, 0x00030003, 0x7A, Signal::Set},
        {with({{"func_ret", "1"}}), 0, 0x0000E100, 0x00030001, 0x7A, Signal::Set},
        {with({{"logic_ret", "2"}, {"dynamic_warm_reset", "true"}, {"dynamic_off", "true"}}), 0, 0x0085C500,
         0x00030085, 0x7A, Signal::Set},
        {with({{"revision", "r0p8"}}), 0, 0x1800C100, 0x00030001, 0x0100007A, Signal::Set},
        {with({{"revision", "R0P8"}}), 0, 0x0000C100, 0x00030001, 0x7A, Signal::Set},
        {with({{"revision", "r0p8 "}}), 0, 0x0000C100, 0x00030001, 0x7A, Signal::Set},
    };
    Simulation sim;
    std::vector<std::unique_ptr<Unit>> units;
    for (const Case& c : cases)
        units.push_back(std::make_unique<Unit>(sim, c.params));
    sim.run([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            Unit& u = *units[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(u.p.read(kPWPR), c.pwpr);
            EXPECT_EQ(u.p.read(kPWSR), c.pwpr);
            EXPECT_EQ(u.p.read(kSCSR), c.scsr);
            EXPECT_EQ(u.p.read(kPWCR), c.pwcr);
            EXPECT_EQ(u.p.read(kIMR), c.imr);
            EXPECT_EQ(u.p.read(kISR0), 0u);
            EXPECT_EQ(u.p.level("powerdown"), c.powerdown);
            EXPECT_EQ(u.p.level("irq"), Signal::Clear);
        }
    });
}

// Identification, the stored-only registers, invalid and read-only offsets with their warnings
// at every level, the access traces at level 4 only, and the bus rules on widths.
TEST(PowerPolicyUnit, RegisterMapAndBusRules) {
    Simulation sim;
    std::vector<std::unique_ptr<Unit>> units;
    for (const char* level : {"0", "4"})
        units.push_back(std::make_unique<Unit>(sim, with({{"diagnostics", level}, {"default_power_state_on", "true"}})));
    sim.run([&] {
        for (Unit* u : {units[0].get(), units[1].get()}) {
            const std::pair<uint32_t, uint32_t> ids[] = {{0xFD0, 0x07}, {0xFD4, 0}, {0xFE0, 0xB4}, {0xFE4, 0xE0},
                                                         {0xFE8, 0x0D}, {0xFEC, 0}, {0xFF0, 0x0D}, {0xFF4, 0xF0},
                                                         {0xFF8, 0x05}, {0xFFC, 0xB1}, {0xFC8, 0}, {0xFCC, 0}};
            for (const auto& [offset, value] : ids)
                EXPECT_EQ(u->p.read(offset), value) << std::hex << offset;
            for (uint32_t offset : {0x050u, 0x054u, 0x058u, 0x060u, 0x064u, 0x070u, 0x074u, kIESR, kPWCR, kIMR}) {
                u->p.write(offset, 0xA5A5F00F);
                EXPECT_EQ(u->p.read(offset), 0xA5A5F00Fu) << std::hex << offset;
            }
            u->messages.clear();
            EXPECT_EQ(u->p.read(0x01C), 0u);
            EXPECT_EQ(u->p.read(0x1000), 0u) << "the slave passes offsets unwrapped";
            EXPECT_EQ(u->p.write(kPWSR, 0), Tx_Result::OK);
            EXPECT_EQ(u->p.write(0x0FC4, 1), Tx_Result::OK);
            EXPECT_EQ(u->p.read(kPWSR), 6u) << "a read-only register ignores writes";
            EXPECT_EQ(u->p.read(kUNLK), 0u);
            uint64_t value = 0;
            EXPECT_EQ(u->p.read(0x001, 1, value), Tx_Result::OK);
            EXPECT_EQ(value, 0u);
            EXPECT_EQ(u->p.read(0xFE0, 1, value), Tx_Result::OK);
            EXPECT_EQ(value, 0xB4u);
            EXPECT_EQ(u->p.write(kPWPR, 0, 2), Tx_Result::SLVERR);
            EXPECT_EQ(u->p.read(kPWPR, 8, value), Tx_Result::SLVERR);
            EXPECT_EQ(u->p.read(kPWPR + 2, 4, value), Tx_Result::SLVERR);
        }
    });
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& u = *units[i];
        const bool traced = i == 1;
        EXPECT_TRUE(u.said("ppu: Read access error: Invalid address 0x1c\n")) << u.allMessages();
        EXPECT_TRUE(u.said("ppu: Read access error: Invalid address 0x1000\n"));
        EXPECT_TRUE(u.said("ppu: Write access error: Invalid address 0x4\n"));
        EXPECT_TRUE(u.said("ppu: Write access error: Invalid address 0xfc4\n"));
        EXPECT_EQ(u.said("ppu: read from 1c\n"), traced);
        EXPECT_EQ(u.said("ppu: write of 1 to fc4\n"), traced);
        EXPECT_EQ(u.p.level("powerdown"), Signal::Clear) << "a refused 2-byte write to PPU_PWPR changes nothing";
    }
}

// The debugger sees the 32 registers in map order then ETFR, which it finds by its position; its
// accesses are the bus's.
TEST(PowerPolicyUnit, DebugViewMatchesTheBus) {
    Simulation sim;
    Unit u(sim);
    const std::vector<std::string> names = u.p.viewNames();
    ASSERT_EQ(names.size(), 33u);
    EXPECT_EQ(names.front(), "PPU_PWPR");
    EXPECT_EQ(names[6], "PPU_UNLK");
    EXPECT_EQ(names[20], "PID4");
    EXPECT_EQ(names[24], "PID0");
    EXPECT_EQ(names[31], "CID3");
    EXPECT_EQ(names[32], "ETFR");
    EXPECT_EQ(u.p.viewInfos.at("PPU_IMR").regNumber, 8u);
    EXPECT_EQ(u.p.dovi->features().nExtendedTargetFeaturesRegNum, 32u) << "ETFR's position, not its id";
    sim.run([&] {
        u.p.viewWrite("PPU_IESR", 0x3000);
        EXPECT_EQ(u.p.read(kIESR), 0x3000u);
        u.p.viewWrite("PPU_PWPR", 6);
        EXPECT_EQ(u.p.read(kPWSR), 6u);
        EXPECT_EQ(u.p.viewRead("PPU_ISR0"), 1u << 22);
        EXPECT_EQ(u.p.viewRead("PID2"), u.p.read(0xFE8));
    });
    EXPECT_EQ(u.p.level("irq"), Signal::Set) << "a debugger write has the bus write's effects";
}

// One step of a transition scenario: a register write or an input edge.
struct Step {
    const char* input; // null: write value to offset
    uint32_t offset;
    uint32_t value;
};
Step write(uint32_t offset, uint32_t value) { return {nullptr, offset, value}; }
Step set(const char* input) { return {input, 0, Signal::Set}; }
Step clear(const char* input) { return {input, 0, Signal::Clear}; }

TEST(PowerPolicyUnit, Transitions) {
    struct Case {
        const char* name;
        zt::Params params;
        std::vector<Step> steps;
        uint32_t pwpr, pwsr, isr0;
        Signal::State powerdown, irq;
        const char* clause; // in the last PPU_PWPR or input report
    };
    const auto on = with({{"default_power_state_on", "true"}, {"diagnostics", "1"}});
    const auto active = with({{"default_power_state_on", "true"}, {"use_active_signal", "true"}, {"diagnostics", "1"}});
    const auto dynamic = with({{"default_power_state_on", "true"}, {"use_active_signal", "true"},
                               {"dynamic_off", "true"}, {"diagnostics", "1"}});
    const auto r0p8 = with({{"default_power_state_on", "true"}, {"revision", "r0p8"}, {"diagnostics", "1"}});
    const Case cases[] = {
        {"immediate OFF", on, {write(kPWPR, 0)}, 0, 0, 1, Signal::Set, Signal::Set,
         "ppu: write to PPU_PWPR - PPU transitioning to OFF\n"},
        {"deferred OFF", active, {write(kPWPR, 0)}, 0, 6, 0, Signal::Clear, Signal::Clear,
         "ppu: write to PPU_PWPR - OFF request deferred\n"},
        {"deferred OFF completed by standbywfi", active, {write(kPWPR, 0), set("standbywfi")}, 0, 0, 1, Signal::Set,
         Signal::Set, "ppu: Core STANDBYWFI Set - OFF transition pending: switching OFF\n"},
        {"OFF at once in WFI", active, {set("standbywfi"), write(kPWPR, 0)}, 0, 0, 1, Signal::Set, Signal::Set,
         "PPU transitioning to OFF\n"},
        {"FULL_RET deferred then entered without interrupt", active, {write(kPWPR, 3), set("standbywfi")}, 3, 3, 0,
         Signal::Set, Signal::Clear, "FULL_RET transition pending: entering FULL_RET\n"},
        {"dynamic OFF blocked by smpen", dynamic, {write(kPWPR, 0x100), set("smpen"), set("standbywfi"),
                                                   write(kPWPR, 0x100)},
         0x100, 0x106, 0, Signal::Clear, Signal::Clear, "the DYNAMIC_OFF feature is enabled - OFF request deferred"},
        {"dynamic OFF after smpen Clear", dynamic,
         {write(kPWPR, 0x100), set("smpen"), set("standbywfi"), clear("standbywfi"), clear("smpen"),
          set("standbywfi")},
         0x100, 0x100, 1u << 24, Signal::Set, Signal::Set, "OFF transition pending: switching OFF\n"},
        {"MEM_RET needs mem_ret", on, {write(kIESR, 0xC), write(kPWPR, 1)}, 1, 6, 0, Signal::Clear, Signal::Clear,
         "ppu: write to PPU_PWPR"},
        {"MEM_RET with its interrupt", with({{"mem_ret", "1"}, {"diagnostics", "1"}}),
         {write(kIESR, 0xC), write(kPWPR, 1)}, 1, 1, 1u << 17, Signal::Set, Signal::Set,
         "PPU transitioning to MEM_RET\n"},
        {"repeated ON raises its interrupt again", on,
         {write(kIESR, 0x3000), write(kPWPR, 6), write(kISR0, 1u << 22), write(kPWPR, 6)}, 6, 6, 1u << 22,
         Signal::Clear, Signal::Set, "PPU transitioning to ON\n"},
        {"other policies are stored only", on, {write(kPWPR, 0xFFFFFFF5)}, 0x305, 6, 0, Signal::Clear,
         Signal::Clear, "ppu: write to PPU_PWPR"},
        {"r0p8 lock refuses the write that engages it", r0p8, {write(kPWPR, 0x1006)}, 6, 6, 0, Signal::Clear,
         Signal::Clear, "rejected because it is locked to OFF state\n"},
        {"r0p8 OFF with the lock held refuses ON", r0p8, {write(kPWPR, 0x1000), write(kPWPR, 6)}, 0x1000, 0x1000, 1,
         Signal::Set, Signal::Set, "rejected because it is locked to OFF state\n"},
        {"r0p8 unlock lets ON through", r0p8, {write(kPWPR, 0x1000), write(kUNLK, 1), write(kPWPR, 6)}, 6, 6, 1,
         Signal::Clear, Signal::Set, "PPU transitioning to ON\n"},
        {"r0p0 keeps no lock bit", on, {write(kPWPR, 0x1000), write(kPWPR, 0x1006)}, 6, 6, 1, Signal::Clear,
         Signal::Set, "PPU transitioning to ON\n"},
        {"ISR0 clears all", on, {write(kPWPR, 0), write(kISR0, 0xFFFFFFFF)}, 0, 0, 0, Signal::Set, Signal::Clear,
         "ppu: Clearing always-zero bit 16 of PPU_ISR register is skipped.\n"},
        {"device channels mark OFF in bit 16", with({{"device_channels", "2"}}), {write(kPWPR, 6), write(kPWPR, 0)},
         0, 0, 1u << 16 | 1, Signal::Set, Signal::Set, nullptr},
        {"clearing IESR's ON enable drops bit 22", on, {write(kIESR, 0x3000), write(kPWPR, 6), write(kIESR, 0)}, 6,
         6, 0, Signal::Clear, Signal::Clear, nullptr},
    };
    Simulation sim;
    std::vector<std::unique_ptr<Unit>> units;
    for (const Case& c : cases)
        units.push_back(std::make_unique<Unit>(sim, c.params));
    sim.run([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            Unit& u = *units[i];
            SCOPED_TRACE(c.name);
            for (const Step& s : c.steps) {
                if (s.input)
                    u.drive(s.input, static_cast<Signal::State>(s.value));
                else
                    u.p.write(s.offset, s.value);
            }
            EXPECT_EQ(u.p.read(kPWPR), c.pwpr);
            EXPECT_EQ(u.p.read(kPWSR), c.pwsr);
            EXPECT_EQ(u.p.read(kISR0), c.isr0);
            EXPECT_EQ(u.p.level("powerdown"), c.powerdown);
            EXPECT_EQ(u.p.level("irq"), c.irq);
            if (c.clause) {
                EXPECT_TRUE(u.said(c.clause)) << u.allMessages();
            }
        }
    });
}

// A core unit holds a wake request until it is OFF; the scheduler, not the call that reached
// OFF, delivers it, and only once the OFF interrupt has been cleared.
TEST(PowerPolicyUnit, HeldWakeRequestDeliveredThroughTheScheduler) {
    Simulation sim;
    Unit u(sim, with({{"default_power_state_on", "true"}, {"diagnostics", "1"}}));
    sim.run([&] {
        u.p.write(kIESR, 0x3000);
        u.messages.clear();
        u.drive("wakerequest", Signal::Set);
        EXPECT_TRUE(u.messages.empty()) << "a held request is not reported";
        u.p.write(kPWPR, 0);
        EXPECT_EQ(u.p.read(kISR0), 1u) << "nothing delivered inside the write";
        waitTicks(1);
        EXPECT_TRUE(u.said("ppu unexpected power state while calling async_routine_callback\n"))
            << "the OFF interrupt is still pending";
        EXPECT_EQ(u.p.read(kISR0), 1u);
        u.p.write(kISR0, 1);
        EXPECT_EQ(u.p.read(kISR0), 0u);
        waitTicks(1);
        EXPECT_EQ(u.p.read(kISR0), 1u << 22);
        u.p.write(kISR0, 1u << 22);
        waitTicks(1);
        EXPECT_EQ(u.p.read(kISR0), 0u) << "delivered once";
    });
    const std::vector<uint64_t> irqs = u.p.raised("irq");
    ASSERT_EQ(irqs.size(), 2u);
    EXPECT_GT(irqs[1], irqs[0]);
}

TEST(PowerPolicyUnit, WakeRequestClearCancelsAndRepeatsAreSkipped) {
    Simulation sim;
    Unit u(sim, with({{"default_power_state_on", "true"}, {"diagnostics", "1"}}));
    sim.run([&] {
        u.p.write(kIESR, 0x3000);
        u.drive("wakerequest", Signal::Set);
        u.drive("wakerequest", Signal::Set);
        u.drive("wakerequest", Signal::Clear);
        u.p.write(kPWPR, 0);
        u.p.write(kISR0, 1);
        waitTicks(2);
        EXPECT_EQ(u.p.read(kISR0), 0u) << "the Clear cancelled the held request";
        u.drive("wakerequest", Signal::Clear);
    });
    EXPECT_TRUE(u.said("ppu: wakeup request Set => Skipped\n")) << u.allMessages();
    EXPECT_TRUE(u.said("ppu: wakeup request Clear\n"));
    EXPECT_TRUE(u.said("ppu: wakeup request Clear => Skipped\n"));
}

// A non-core unit takes the request at once; with DYNAMIC_OFF it powers the domain up and irq
// follows the request while bit 22 is set.
TEST(PowerPolicyUnit, ProcessedWakeRequestWithDynamicOff) {
    Simulation sim;
    Unit u(sim, with({{"is_core_ppu", "false"}, {"dynamic_off", "true"}, {"mem_ret", "1"}, {"diagnostics", "1"}}));
    sim.run([&] {
        u.p.write(kIESR, 0x3000);
        u.p.write(kPWPR, 0x101);
        EXPECT_EQ(u.p.read(kPWSR), 0x101u);
        u.drive("wakerequest", Signal::Set);
        EXPECT_EQ(u.p.read(kPWSR), 0x106u);
        EXPECT_EQ(u.p.read(kISR0), 1u << 22);
        EXPECT_EQ(u.p.level("irq"), Signal::Set);
        u.drive("wakerequest", Signal::Clear);
        EXPECT_EQ(u.p.read(kISR0), 1u << 22);
    });
    EXPECT_EQ(u.p.level("powerdown"), Signal::Clear);
    EXPECT_EQ(u.p.level("irq"), Signal::Clear) << "a processed Clear deasserts irq";
    EXPECT_TRUE(u.said("ppu: wakeup request Set => PPU transitioning to ON => IRQ SET\n")) << u.allMessages();
}

// Disabling DYNAMIC_OFF clears only its own status bit: the status keeps reading ON while the
// OFF request waits, so a held wake request is not delivered as if the domain were off.
TEST(PowerPolicyUnit, DisablingDynamicOffKeepsThePowerStatus) {
    Simulation sim;
    Unit u(sim, with({{"default_power_state_on", "true"}, {"dynamic_off", "true"}, {"use_active_signal", "true"}}));
    sim.run([&] {
        u.p.write(kPWPR, 0x106);
        EXPECT_EQ(u.p.read(kPWSR), 0x106u);
        u.p.write(kIESR, 0x3000);
        u.drive("wakerequest", Signal::Set);
        u.p.write(kPWPR, 0);
        waitTicks(2);
        EXPECT_EQ(u.p.read(kPWSR), 6u);
        EXPECT_EQ(u.p.read(kISR0), 0u) << "no wake interrupt while powered";
    });
    EXPECT_EQ(u.p.level("powerdown"), Signal::Clear);
    EXPECT_TRUE(u.p.raised("irq").empty());
}

TEST(PowerPolicyUnit, ResetInAndWakeStateAcrossReset) {
    Simulation sim;
    Unit u(sim, with({{"diagnostics", "1"}, {"is_core_ppu", "false"}}));
    sim.run([&] {
        u.p.write(kPWPR, 6);
        u.p.write(kIMR, 0);
        u.drive("wakerequest", Signal::Set);
        u.messages.clear();
        u.drive("reset_in", Signal::Clear);
        EXPECT_EQ(u.p.read(kPWSR), 6u) << "Clear does nothing";
        u.drive("reset_in", Signal::Set);
        EXPECT_EQ(u.p.read(kPWSR), 0u);
        EXPECT_EQ(u.p.read(kIMR), 0x7Au);
        u.drive("wakerequest", Signal::Set);
    });
    EXPECT_EQ(u.p.level("powerdown"), Signal::Set);
    EXPECT_TRUE(u.said("ppu: Initial state OFF\n"));
    EXPECT_TRUE(u.said("ppu: wakeup request Set => Skipped\n")) << "the wake state survives reset";
}

// Parameters clamp into their ranges from the map and through writes by id, so the channel
// count can never push the configuration fields past their registers.
TEST(PowerPolicyUnit, ParametersClampAndLookUp) {
    Simulation sim;
    Unit u(sim, with({{"timer_polling_interval", "500"}, {"device_channels", "3"}}));
    auto* c = static_cast<zt::DescriptorComponent*>(u.p.made.component.get());
    uint64_t value = 0;
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(c, 0x100000F2, &value), 0);
    EXPECT_EQ(value, 100u);
    value = 12;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(c, 0x100000E7, &value), 0);
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(c, 0x100000E7, &value), 0);
    EXPECT_EQ(value, 8u);
    value = 2;
    EXPECT_EQ(zt::DescriptorComponent::parameterWriteFunc(c, 0x100000F1, &value), 0);
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(c, 0x100000F1, &value), 0);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(zt::DescriptorComponent::parameterReadFunc(c, 0x100000F1, nullptr), 3);
    EXPECT_EQ(c->parameterId(""), 0xFFFFFFFFu);
    EXPECT_EQ(c->parameterId("revisions"), 0u);
    EXPECT_EQ(c->parameterId("mem_ret"), 0x100000EEu);
    sim.run([&] {
        u.drive("reset_in", Signal::Set);
        EXPECT_EQ(u.p.read(kPWCR), 0x0003FFFFu);
    });
}

} // namespace
