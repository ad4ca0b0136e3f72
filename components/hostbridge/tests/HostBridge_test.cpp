#include "components/hostbridge/EthernetFrame.h"
#include "components/hostbridge/HostBridge.h"
#include "components/hostbridge/UserNet.h"
#include "components/hostbridge/VEPTun.h"
#include "framework/timing/tests/TimingTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

using namespace timing_test;
using Eth = glue::proto::VirtualEthernet;
using State = glue::proto::ValueStatePort64;
using Bytes = std::vector<uint8_t>;

// A back end whose host side is the test: frames sent to the host are recorded, frames put in
// its inbox are queued toward the guest by its worker thread.
class TestBackend : public VEPBackend {
public:
    TestBackend(zt::SimulationContext* context, HostBridgeComponent& bridge)
        : VEPBackend(context, bridge, bridge.ethPort(), 0) {}
    ~TestBackend() override { stopWorker(); }

    bool sendToHost(const uint8_t* bytes, uint32_t length, uint32_t*) override {
        toHost.emplace_back(bytes, bytes + length);
        return accept;
    }
    void pollOnce() override {
        std::vector<Bytes> frames;
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.swap(inbox);
        }
        for (const Bytes& frame : frames)
            queued += queueToGuest(frame.data(), uint32_t(frame.size())) ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bool setOffload(uint32_t value) override {
        offloadWrites.push_back(value);
        return VEPBackend::setOffload(value);
    }
    uint32_t getState3() override { return 33; }
    uint64_t getState4() override { return 0x0002f7ef0002; }

    void fromHost(const Bytes& frame) {
        std::lock_guard<std::mutex> lock(mutex);
        inbox.push_back(frame);
    }

    bool accept = true;
    std::vector<Bytes> toHost;
    std::vector<uint32_t> offloadWrites;
    std::atomic<int> queued{0};
    std::mutex mutex;
    std::vector<Bytes> inbox;
};

// One simulation per process (each test runs in its own); several benches share it.
Simulation& simulation() {
    static Simulation sim;
    return sim;
}

// A bridge in a running simulation with a device on its ports and its messages recorded.
struct Bench {
    explicit Bench(const std::map<std::string, std::string>& values = {}, bool bindDevice = true) {
        zt::Params params;
        for (const auto& [key, value] : values)
            params[key] = value;
        bridge = sim.make<HostBridgeComponent>("top:hostbridge", params);
        engine = std::make_unique<Engine>(*bridge);
        engine->port.message.bind<&Bench::record>(this);
        device.connect(bridge->findPort("eth"));
        if (bindDevice)
            device[Eth::sendToMaster].bind<&Bench::receive>(this);
        state.connect(bridge->findPort("state"));
        engine->port.configure(params);
        engine->port.init();
    }
    ~Bench() { engine->port.terminate(); }

    void record(const std::string& text, int32_t level) { messages.push_back(std::to_string(level) + " " + text); }
    void receive(EthernetFrame* frame) { received.emplace_back(frame->data, frame->data + frame->size); }

    TestBackend& useTestBackend() {
        auto backend = std::make_unique<TestBackend>(&sim.context, *bridge);
        TestBackend& made = *backend;
        bridge->adoptBackend(std::move(backend));
        return made;
    }
    void send(Bytes frame) {
        EthernetFrame f(frame.data(), int32_t(frame.size()));
        device[Eth::sendToSlave](&f);
    }
    uint64_t read(uint64_t which) {
        state[State::setValue](which);
        return state[State::getValue]();
    }
    void write(uint64_t which, uint64_t value) {
        state[State::setValue](which);
        state[State::setValue](value);
    }
    std::string registerText() {
        std::string text;
        EXPECT_EQ(bridge->dovi().RegisterReadString(0, text, false), vuruvi::DOVI_STATUS_OK);
        return text;
    }

    Simulation& sim = simulation();
    std::unique_ptr<HostBridgeComponent> bridge;
    std::unique_ptr<Engine> engine;
    VirtualEthernet device;
    zt::ValueStatePort64 state;
    std::vector<std::string> messages;
    std::vector<Bytes> received;
};

Bytes frameOf(size_t length, uint8_t seed) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t(seed + i);
    return bytes;
}

TEST(HostBridge, WithoutABackEndWarnsOnceDropsFramesAndReadsZero) {
    Bench b;
    b.send(frameOf(60, 1));
    b.send(frameOf(60, 2));
    for (uint64_t s = 1; s <= 4; ++s)
        EXPECT_EQ(b.read(s), 0u) << s;
    b.write(1, 2);
    EXPECT_EQ(b.messages, std::vector<std::string>{"0 hostbridge: No TAP device is specified"});
}

TEST(HostBridge, InvalidStatesWarn) {
    Bench b;
    b.useTestBackend();
    b.state[State::setValue](5);
    EXPECT_EQ(b.state[State::getValue](), 0u);
    b.write(1, 7);
    b.write(3, 1);
    b.write(4, 1);
    EXPECT_EQ(b.messages, (std::vector<std::string>{
                              "0 hostbridge: Specify invalid state #5", "0 hostbridge: Retrieve invalid state #0",
                              "0 hostbridge: Ignore setting on state #1", "0 hostbridge: Ignore setting on state #3",
                              "0 hostbridge: Ignore setting on state #4"}));
}

TEST(HostBridge, StateProtocolStartsStopsAndAgreesOnOffload) {
    Bench b;
    TestBackend& backend = b.useTestBackend();
    EXPECT_EQ(b.read(1), 1u);
    b.write(1, 2);
    EXPECT_EQ(b.read(1), 2u);
    b.write(1, 2); // a start while running stops first
    EXPECT_EQ(b.read(1), 2u);
    b.write(1, 1);
    EXPECT_EQ(b.read(1), 1u);
    b.write(2, 0); // the stored value: nothing is called
    b.write(2, 6);
    b.write(2, 6);
    EXPECT_EQ(backend.offloadWrites, std::vector<uint32_t>{6});
    EXPECT_EQ(b.read(2), 6u);
    EXPECT_EQ(b.read(3), 33u);
    EXPECT_EQ(b.read(4), 0x0002f7ef0002u);
    EXPECT_TRUE(b.messages.empty());
}

TEST(HostBridge, FramesCrossBothWays) {
    Bench b;
    TestBackend& backend = b.useTestBackend();
    b.send(frameOf(60, 1));
    backend.accept = false;
    b.send(frameOf(1514, 2));
    ASSERT_EQ(backend.toHost.size(), 2u);
    EXPECT_EQ(backend.toHost[0], frameOf(60, 1));
    EXPECT_EQ(b.messages, std::vector<std::string>{"0 hostbridge: Failed to send ethernet frame, size=1514"});

    b.write(1, 2);
    b.sim.run([&] {
        for (uint8_t n = 0; n < 50; ++n)
            backend.fromHost(frameOf(60 + n, n));
        // The worker runs in real time: the simulation waits for it.
        for (int i = 0; i < 2000 && b.received.size() < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS));
        }
    });
    ASSERT_EQ(b.received.size(), 50u);
    for (uint8_t n = 0; n < 50; ++n)
        EXPECT_EQ(b.received[n], frameOf(60 + n, n));
}

// Frames queued while the device has not bound "sendToMaster" are consumed and dropped; a
// stop or restart discards what was not delivered.
TEST(HostBridge, UnboundDeviceAndRestartDiscard) {
    Bench b({}, false);
    TestBackend& backend = b.useTestBackend();
    b.write(1, 2);
    auto queueAndWait = [&](int count) {
        const int before = backend.queued;
        for (int n = 0; n < count; ++n)
            backend.fromHost(frameOf(64, uint8_t(n)));
        for (int i = 0; i < 2000 && backend.queued < before + count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(backend.queued, before + count);
    };
    queueAndWait(2);
    backend.deliverQueued();
    b.device[Eth::sendToMaster].bind<&Bench::receive>(&b);
    backend.deliverQueued();
    EXPECT_TRUE(b.received.empty());

    queueAndWait(3);
    b.write(1, 2); // restart
    backend.deliverQueued();
    EXPECT_TRUE(b.received.empty());
    queueAndWait(1);
    b.write(1, 1); // stop
    backend.deliverQueued();
    EXPECT_TRUE(b.received.empty());

    b.write(1, 2);
    queueAndWait(1);
    backend.deliverQueued();
    EXPECT_EQ(b.received.size(), 1u);
}

TEST(HostBridge, RegisterTextAndDebugName) {
    Bench tap(std::map<std::string, std::string>{{"interfaceName", "bad/name"}});
    EXPECT_EQ(tap.registerText(), "Only valid for user-mode networking");
    Bench user(std::map<std::string, std::string>{{"userNetworking", "true"}});
    EXPECT_EQ(user.registerText(), "");

    zt::Component owner("top:virtio", &tap.sim.context);
    zt::ComponentFactory* factory = createHostBridgeComponentFactory(&owner);
    std::unique_ptr<zt::ComponentBase> made(factory->instantiate("top:virtio:hostbridge", &tap.sim.context, {}));
    factory->release();
    zt::DoviInterfaceMap map;
    owner.populateDoviMap(map, "");
    EXPECT_EQ(map.count("virtio.hostbridge"), 1u);
}

// Opening fails the same way without privileges or with a name the kernel refuses: the error
// names the device and the reason, and the bridge goes on without a back end, quietly.
TEST(HostBridge, TapThatCannotOpenLeavesNoBackEnd) {
    for (const char* name : {"bad/name", "a-name-longer-than-ifnamsiz"}) {
        Bench b(std::map<std::string, std::string>{{"interfaceName", name}});
        EXPECT_EQ(b.bridge->backend(), nullptr);
        ASSERT_EQ(b.messages.size(), 1u) << name;
        const std::string prefix = std::string("-1 hostbridge: Failed to open TAP at /dev/net/tun ('") + name + "'), Error=";
        EXPECT_EQ(b.messages[0].substr(0, prefix.size()), prefix);
        EXPECT_TRUE(testing::internal::RE::FullMatch(b.messages[0].substr(prefix.size()), "[0-9]+ \\(.+\\)"))
            << b.messages[0];
        b.send(frameOf(60, 0));
        EXPECT_EQ(b.read(1), 0u);
        EXPECT_EQ(b.messages.size(), 1u);
    }
    Bench b(std::map<std::string, std::string>{{"interfaceName", "a-name-longer-than-ifnamsiz"}});
    EXPECT_EQ(b.messages.at(0).substr(b.messages[0].find("Error=")), "Error=36 (File name too long)");
}

// A frame the TAP did not take is a failure the bridge reports, not a success.
TEST(HostBridge, TapWriteThatFailsIsReported) {
    Bench b;
    b.bridge->adoptBackend(std::make_unique<VEPTun>(&b.sim.context, *b.bridge, "tap9", b.bridge->ethPort(), 0));
    b.send(frameOf(60, 0));
    EXPECT_EQ(b.messages, std::vector<std::string>{"0 hostbridge: Failed to send ethernet frame, size=60"});
    b.write(2, 5);
    EXPECT_EQ(b.read(2), 0u);
    EXPECT_EQ(b.messages.back(), "1 hostbridge: Reconfigure TAP 'tap9'");
}

// Runs the simulation, in real time, until the device has received what `done` waits for.
template <class Done>
bool runUntil(Bench& b, Done done, int milliseconds = 3000) {
    bool met = false;
    b.sim.run([&] {
        for (int i = 0; i < milliseconds && !(met = done()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sc_core::wait(sc_core::sc_time(1, sc_core::SC_MS));
        }
    });
    return met;
}

Bytes arpRequest(const uint8_t (&senderIp)[4], const uint8_t (&targetIp)[4]) {
    Bytes f = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0, 0, 0, 0, 0x01, 0x08, 0x06, 0, 1, 0x08, 0, 6, 4, 0, 1,
               0x02, 0, 0, 0, 0, 0x01};
    f.insert(f.end(), senderIp, senderIp + 4);
    f.insert(f.end(), 6, 0);
    f.insert(f.end(), targetIp, targetIp + 4);
    return f;
}

bool isArp(const Bytes& f, uint8_t op, const uint8_t (&senderIp)[4]) {
    return f.size() >= 42 && f[12] == 0x08 && f[13] == 0x06 && f[21] == op && std::equal(senderIp, senderIp + 4, &f[28]);
}

TEST(UserNet, TheGatewayAnswersArp) {
    Bench b(std::map<std::string, std::string>{{"userNetworking", "true"}, {"userNetSubnet", "10.9.8.0/24"}});
    b.write(1, 2);
    const uint8_t guest[4] = {10, 9, 8, 1}, gateway[4] = {10, 9, 8, 254};
    b.send(arpRequest(guest, gateway));
    ASSERT_TRUE(runUntil(b, [&] { return !b.received.empty(); }));
    EXPECT_TRUE(isArp(b.received[0], 2, gateway));
    EXPECT_TRUE(b.messages.empty());
}

Bytes dhcpDiscover() {
    Bytes bootp(240, 0);
    bootp[0] = 1, bootp[1] = 1, bootp[2] = 6;
    bootp[4] = 0x12, bootp[5] = 0x34, bootp[6] = 0x56, bootp[7] = 0x78; // transaction id
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x01};
    std::copy(mac, mac + 6, &bootp[28]);
    const uint8_t cookie[4] = {99, 130, 83, 99};
    std::copy(cookie, cookie + 4, &bootp[236]);
    for (uint8_t option : {53, 1, 1, 255})
        bootp.push_back(option);
    const size_t udpLength = 8 + bootp.size(), ipLength = 20 + udpLength;
    Bytes f = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0, 0, 0, 0, 0x01, 0x08, 0x00};
    Bytes ip = {0x45, 0, uint8_t(ipLength >> 8), uint8_t(ipLength), 0, 0, 0, 0, 64, 17, 0, 0, 0, 0, 0, 0,
                255, 255, 255, 255};
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum += uint32_t(ip[i] << 8 | ip[i + 1]);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    ip[10] = uint8_t(~sum >> 8), ip[11] = uint8_t(~sum);
    f.insert(f.end(), ip.begin(), ip.end());
    const Bytes udp = {0, 68, 0, 67, uint8_t(udpLength >> 8), uint8_t(udpLength), 0, 0};
    f.insert(f.end(), udp.begin(), udp.end());
    f.insert(f.end(), bootp.begin(), bootp.end());
    return f;
}

// Until the NAT's own DHCP server is built, the guest's address comes from libslirp's: the
// first address of the subnet, offered from the gateway.
TEST(UserNet, DhcpOffersTheFirstAddress) {
    Bench b(std::map<std::string, std::string>{{"userNetworking", "true"}});
    b.write(1, 2);
    b.send(dhcpDiscover());
    ASSERT_TRUE(runUntil(b, [&] { return !b.received.empty(); }));
    const Bytes& offer = b.received[0];
    ASSERT_GE(offer.size(), 14u + 20 + 8 + 240);
    EXPECT_EQ(offer[23], 17); // UDP
    const uint8_t* bootp = &offer[14 + 20 + 8];
    EXPECT_EQ(bootp[0], 2); // reply
    const uint8_t offered[4] = {172, 20, 51, 1}, server[4] = {172, 20, 51, 254};
    EXPECT_TRUE(std::equal(offered, offered + 4, bootp + 16));
    EXPECT_TRUE(std::equal(server, server + 4, &offer[26]));
}

// A forwarded port listens on the loopback interface, moves past a busy port, is listed in
// the register, and a host client reaching it makes the gateway look for the guest.
TEST(UserNet, ForwardedPortPastABusyOne) {
    const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    ::getsockname(busy, reinterpret_cast<sockaddr*>(&address), &size);
    const int taken = ntohs(address.sin_port);

    Bench b(std::map<std::string, std::string>{{"userNetworking", "true"},
                                               {"userNetPorts", std::to_string(taken) + "=22,8022,99999=1"}});
    b.write(1, 2);
    const std::string text = b.registerText();
    const int bound = std::atoi(text.c_str());
    EXPECT_GT(bound, taken);
    EXPECT_EQ(text, std::to_string(bound) + "=22");
    EXPECT_EQ(b.messages, (std::vector<std::string>{
                              "1 hostbridge: ...binding to port " + std::to_string(bound) + " instead",
                              "0 hostbridge: Unable to find '=' in port specification '8022'",
                              "0 hostbridge: Unable to parse IP & Port specification '99999'"}));

    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    address.sin_port = htons(uint16_t(bound));
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const uint8_t gateway[4] = {172, 20, 51, 254};
    ASSERT_TRUE(runUntil(b, [&] { return !b.received.empty(); }));
    EXPECT_TRUE(isArp(b.received[0], 1, gateway));
    ::close(client);
    ::close(busy);
}

} // namespace
