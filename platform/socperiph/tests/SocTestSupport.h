#pragma once
// A SoC register block made through its factory, its messages recorded, its register window on
// a test master (secure or not) and its debug view reached through its adaptor.

#include "platform/peripherals/tests/PeripheralTestSupport.h"

#include <string>
#include <vector>

namespace soc_test {

using namespace peripheral_test;

inline Simulation& simulation() {
    static Simulation sim(1e-12);
    return sim;
}

struct Message {
    std::string text;
    int32_t level;
};

struct Block {
    Block(zt::ComponentFactory* (*factory)(), const std::string& name, const zt::Params& params = {},
          std::vector<const char*> outputs = {})
        : sim(simulation()), device(sim, factory, "top:" + name, "devud_s", outputs, {}, params) {}
    ~Block() {
        if (device.engine)
            device.engine->port.terminate();
        device.engine.reset();
    }

    // configure, the debug map, init and the first reset; messages recorded from the start.
    void start(bool reset = true) {
        device.engine = std::make_unique<Engine>(*device.made.component);
        device.engine->port.message.bind<&Block::message>(this);
        device.engine->port.configure(device.made.params);
        zt::DoviInterfaceMap map;
        device.engine->port.populateDoviMap(map, "");
        device.dovi = dynamic_cast<zt::DoviBase*>(map[device.shortName]);
        device.engine->port.init();
        device.engine->port.interconnect();
        if (reset)
            device.engine->port.reset(0);
    }
    void message(const std::string& text, int32_t level) { messages.push_back({text, level}); }
    std::vector<std::string> texts(int32_t level) const {
        std::vector<std::string> out;
        for (const Message& m : messages)
            if (m.level == level)
                out.push_back(m.text);
        return out;
    }

    Tx_Result access(bool isRead, uint32_t offset, uint32_t width, uint64_t& value, bool nonSecure = false) {
        pv::testing::TestMaster::Access a;
        a.width = width;
        if (nonSecure)
            a.attributes.attributes |= pv::TransactionAttributes::kNonSecure;
        if (isRead) {
            value = 0;
            return device.master.readRaw(offset, &value, a);
        }
        return device.master.writeRaw(offset, &value, a);
    }
    uint32_t read(uint32_t offset) { return device.read(offset); }
    Tx_Result write(uint32_t offset, uint64_t value, uint32_t width = 4) { return device.write(offset, value, width); }

    Simulation& sim;
    Peripheral device;
    std::vector<Message> messages;
};

} // namespace soc_test
