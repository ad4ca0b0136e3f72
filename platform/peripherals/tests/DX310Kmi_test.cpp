#include "platform/peripherals/DX310Kmi.h"
#include "PeripheralTestSupport.h"

#include "framework/corvan/DescriptorComponent.h"

#include <gtest/gtest.h>

int sc_main(int, char**) { return 0; }

namespace {

using namespace peripheral_test;
using namespace Tovo4_RD_Halvard_NMS;

constexpr uint32_t kCR = 0x00, kSTAT = 0x04, kDATA = 0x08, kCLKDIV = 0x0C, kIR = 0x10;

// Stands in for a PS/2 device: records every bus state and calls the host's getData and putData.
struct FakeDevice {
    FakeDevice() { port[proto::PS2Data::setClockData].bind<&FakeDevice::state>(this); }
    void state(ps2clockdata_state s) { states.push_back(s); }
    uint8_t take() { return port[proto::PS2Data::getData](); }
    void deliver(uint8_t byte) { port[proto::PS2Data::putData](byte); }
    PS2Data_93 port;
    std::vector<uint32_t> states;
};

struct Kmi {
    Kmi() : p(sim, &DX310_KMI_ComponentFactoryClass_new, "top:dx310_kmi0", "devud", {"intr"}, {{"clock", 1200}}) {
        p.made.port("ps2device").connect(device.port);
        auto* divider = static_cast<zt::DescriptorComponent&>(*p.made.component).child("clk_divider");
        divider->findPort("clk_out").connect(divided.port);
        p.start();
    }
    Simulation sim;
    Peripheral p;
    FakeDevice device;
    ClockConsumer divided;
};

TEST(DX310Kmi, RegisterMapAfterResetAndBusWidths) {
    Kmi k;
    struct Case {
        uint32_t offset;
        uint32_t value;
    };
    const Case cases[] = {
        {kCR, 0},       {kSTAT, 0x47},  {kDATA, 0},     {kCLKDIV, 0},   {kIR, 0},       {0x014, 0},
        {0xFDC, 0},     {0xFE0, 0x10},  {0xFE4, 0x63},  {0xFE8, 0x15},  {0xFEC, 0x00},  {0xFF0, 0x0D},
        {0xFF4, 0xF0},  {0xFF8, 0x05},  {0xFFC, 0xB1},
    };
    k.sim.run([&] {
        for (const Case& c : cases)
            EXPECT_EQ(k.p.read(c.offset), c.value) << std::hex << c.offset;
        uint64_t value = 0;
        EXPECT_EQ(k.p.read(kSTAT + 1, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, 0u) << "bits 15:8 of KMISTAT";
        EXPECT_EQ(k.p.read(kSTAT, 1, value), Tx_Result::OK);
        EXPECT_EQ(value, 0x47u);
        EXPECT_EQ(k.p.write(kDATA + 1, 0x12, 1), Tx_Result::SLVERR);
        EXPECT_EQ(k.p.write(kCR + 2, 0x12, 2), Tx_Result::SLVERR);
        EXPECT_EQ(k.p.write(kCR, 0x12, 8), Tx_Result::SLVERR);
        EXPECT_EQ(k.p.read(kCR, 8, value), Tx_Result::SLVERR);
        EXPECT_EQ(k.p.read(kCR + 2, 4, value), Tx_Result::SLVERR);
        EXPECT_EQ(k.p.read(kCR), 0u) << "refused writes change nothing";
        // Narrow writes at a word count with their low byte only.
        EXPECT_EQ(k.p.write(kCR, 0xE4, 1), Tx_Result::OK);
        EXPECT_EQ(k.p.read(kCR), 0xE4u);
        EXPECT_EQ(k.p.write(kCR, 0x3F24, 2), Tx_Result::OK);
        EXPECT_EQ(k.p.read(kCR), 0x24u);
        // Read-only and undecoded offsets ignore writes.
        for (uint32_t offset : {kSTAT, kIR, 0xFE0u, 0x014u})
            EXPECT_EQ(k.p.write(offset, 0xFF), Tx_Result::OK) << std::hex << offset;
        EXPECT_EQ(k.p.read(0xFE0), 0x10u);
    });
    EXPECT_EQ(k.p.viewNames(),
              (std::vector<std::string>{"KMICR", "KMISTAT", "KMIDATA", "KMICLKDIV", "KMIIR", "KMIPeriphID0",
                                        "KMIPeriphID1", "KMIPeriphID2", "KMIPeriphID3", "KMICorletID0", "KMICorletID1",
                                        "KMICorletID2", "KMICorletID3", "ETFR"}));
}

// The transmit interrupt is pending from reset: enabling it raises intr at once; the level is
// driven on changes only.
TEST(DX310Kmi, InterruptsAndTheLinesSoftwareForces) {
    Kmi k;
    std::vector<uint32_t> seen;
    k.sim.run([&] {
        k.p.edges.clear();
        k.device.states.clear();
        k.p.write(kCR, 0x08);
        seen.push_back(k.p.read(kIR));
        k.p.write(kCR, 0x18); // still pending: no new edge
        k.p.write(kCR, 0x01); // clock low: inhibit, interrupts off
        seen.push_back(k.p.read(kSTAT));
        k.p.write(kCR, 0x02); // data low: host request
        seen.push_back(k.p.read(kSTAT));
        k.p.write(kCR, 0x03);
        k.p.write(kCR, 0x00); // nothing to send, nothing received: idle
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x02, 0x45, 0x46}));
    EXPECT_EQ(k.p.edges.size(), 2u);
    EXPECT_EQ(k.p.raised("intr").size(), 1u);
    EXPECT_EQ(k.p.level("intr"), zt::Signal::Clear);
    EXPECT_EQ(k.device.states, (std::vector<uint32_t>{2, 2, 0, 1, 1, 2}));
}

// A byte each way through the fake device, with the status, parity and flow control software sees.
TEST(DX310Kmi, BytesBothWaysWithFlowControl) {
    Kmi k;
    std::vector<uint32_t> seen;
    k.sim.run([&] {
        k.p.write(kCR, 0x18);
        k.p.write(kDATA, 0x11);
        k.p.write(kDATA, 0xF2); // replaces the first: the device gets only this one
        k.device.states.clear();
        seen.push_back(k.p.read(kSTAT) & 0x60);
        seen.push_back(k.p.read(kIR));
        seen.push_back(k.device.take());
        seen.push_back(k.p.read(kSTAT) & 0x60);
        seen.push_back(k.p.read(kIR));

        k.device.deliver(0x03);
        seen.push_back(k.p.read(kSTAT) & 0x14); // receive full, parity set: two ones
        k.device.deliver(0x77);                 // receive register full: lost
        seen.push_back(k.p.viewRead("KMIDATA"));
        uint32_t peeked = 0;
        EXPECT_EQ(k.p.master.plainRead(kDATA, peeked, true), Tx_Result::OK);
        seen.push_back(peeked);
        seen.push_back(k.p.read(kSTAT) & 0x10); // a debugger's reads leave it full
        seen.push_back(k.p.read(kDATA));
        seen.push_back(k.p.read(kSTAT) & 0x10);
        k.device.deliver(0x01);
        seen.push_back(k.p.read(kSTAT) & 0x04); // one one: parity clear
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x20, 0x00, 0xF2, 0x40, 0x02, 0x14, 0x03, 0x03, 0x10, 0x03, 0x00, 0x00}));
    // getData: idle; putData: inhibit (twice); KMIDATA read: idle; putData: inhibit.
    EXPECT_EQ(k.device.states, (std::vector<uint32_t>{2, 0, 0, 2, 0}));
    EXPECT_EQ(k.p.level("intr"), zt::Signal::Set);
}

TEST(DX310Kmi, TheDividerFollowsTheDivisorWhenItIsRead) {
    Kmi k;
    std::vector<double> rates;
    k.sim.run([&] {
        rates.push_back(k.divided.rate());
        k.p.write(kCLKDIV, 0x15);
        rates.push_back(k.divided.rate());
        EXPECT_EQ(k.p.read(kCLKDIV), 0x5u);
        rates.push_back(k.divided.rate());
    });
    EXPECT_EQ(rates, (std::vector<double>{1200, 1200, 200}));
}

// Neither a read of KMIDATA nor the device taking a byte may tell the device "idle" while that
// would lose a byte: a byte written but not yet taken, or a received byte not yet read.
TEST(DX310Kmi, BusStatesNeverLoseAByte) {
    Kmi k;
    std::vector<uint32_t> seen;
    k.sim.run([&] {
        k.device.deliver(0x76);  // waits in KMIDATA
        k.p.write(kDATA, 0xEE);  // software answers before reading it
        k.device.states.clear();
        seen.push_back(k.p.read(kDATA));
        seen.push_back(k.device.take());
        seen.push_back(k.p.read(kSTAT) & 0x60);
        k.device.deliver(0xFA);
        k.p.write(kDATA, 0xF4);
        seen.push_back(k.device.take());
        seen.push_back(k.p.read(kDATA));
    });
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x76, 0xEE, 0x40, 0xF4, 0xFA}));
    // The read keeps the request; the first take finds nothing waiting (idle); the second
    // finds 0xFA unread (inhibit) until software reads it.
    EXPECT_EQ(k.device.states, (std::vector<uint32_t>{1, 2, 0, 1, 0, 2}));
}

} // namespace
