#include "platform/peripherals/Ps2Devices.h"

#include "framework/component/Banner.h"
#include "platform/ClockTimerThread.h"
#include "vuruvi/Dovi.h"

#include <algorithm>

namespace Tovo4_RD_Halvard_NMS {

namespace {

constexpr uint32_t kInhibit = 0, kHostRequest = 1, kIdle = 2;
// Ticks of clk_in before the device takes the host's byte, and before it sends one of its own.
constexpr uint32_t kTakeDelay = 64, kSendDelay = 8;
constexpr uint8_t kAck = 0xFA;
constexpr uint32_t kKeys = 130;

// Make codes by key number, one column per set; 0: no code in that set; 0xE0xx: the prefix E0,
// then xx. Break codes follow by rule (scanCode below).
struct KeyRow {
    uint8_t key;
    uint16_t set[3];
};
constexpr uint16_t E0(uint8_t code) { return uint16_t(0xE000 | code); }
const KeyRow kScanCodes[] = {
    {1, {0x01, 0x76, 0x08}},         {2, {0x3B, 0x05, 0x07}},         {3, {0x3C, 0x06, 0x0F}},
    {4, {0x3D, 0x04, 0x17}},         {5, {0x3E, 0x0C, 0x1F}},         {6, {0x3F, 0x03, 0x27}},
    {7, {0x40, 0x0B, 0x2F}},         {8, {0x41, 0x83, 0x37}},         {9, {0x42, 0x0A, 0x3F}},
    {10, {0x43, 0x01, 0x47}},        {11, {0x44, 0x09, 0x4F}},        {12, {0x57, 0x78, 0x56}},
    {13, {0x58, 0x07, 0x5E}},        {14, {E0(0x37), E0(0x7C), 0x57}}, {15, {0x46, 0x7E, 0x5F}},
    {16, {E0(0x46), E0(0x7E), 0x62}}, {20, {0x29, 0x0E, 0x0E}},        {21, {0x02, 0x16, 0x16}},
    {22, {0x03, 0x1E, 0x1E}},        {23, {0x04, 0x26, 0x26}},        {24, {0x05, 0x25, 0x25}},
    {25, {0x06, 0x2E, 0x2E}},        {26, {0x07, 0x36, 0x36}},        {27, {0x08, 0x3D, 0x3D}},
    {28, {0x09, 0x3E, 0x3E}},        {29, {0x0A, 0x46, 0x46}},        {30, {0x0B, 0x45, 0x45}},
    {31, {0x0C, 0x4E, 0x4E}},        {32, {0x0D, 0x55, 0x55}},        {33, {0x0E, 0x66, 0x66}},
    {34, {0x0F, 0x0D, 0x0D}},        {35, {0x10, 0x15, 0x15}},        {36, {0x11, 0x1D, 0x1D}},
    {37, {0x12, 0x24, 0x24}},        {38, {0x13, 0x2D, 0x2D}},        {39, {0x14, 0x2C, 0x2C}},
    {40, {0x15, 0x35, 0x35}},        {41, {0x16, 0x3C, 0x3C}},        {42, {0x17, 0x43, 0x43}},
    {43, {0x18, 0x44, 0x44}},        {44, {0x19, 0x4D, 0x4D}},        {45, {0x1A, 0x54, 0x54}},
    {46, {0x1B, 0x5B, 0x5B}},        {47, {0x2B, 0x61, 0x5C}},        {48, {0x1D, 0x14, 0x11}},
    {49, {0x1E, 0x1C, 0x1C}},        {50, {0x1F, 0x1B, 0x1B}},        {51, {0x20, 0x23, 0x23}},
    {52, {0x21, 0x2B, 0x2B}},        {53, {0x22, 0x34, 0x34}},        {54, {0x23, 0x33, 0x33}},
    {55, {0x24, 0x3B, 0x3B}},        {56, {0x25, 0x42, 0x42}},        {57, {0x26, 0x4B, 0x4B}},
    {58, {0x27, 0x4C, 0x4C}},        {59, {0x28, 0x52, 0x52}},        {60, {0x1C, 0x5A, 0x5A}},
    {61, {0x2A, 0x12, 0x12}},        {62, {0x2C, 0x1A, 0x1A}},        {63, {0x2D, 0x22, 0x22}},
    {64, {0x2E, 0x21, 0x21}},        {65, {0x2F, 0x2A, 0x2A}},        {66, {0x30, 0x32, 0x32}},
    {67, {0x31, 0x31, 0x31}},        {68, {0x32, 0x3A, 0x3A}},        {69, {0x33, 0x41, 0x41}},
    {70, {0x34, 0x49, 0x49}},        {71, {0x35, 0x4A, 0x4A}},        {72, {0x36, 0x59, 0x59}},
    {73, {0x3A, 0x58, 0x14}},        {74, {0x38, 0x11, 0x19}},        {75, {0x39, 0x29, 0x29}},
    {76, {E0(0x38), E0(0x11), 0x39}}, {77, {E0(0x1D), E0(0x14), 0x58}}, {78, {E0(0x52), E0(0x70), 0x67}},
    {79, {E0(0x47), E0(0x6C), 0x6E}}, {80, {E0(0x49), E0(0x7D), 0x6F}}, {81, {E0(0x53), E0(0x71), 0x64}},
    {82, {E0(0x4F), E0(0x69), 0x65}}, {83, {E0(0x51), E0(0x7A), 0x6D}},
    // Up is 0x63 in set 3; 0x6E is Home's.
    {84, {E0(0x48), E0(0x75), 0x63}}, {85, {E0(0x4B), E0(0x6B), 0x61}}, {86, {E0(0x50), E0(0x72), 0x60}},
    {87, {E0(0x4D), E0(0x74), 0x6A}}, {88, {0x45, 0x77, 0x76}},        {89, {E0(0x35), E0(0x4A), 0x77}},
    {90, {0x37, 0x7C, 0x7E}},        {91, {0x00, 0x5D, 0x00}},        {92, {0x47, 0x6C, 0x6C}},
    {93, {0x48, 0x75, 0x75}},        {94, {0x49, 0x7D, 0x7D}},        {95, {0x4A, 0x7B, 0x84}},
    {96, {0x4B, 0x6B, 0x6B}},        {97, {0x4C, 0x73, 0x73}},        {98, {0x4D, 0x74, 0x74}},
    {99, {0x4E, 0x79, 0x7C}},        {100, {0x4F, 0x69, 0x69}},       {101, {0x50, 0x72, 0x72}},
    {102, {0x51, 0x7A, 0x7A}},       {103, {E0(0x1C), E0(0x5A), 0x79}}, {104, {0x52, 0x70, 0x70}},
    {105, {0x53, 0x71, 0x71}},       {107, {E0(0x5B), E0(0x1F), 0x8B}}, {108, {E0(0x5C), E0(0x27), 0x8C}},
    {118, {E0(0x5E), E0(0x37), 0x00}}, {119, {E0(0x5F), E0(0x3F), 0x54}}, {120, {E0(0x63), E0(0x5E), 0x00}},
};

// The make code of every key number in each set, filled once from the rows.
struct MakeCodes {
    uint16_t code[3][kKeys] = {};
    MakeCodes() {
        for (const KeyRow& row : kScanCodes)
            for (uint32_t s = 0; s < 3; ++s)
                code[s][row.key] = row.set[s];
    }
};
const MakeCodes& makeCodes() {
    static const MakeCodes codes;
    return codes;
}

template <class Device>
Device& device(zt::DescriptorComponent& c) {
    return static_cast<Device&>(c);
}

const zt::ComponentBehaviours kBehaviours = [] {
    zt::ComponentBehaviours b;
    b.init = [](zt::DescriptorComponent& c) { device<PS2Device>(c).onInit(); };
    b.reset = [](zt::DescriptorComponent& c, int32_t) { device<PS2Device>(c).onReset(); };
    b.initPlacement = zt::Placement::AfterWalk;
    b.resetPlacement = zt::Placement::AfterWalk;
    return b;
}();

const char kDescription[] =
    "Interface component, which takes the keypress/release signals from the Visualisation component and translates "
    "them into clocked PS2Data signals which can be routed to a DX310_KMI component.";

zt::ComponentDescriptor describe(const char* type, zt::PortRow input) {
    zt::ComponentDescriptor d;
    d.type = type;
    d.description = kDescription;
    PropertyValues properties{type, kDescription, "Peripheral"};
    properties.version = keepText(zt::versionText());
    d.properties = standardProperties(properties);
    d.ports.push_back({"clk_in", &zt::makePort<ClockSignal_93>});
    d.ports.push_back({"ps2", &zt::makePort<PS2Data_93>});
    d.ports.push_back(std::move(input));
    d.ports.push_back({"timer_callback", &zt::makePort<TimerCallback_93>, 0, true});
    d.ports.push_back({"timer_control", &zt::makePort<TimerControl_93>, 0, true});
    d.children = {{"ps2_clocktimer", &ClockTimerThread_ComponentFactoryClass_new, {}}};
    d.connections = {{"clk_in", "ps2_clocktimer.clk_in"},
                     {"ps2_clocktimer.timer_callback", "timer_callback"},
                     {"timer_control", "ps2_clocktimer.timer_control"}};
    d.behaviours = &kBehaviours;
    return d;
}

const zt::ComponentDescriptor kKeyboard = describe("PS2Keyboard", {"keyboard", &zt::makePort<KeyboardStatus_93>});
const zt::ComponentDescriptor kMouse = describe("PS2Mouse", {"mouse", &zt::makePort<MouseStatus_93>});

} // namespace

ScanCode scanCode(uint32_t key, uint32_t set, bool press) {
    ScanCode out{};
    if (key >= kKeys || set < 1 || set > 3)
        return out;
    const uint16_t make = makeCodes().code[set - 1][key];
    if (make == 0)
        return out;
    if (make > 0xFF)
        out.bytes[out.length++] = 0xE0;
    const uint8_t code = static_cast<uint8_t>(make);
    if (press)
        out.bytes[out.length++] = code;
    else if (set == 1)
        out.bytes[out.length++] = static_cast<uint8_t>(code | 0x80);
    else {
        out.bytes[out.length++] = 0xF0;
        out.bytes[out.length++] = code;
    }
    return out;
}

// --- Shared by both devices ---

PS2Device::PS2Device(const zt::ComponentDescriptor& descriptor, const std::string& instanceName,
                     zt::SimulationContext* context, const zt::Params& params)
    : zt::DescriptorComponent(descriptor, instanceName.c_str(), context, params) {
    portAs<PS2Data_93>(*this, "ps2")[proto::PS2Data::setClockData].bind<&PS2Device::busState>(this);
    static_cast<TimerCallback_93&>(*internalPort("timer_callback"))[proto::TimerCallback::signal]
        .bind<&PS2Device::tick>(this);
}

PS2Device::~PS2Device() = default;

TimerControl_93& PS2Device::timer() { return *static_cast<TimerControl_93*>(internalPort("timer_control")); }

void PS2Device::onInit() {
    inCallback_ = false;
    clearQueue();
    lastSent_ = 0;
    if (!stateSeen_)
        hostRequest_ = idle_ = false;
}

// A bus state seen before the reset stays: the controller may have been reset first.
void PS2Device::onReset() {
    inCallback_ = false;
    clearQueue();
    lastSent_ = 0;
    if (const uint32_t ticks = period())
        timer()[proto::TimerControl::set](ticks);
    else
        timer()[proto::TimerControl::cancel]();
}

uint32_t PS2Device::period() const {
    if (hostRequest_)
        return kTakeDelay;
    return idle_ && queued_ > 0 ? kSendDelay : 0;
}

// Inside the callback only the flags change: its result carries the next delay.
void PS2Device::busState(ps2clockdata_state state) {
    hostRequest_ = state == kHostRequest;
    idle_ = state == kIdle;
    stateSeen_ = true;
    if (inCallback_)
        return;
    if (const uint32_t ticks = period())
        timer()[proto::TimerControl::set](ticks);
    else
        timer()[proto::TimerControl::cancel]();
}

void PS2Device::send(const uint8_t* bytes, size_t n) {
    if (idle_ && !inCallback_ && !timer()[proto::TimerControl::isSet]())
        timer()[proto::TimerControl::set](kSendDelay);
    if (queued_ + n > kRingSize - 1)
        return;
    for (size_t i = 0; i < n; ++i) {
        ring_[writeIndex_] = bytes[i];
        writeIndex_ = (writeIndex_ + 1) % kRingSize;
    }
    queued_ += static_cast<uint32_t>(n);
}

// The host's byte first: taking it empties the ring, so its answer is the next thing sent.
// The answer's first byte goes out in the same call when the host is ready for it.
uint32_t PS2Device::tick() {
    inCallback_ = true;
    if (hostRequest_) {
        const uint8_t byte = portAs<PS2Data_93>(*this, "ps2")[proto::PS2Data::getData]();
        clearQueue();
        command(byte);
    }
    if (idle_ && queued_ > 0) {
        const uint8_t byte = ring_[readIndex_];
        readIndex_ = (readIndex_ + 1) % kRingSize;
        --queued_;
        lastSent_ = byte;
        portAs<PS2Data_93>(*this, "ps2")[proto::PS2Data::putData](byte);
    }
    inCallback_ = false;
    return period();
}

// --- Keyboard ---

Component__PS2Keyboard::Component__PS2Keyboard(const std::string& instanceName, zt::SimulationContext* context,
                                               const zt::Params& params)
    : PS2Device(kKeyboard, instanceName, context, params) {
    auto& keyboard = portAs<KeyboardStatus_93>(*this, "keyboard");
    keyboard[proto::KeyboardStatus::keyDown].bind(
        this, [](void* self, ATKeyCode key) { static_cast<Component__PS2Keyboard*>(self)->key(key, true); });
    keyboard[proto::KeyboardStatus::keyUp].bind(
        this, [](void* self, ATKeyCode key) { static_cast<Component__PS2Keyboard*>(self)->key(key, false); });
}

Component__PS2Keyboard::~Component__PS2Keyboard() = default;

void Component__PS2Keyboard::onInit() {
    PS2Device::onInit();
    scanSet_ = 2;
    argumentExpected_ = false;
    lastCommand_ = 0;
}

void Component__PS2Keyboard::onReset() {
    PS2Device::onReset();
    scanSet_ = 2;
    argumentExpected_ = false;
    lastCommand_ = 0;
}

// Keys go out whatever the command state: no typematic repeat, no enable state.
void Component__PS2Keyboard::key(uint32_t code, bool press) {
    const ScanCode c = scanCode(code, scanSet_, press);
    if (c.length)
        send(c.bytes, c.length);
}

void Component__PS2Keyboard::command(uint8_t byte) {
    if (!argumentExpected_)
        lastCommand_ = byte;
    switch (lastCommand_) {
    case 0xED: // indicators
    case 0xF3: // repeat rate: the argument is acknowledged and ignored
        argumentExpected_ = !argumentExpected_;
        send({kAck});
        return;
    case 0xEE:
        send({0xEE});
        return;
    case 0xF0: // scan code set: 0 asks for the current one, 1 to 3 select, anything else is set 1
        send({kAck});
        if (!argumentExpected_) {
            argumentExpected_ = true;
            return;
        }
        argumentExpected_ = false;
        if (byte == 0)
            send({static_cast<uint8_t>(scanSet_)});
        else
            scanSet_ = byte <= 3 ? byte : 1;
        return;
    case 0xF2:
        send({kAck});
        send({0xAB, 0x83});
        return;
    case 0xFE:
        send({lastSent()});
        return;
    case 0xFF: // the scan code set stays
        send({kAck, 0xAA});
        return;
    default:
        send({kAck});
    }
}

// --- Mouse ---

Component__PS2Mouse::Component__PS2Mouse(const std::string& instanceName, zt::SimulationContext* context,
                                         const zt::Params& params)
    : PS2Device(kMouse, instanceName, context, params) {
    auto& mouse = portAs<MouseStatus_93>(*this, "mouse");
    mouse[proto::MouseStatus::mouseMove].bind(
        this, [](void* self, int dx, int dy) { static_cast<Component__PS2Mouse*>(self)->move(dx, dy); });
    mouse[proto::MouseStatus::mouseButton].bind(this, [](void* self, uint8_t number, bool pressed) {
        static_cast<Component__PS2Mouse*>(self)->button(number, pressed);
    });
}

Component__PS2Mouse::~Component__PS2Mouse() = default;

void Component__PS2Mouse::clearSettings() {
    enabled_ = streamMode_ = scaling2to1_ = wrapMode_ = false;
    resolution_ = sampleRate_ = buttons_ = 0;
    argumentExpected_ = false;
    lastCommand_ = 0;
}

void Component__PS2Mouse::onInit() {
    PS2Device::onInit();
    clearSettings();
}

void Component__PS2Mouse::onReset() {
    PS2Device::onReset();
    clearSettings();
}

// Buttons change while reporting is off too; the next packet carries them.
void Component__PS2Mouse::button(uint8_t number, bool pressed) {
    static const uint8_t kBit[] = {0, 0x01, 0x04, 0x02}; // 1 left, 2 middle, 3 right
    if (number >= 1 && number <= 3)
        buttons_ = static_cast<uint8_t>(pressed ? buttons_ | kBit[number] : buttons_ & ~kBit[number]);
    if (enabled_)
        send({static_cast<uint8_t>(buttons_ | 0x08), 0x00, 0x00});
}

// The window's y grows downwards, the packet's upwards; each axis is clipped to 9 bits with
// its overflow bit set.
void Component__PS2Mouse::move(int dx, int dy) {
    const int64_t rawX = dx, rawY = -int64_t(dy);
    const int64_t x = std::clamp<int64_t>(rawX, -255, 255), y = std::clamp<int64_t>(rawY, -255, 255);
    uint8_t head = static_cast<uint8_t>(0x08 | buttons_);
    if (y != rawY)
        head |= 0x80;
    if (x != rawX)
        head |= 0x40;
    if (y < 0)
        head |= 0x20;
    if (x < 0)
        head |= 0x10;
    if (enabled_)
        send({head, static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF)});
}

void Component__PS2Mouse::command(uint8_t byte) {
    if (argumentExpected_) {
        argumentExpected_ = false;
        (lastCommand_ == 0xE8 ? resolution_ : sampleRate_) = byte;
        send({kAck});
        return;
    }
    lastCommand_ = byte;
    switch (byte) {
    case 0xE6: scaling2to1_ = false; break;
    case 0xE7: scaling2to1_ = true; break;
    case 0xE8: // resolution
    case 0xF3: // sample rate
        argumentExpected_ = true;
        break;
    case 0xE9:
        send({kAck});
        send({static_cast<uint8_t>((streamMode_ ? 0x40 : 0) | (enabled_ ? 0x20 : 0) | (scaling2to1_ ? 0x10 : 0) |
                                   (buttons_ & 7))});
        send({resolution_});
        send({sampleRate_});
        return;
    case 0xEA: streamMode_ = true; break;
    case 0xEC: wrapMode_ = false; break;
    case 0xEE: wrapMode_ = true; break;
    case 0xF0: streamMode_ = false; break;
    case 0xF2: send({kAck, 0x00}); return;
    case 0xF4: enabled_ = true; break;
    case 0xF5: enabled_ = false; break;
    case 0xF6:
        resolution_ = 2;
        sampleRate_ = 100;
        streamMode_ = true;
        scaling2to1_ = false;
        enabled_ = false;
        break;
    case 0xFF:
        wrapMode_ = false;
        enabled_ = false;
        send({kAck});
        send({0xAA, 0x00});
        return;
    default: return; // no answer, no effect
    }
    send({kAck});
}

zt::ComponentFactory* PS2Keyboard_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__PS2Keyboard, kKeyboard>();
}

zt::ComponentFactory* PS2Mouse_ComponentFactoryClass_new() {
    return newGeneratedFactory<Component__PS2Mouse, kMouse>();
}

} // namespace Tovo4_RD_Halvard_NMS
