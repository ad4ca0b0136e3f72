#pragma once
// A memory component made through its factory, taken through configure, init and reset, with a
// test master on its bus port and the messages it reports.

#include "platform/tests/PlatformTestSupport.h"

#include "framework/corvan/DescriptorComponent.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/tests/TestMaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace memory_test {

using namespace platform_test;

// SystemC takes its time resolution once per process, so every device of a test shares one
// simulation.
inline Simulation& simulation() {
    static Simulation sim;
    return sim;
}

struct Device {
    Device(zt::ComponentFactory* (*factory)(), const zt::Params& params, bool listen = true)
        : made(simulation(), factory, "top:mem", params), engine(*made.component) {
        if (listen)
            engine.port.message.bind<&Device::record>(this);
        master.port.connect(made.port("devud"));
    }
    ~Device() { master.port.disconnectPeer(made.port("devud")); }

    void start() {
        engine.port.configure(made.params);
        engine.port.init();
        engine.port.reset(0);
    }
    void record(const std::string& text, int32_t level) { messages.push_back(std::to_string(level) + " " + text); }

    // The component's own debug adaptor.
    zt::DoviBase& adaptor() {
        zt::DoviInterfaceMap map;
        dynamic_cast<zt::DescriptorComponent&>(*made.component).populateDoviMap(map, "");
        for (const auto& [key, adaptor] : map)
            if (key.find('.') == std::string::npos || key == "top.mem" || key == "mem")
                if (auto* dovi = dynamic_cast<zt::DoviBase*>(adaptor))
                    return *dovi;
        ADD_FAILURE() << "no adaptor among " << map.size() << " entries";
        throw std::runtime_error("no adaptor");
    }
    // count units of unitSize bytes from the memory space through the debugger.
    std::vector<uint8_t> debugRead(uint32_t space, uint64_t address, uint32_t count, uint32_t unitSize,
                                   vuruvi::DoviReturn_t* status = nullptr) {
        std::vector<uint8_t> bytes(count * unitSize);
        vuruvi::DoviAddrComplete_t at{};
        at.location.spaceId = space;
        at.location.addr = address;
        uint32_t done = 0;
        const vuruvi::DoviReturn_t r = adaptor().DoviMemRead(at, count, unitSize, bytes.data(), &done, false);
        if (status)
            *status = r;
        return bytes;
    }
    vuruvi::DoviReturn_t debugWrite(uint32_t space, uint64_t address, const std::vector<uint8_t>& bytes) {
        vuruvi::DoviAddrComplete_t at{};
        at.location.spaceId = space;
        at.location.addr = address;
        uint32_t done = 0;
        return adaptor().DoviMemWrite(at, static_cast<uint32_t>(bytes.size()), 1, bytes.data(), &done, false);
    }

    Made made;
    Engine engine;
    pv::testing::TestMaster master;
    std::vector<std::string> messages;
};

} // namespace memory_test
