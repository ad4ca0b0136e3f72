#include "platform/peripherals/Ps2Devices.h"
#include "platform/peripherals/DX310Kmi.h"
#include "PeripheralTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kCR = 0x00, kSTAT = 0x04, kDATA = 0x08, kIR = 0x10;
constexpr uint8_t kReceiveFull = 0x10;
using Bytes = std::vector<uint32_t>;

// A keyboard or mouse on its own 1 kHz clock behind a DX310 with both interrupts enabled, as
// on the board; software talks to it through KMIDATA only.
struct Rig {
    explicit Rig(zt::ComponentFactory* (*factory)(), const char* name)
        : kmi(sim, &DX310_KMI_ComponentFactoryClass_new, "top:dx310_kmi", "devud", {"intr"}, {{"clock", 1000}}),
          device(sim, factory, std::string("top:") + name, {}),
          clock(sim, 1000),
          engine(*device.component) {
        kmi.made.port("ps2device").connect(device.port("ps2"));
        clock.out().connect(device.port("clk_in"));
        if (zt::Port* port = device.component->lookupPort("keyboard"))
            keys.connect(*port);
        if (zt::Port* port = device.component->lookupPort("mouse"))
            mouse.connect(*port);
        kmi.start();
        engine.port.configure({});
        engine.port.init();
        clock.announce();
        engine.port.interconnect();
        engine.port.reset(0);
    }
    ~Rig() { engine.port.terminate(); }

    // Software's receive loop: every tick, a byte waiting in KMIDATA is read, until `ticks`
    // pass without one.
    Bytes receive(uint64_t quiet = 200) {
        Bytes bytes;
        for (uint64_t idle = 0; idle < quiet; ++idle) {
            waitTicks(1);
            if (kmi.read(kSTAT) & kReceiveFull) {
                EXPECT_EQ(kmi.read(kIR) & 1, 1u) << "the receive interrupt is raised";
                EXPECT_EQ(kmi.level("intr"), zt::Signal::Set);
                bytes.push_back(kmi.read(kDATA));
                idle = 0;
            }
        }
        return bytes;
    }
    // Each host byte is written once the last one has gone; the answers are collected.
    Bytes command(const Bytes& hostBytes) {
        Bytes answers;
        for (uint32_t byte : hostBytes) {
            kmi.write(kDATA, byte);
            for (const uint32_t b : receive())
                answers.push_back(b);
        }
        return answers;
    }

    Simulation sim;
    Peripheral kmi;
    Made device;
    Clock clock;
    Engine engine;
    KeyboardStatus_93 keys;
    MouseStatus_93 mouse;
};

struct KeyboardRig : Rig {
    KeyboardRig() : Rig(&PS2Keyboard_ComponentFactoryClass_new, "ps2keyboard") {}
    Bytes press(uint32_t key) {
        keys[proto::KeyboardStatus::keyDown](static_cast<ATKeyCode>(key));
        return receive();
    }
    Bytes release(uint32_t key) {
        keys[proto::KeyboardStatus::keyUp](static_cast<ATKeyCode>(key));
        return receive();
    }
};

struct MouseRig : Rig {
    MouseRig() : Rig(&PS2Mouse_ComponentFactoryClass_new, "ps2mouse") {}
    Bytes move(int dx, int dy) {
        mouse[proto::MouseStatus::mouseMove](dx, dy);
        return receive();
    }
    Bytes button(uint8_t number, bool pressed) {
        mouse[proto::MouseStatus::mouseButton](number, pressed);
        return receive();
    }
};

void enableInterrupts(Peripheral& kmi) { kmi.write(kCR, 0x10); }

// --- Keyboard ---

struct KeyboardCommandCase {
    const char* name;
    Bytes host;
    Bytes answers;
};
const KeyboardCommandCase kKeyboardCommands[] = {
    {"Echo", {0xEE}, {0xEE}},
    {"Identify", {0xF2}, {0xFA, 0xAB, 0x83}},
    {"ScanSetQuery", {0xF0, 0x00}, {0xFA, 0xFA, 0x02}},
    {"ScanSetSelectedThenQueried", {0xF0, 0x03, 0xF0, 0x00}, {0xFA, 0xFA, 0xFA, 0xFA, 0x03}},
    {"OutOfRangeSetIsSetOne", {0xF0, 0x05, 0xF0, 0x00}, {0xFA, 0xFA, 0xFA, 0xFA, 0x01}},
    {"ResetKeepsTheSet", {0xF0, 0x03, 0xFF, 0xF0, 0x00}, {0xFA, 0xFA, 0xFA, 0xAA, 0xFA, 0xFA, 0x03}},
    {"IndicatorsAndRepeatRateTakeAnArgument", {0xED, 0x07, 0xF3, 0x20, 0xEE}, {0xFA, 0xFA, 0xFA, 0xFA, 0xEE}},
    {"ResendRepeatsTheLastByteSent", {0xEE, 0xFE, 0xF4, 0xFE}, {0xEE, 0xEE, 0xFA, 0xFA}},
    {"AnythingElseIsAcknowledged", {0x12, 0xF4}, {0xFA, 0xFA}},
};

class KeyboardCommands : public testing::TestWithParam<KeyboardCommandCase> {};

TEST_P(KeyboardCommands, AreAnsweredThroughKmiData) {
    const KeyboardCommandCase& c = GetParam();
    KeyboardRig rig;
    Bytes answers;
    rig.sim.run([&] {
        enableInterrupts(rig.kmi);
        answers = rig.command(c.host);
    });
    EXPECT_EQ(answers, c.answers);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardCommands, testing::ValuesIn(kKeyboardCommands),
                         [](const testing::TestParamInfo<KeyboardCommandCase>& i) { return std::string(i.param.name); });

struct KeyCase {
    const char* name;
    Bytes setCommand; // empty: set 2 from reset
    uint32_t key;
    Bytes make;
    Bytes brk;
};
const KeyCase kKeys[] = {
    {"Set2PrintScreen", {}, 14, {0xE0, 0x7C}, {0xE0, 0xF0, 0x7C}},
    {"Set2Escape", {}, 1, {0x76}, {0xF0, 0x76}},
    {"Set2RightCtrl", {}, 77, {0xE0, 0x14}, {0xE0, 0xF0, 0x14}},
    {"Set1PrintScreen", {0xF0, 0x01}, 14, {0xE0, 0x37}, {0xE0, 0xB7}},
    {"Set1Escape", {0xF0, 0x01}, 1, {0x01}, {0x81}},
    {"Set3PrintScreen", {0xF0, 0x03}, 14, {0x57}, {0xF0, 0x57}},
    {"Set3Escape", {0xF0, 0x03}, 1, {0x08}, {0xF0, 0x08}},
    {"Set3UpDiffersFromHome", {0xF0, 0x03}, 84, {0x63}, {0xF0, 0x63}},
    {"Set3Home", {0xF0, 0x03}, 79, {0x6E}, {0xF0, 0x6E}},
    {"Set2Key91", {}, 91, {0x5D}, {0xF0, 0x5D}},
    {"Set1Key91HasNoCode", {0xF0, 0x01}, 91, {}, {}},
    {"Set3PowerHasNoCode", {0xF0, 0x03}, 118, {}, {}},
    {"UnlistedKey", {}, 110, {}, {}},
    {"KeyOutsideTheTable", {}, 130, {}, {}},
    {"HugeKeyNumber", {}, 0xFFFFFFFF, {}, {}},
};

class KeyboardKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyboardKeys, SendMakeAndBreakCodes) {
    const KeyCase& c = GetParam();
    KeyboardRig rig;
    Bytes make, brk;
    rig.sim.run([&] {
        enableInterrupts(rig.kmi);
        rig.command(c.setCommand);
        make = rig.press(c.key);
        brk = rig.release(c.key);
    });
    EXPECT_EQ(make, c.make);
    EXPECT_EQ(brk, c.brk);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyboardKeys, testing::ValuesIn(kKeys),
                         [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// The host's byte is taken 64 ticks after KMIDATA is written and its answer's first byte goes
// out in the same call; each further byte 8 ticks after software read the one before.
TEST(PS2Keyboard, ByteTiming) {
    KeyboardRig rig;
    std::vector<uint64_t> times;
    Bytes bytes;
    rig.sim.run([&] {
        enableInterrupts(rig.kmi);
        rig.kmi.edges.clear();
        const uint64_t start = now();
        rig.kmi.write(kDATA, 0xFF);
        waitTicks(100);
        times.push_back(rig.kmi.raised("intr").front() - start);
        bytes.push_back(rig.kmi.read(kDATA));
        const uint64_t read = now();
        waitTicks(20);
        times.push_back(rig.kmi.raised("intr").back() - read);
        bytes.push_back(rig.kmi.read(kDATA));
        // A key while the line is idle and the timer stopped: 8 ticks.
        const uint64_t pressed = now();
        rig.keys[proto::KeyboardStatus::keyDown](static_cast<ATKeyCode>(1));
        waitTicks(20);
        times.push_back(rig.kmi.raised("intr").back() - pressed);
        bytes.push_back(rig.kmi.read(kDATA));
    });
    EXPECT_EQ(bytes, (Bytes{0xFA, 0xAA, 0x76}));
    EXPECT_EQ(times, (std::vector<uint64_t>{64, 8, 8}));
}

// Software holds the clock low, so everything queues: a message that does not fit the 127
// bytes the ring holds is dropped whole, a shorter one after it still fits.
TEST(PS2Keyboard, AFullQueueDropsAWholeMessage) {
    KeyboardRig rig;
    Bytes received;
    rig.sim.run([&] {
        rig.kmi.write(kCR, 0x11); // clock low: the device must not send
        for (int i = 0; i < 125; ++i)
            rig.keys[proto::KeyboardStatus::keyDown](static_cast<ATKeyCode>(21)); // "1": 16
        rig.keys[proto::KeyboardStatus::keyUp](static_cast<ATKeyCode>(14));     // E0 F0 7C: dropped
        rig.keys[proto::KeyboardStatus::keyUp](static_cast<ATKeyCode>(21));     // F0 16: fits
        rig.keys[proto::KeyboardStatus::keyDown](static_cast<ATKeyCode>(1));    // full: dropped
        waitTicks(100);
        EXPECT_EQ(rig.kmi.read(kSTAT) & kReceiveFull, 0u);
        rig.kmi.write(kCR, 0x10);
        received = rig.receive();
    });
    Bytes expected(125, 0x16);
    expected.push_back(0xF0);
    expected.push_back(0x16);
    EXPECT_EQ(received, expected);
}

// A byte from the host empties the queue: events not yet delivered are lost, the answer
// comes first.
TEST(PS2Keyboard, AHostByteDiscardsUndeliveredEvents) {
    KeyboardRig rig;
    Bytes received;
    rig.sim.run([&] {
        enableInterrupts(rig.kmi);
        rig.keys[proto::KeyboardStatus::keyDown](static_cast<ATKeyCode>(1));
        rig.keys[proto::KeyboardStatus::keyDown](static_cast<ATKeyCode>(2));
        waitTicks(20);
        rig.kmi.write(kDATA, 0xEE); // 0x76 waits in KMIDATA, 0x05 in the queue
        received = rig.receive();
    });
    EXPECT_EQ(received, (Bytes{0x76, 0xEE}));
}

// --- Mouse ---

struct MouseCommandCase {
    const char* name;
    Bytes host;
    Bytes answers;
};
const MouseCommandCase kMouseCommands[] = {
    {"StatusAfterResetAndEnable", {0xF4, 0xE9}, {0xFA, 0xFA, 0x20, 0x00, 0x00}},
    {"StatusAfterDefaults", {0xF6, 0xE9}, {0xFA, 0xFA, 0x40, 0x02, 0x64}},
    {"ResolutionSampleRateAndScaling",
     {0xE8, 0x03, 0xF3, 0x28, 0xE7, 0xE9},
     {0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0xFA, 0x10, 0x03, 0x28}},
    {"StreamModeOnAndOff", {0xEA, 0xE9, 0xF0, 0xE9}, {0xFA, 0xFA, 0x40, 0x00, 0x00, 0xFA, 0xFA, 0x00, 0x00, 0x00}},
    {"Reset", {0xF4, 0xFF, 0xE9}, {0xFA, 0xFA, 0xAA, 0x00, 0xFA, 0x00, 0x00, 0x00}},
    {"Identify", {0xF2}, {0xFA, 0x00}},
    {"WrapModeOnAndOff", {0xEE, 0xEC}, {0xFA, 0xFA}},
    {"CommandsWithoutAnAnswer", {0xEB, 0xED, 0xEF, 0xF1, 0xF7, 0xFE, 0x00, 0xE5}, {}},
};

class MouseCommands : public testing::TestWithParam<MouseCommandCase> {};

TEST_P(MouseCommands, AreAnsweredThroughKmiData) {
    const MouseCommandCase& c = GetParam();
    MouseRig rig;
    Bytes answers;
    rig.sim.run([&] {
        enableInterrupts(rig.kmi);
        answers = rig.command(c.host);
    });
    EXPECT_EQ(answers, c.answers);
}

INSTANTIATE_TEST_SUITE_P(Cases, MouseCommands, testing::ValuesIn(kMouseCommands),
                         [](const testing::TestParamInfo<MouseCommandCase>& i) { return std::string(i.param.name); });

TEST(PS2Mouse, PacketsWithClippingAndButtons) {
    MouseRig rig;
    std::vector<Bytes> packets;
    rig.sim.run([&] {
        enableInterrupts(rig.kmi);
        packets.push_back(rig.move(10, 5)); // reporting off: nothing
        packets.push_back(rig.button(3, true)); // remembered for later packets
        packets.push_back(rig.command({0xF6, 0xF4}));
        packets.push_back(rig.move(10, 5));
        packets.push_back(rig.move(300, -400));
        packets.push_back(rig.move(-300, 400));
        packets.push_back(rig.button(3, false));
        packets.push_back(rig.button(1, true));
        packets.push_back(rig.button(2, true));
        packets.push_back(rig.button(9, true)); // no such button: an unchanged packet
        packets.push_back(rig.button(1, false));
        packets.push_back(rig.move(-1, 0));
    });
    EXPECT_EQ(packets, (std::vector<Bytes>{{},
                                           {},
                                           {0xFA, 0xFA},
                                           {0x2A, 0x0A, 0xFB},
                                           {0xCA, 0xFF, 0xFF},
                                           {0xFA, 0x01, 0x01},
                                           {0x08, 0x00, 0x00},
                                           {0x09, 0x00, 0x00},
                                           {0x0D, 0x00, 0x00},
                                           {0x0D, 0x00, 0x00},
                                           {0x0C, 0x00, 0x00},
                                           {0x1C, 0xFF, 0x00}}));
}

} // namespace
