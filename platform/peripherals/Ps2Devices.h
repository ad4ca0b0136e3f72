#pragma once
// The PS/2 keyboard and mouse: key and pointer events become scan codes and movement packets,
// queued whole in a 128-byte ring and handed to the host controller one byte at a time under
// the bus state it sets; bytes from the host are commands, answered through the same ring.
// Every transfer waits ticks of the device's own clock (the `ps2_clocktimer` child).

#include "platform/GeneratedComponent.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tovo4_RD_Halvard_NMS {

// What the keyboard and the mouse share: the ring, the bus state and the timing.
class PS2Device : public zt::DescriptorComponent {
public:
    static constexpr uint32_t kRingSize = 128;

    PS2Device(const zt::ComponentDescriptor& descriptor, const std::string& instanceName,
              zt::SimulationContext* context, const zt::Params& params);
    ~PS2Device() override;

    virtual void onInit();
    virtual void onReset();

protected:
    // Queues a message whole, or drops all of it when the ring cannot take it.
    void send(const uint8_t* bytes, size_t n);
    void send(std::initializer_list<uint8_t> bytes) { send(bytes.begin(), bytes.size()); }
    // A byte from the host, after the ring has been emptied for its answer.
    virtual void command(uint8_t byte) = 0;
    // The last byte handed to the host.
    uint8_t lastSent() const { return lastSent_; }

private:
    void busState(ps2clockdata_state state);
    uint32_t tick();
    uint32_t period() const;
    void clearQueue() { queued_ = writeIndex_ = readIndex_ = 0; }
    TimerControl_93& timer();

    uint8_t ring_[kRingSize] = {};
    uint32_t queued_ = 0;
    uint32_t writeIndex_ = 0;
    uint32_t readIndex_ = 0;
    bool hostRequest_ = false;
    bool idle_ = false;
    bool stateSeen_ = false;
    bool inCallback_ = false;
    uint8_t lastSent_ = 0;
};

class Component__PS2Keyboard : public PS2Device {
public:
    Component__PS2Keyboard(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__PS2Keyboard() override;

    void onInit() override;
    void onReset() override;

private:
    void command(uint8_t byte) override;
    void key(uint32_t code, bool press);

    uint32_t scanSet_ = 2;
    bool argumentExpected_ = false;
    uint8_t lastCommand_ = 0;
};

class Component__PS2Mouse : public PS2Device {
public:
    Component__PS2Mouse(const std::string& instanceName, zt::SimulationContext* context, const zt::Params& params);
    ~Component__PS2Mouse() override;

    void onInit() override;
    void onReset() override;

private:
    void command(uint8_t byte) override;
    void move(int dx, int dy);
    void button(uint8_t number, bool pressed);
    void clearSettings();

    bool enabled_ = false;
    bool streamMode_ = false;
    bool scaling2to1_ = false;
    bool wrapMode_ = false;
    uint8_t resolution_ = 0;
    uint8_t sampleRate_ = 0;
    uint8_t buttons_ = 0;
    bool argumentExpected_ = false;
    uint8_t lastCommand_ = 0;
};

// The scan code a key sends in a set (1 to 3) when pressed or released: up to three bytes.
struct ScanCode {
    uint8_t bytes[3];
    uint8_t length; // 0: the key has no code in the set
};
ScanCode scanCode(uint32_t key, uint32_t set, bool press);

zt::ComponentFactory* PS2Keyboard_ComponentFactoryClass_new();
zt::ComponentFactory* PS2Mouse_ComponentFactoryClass_new();

} // namespace Tovo4_RD_Halvard_NMS
