#pragma once
// A component of this folder made through its factory and driven through its engine, with a
// test master upstream, recording bus ends downstream and drivers for its signal inputs.

#include "platform/tests/PlatformTestSupport.h"

#include "framework/corvan/DescriptorComponent.h"
#include "framework/debug/DoviBase.h"
#include "framework/devud/BusSlave.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/glue/ProtocolCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace adapter_test {

using namespace platform_test;
using Tovo4_RD_Halvard_NMS::Signal_93;
using Tovo4_RD_Halvard_NMS::Value_93;
using Tovo4_RD_Halvard_NMS::ValueState_93;
namespace proto = glue::proto;

constexpr zt::Signal::State kSet = zt::Signal::Set;
constexpr zt::Signal::State kClear = zt::Signal::Clear;

// SystemC takes its time resolution once per process: every device of a test shares it.
inline Simulation& simulation() {
    static Simulation sim;
    return sim;
}

struct Device {
    Device(zt::ComponentFactory* (*factory)(), const zt::Params& params = {}, const char* name = "top.dut")
        : made(simulation(), factory, name, params), engine(*made.component) {
        engine.port.message.bind<&Device::record>(this);
    }

    void start() {
        engine.port.configure(made.params);
        engine.port.init();
        engine.port.reset(0);
    }
    void record(const std::string& text, int32_t level) { messages.push_back(std::to_string(level) + " " + text); }
    zt::DescriptorComponent& component() { return dynamic_cast<zt::DescriptorComponent&>(*made.component); }
    zt::Port& port(const std::string& name) { return made.port(name); }
    zt::Port& element(const std::string& name, int32_t index) { return made.element(name, index); }

    // The component's own debug adaptor (configure made it): the shortest key of its map.
    zt::DoviBase& adaptor() {
        zt::DoviInterfaceMap map;
        component().populateDoviMap(map, "");
        auto own = map.begin();
        for (auto it = map.begin(); it != map.end(); ++it)
            if (it->first.size() < own->first.size())
                own = it;
        return *dynamic_cast<zt::DoviBase*>(own->second);
    }

    Made made;
    Engine engine;
    std::vector<std::string> messages;
};

// A downstream bus end: answers every access and records what reached it.
struct Probe {
    struct Seen {
        uint64_t address;
        uint32_t attributes;
        bool read;
        uint32_t masterId = 0;
        uint32_t width = 0;
        uint64_t data = 0;
    };

    Probe() : slave(pv::createBusSlave("probe", nullptr, 0, 3)) {
        slave->control.setAccess(0, ~uint64_t(0), pv::ACCESSTYPE_RW, pv::ACCESSMODE_DEVICE);
        auto read = [](void* self, pv::ReadTransaction tx) {
            static_cast<Probe*>(self)->seen.push_back(
                {tx.address, tx.attributes->attributes, true, tx.attributes->master_id, tx.payload->beatSize()});
            return tx.setReturnData32(static_cast<Probe*>(self)->value);
        };
        auto write = [](void* self, pv::WriteTransaction tx) {
            auto* probe = static_cast<Probe*>(self);
            Seen seen{tx.address, tx.attributes->attributes, false, tx.attributes->master_id, tx.payload->beatSize()};
            std::memcpy(&seen.data, tx.payload->data, std::min<uint32_t>(8, seen.width));
            probe->seen.push_back(seen);
            return probe->writeResult;
        };
        device.read.bind(this, +read);
        device.debugRead.bind(this, +read);
        device.write.bind(this, +write);
        device.debugWrite.bind(this, +write);
        slave->device.connect(device);
    }
    zt::Port& port() { return slave->devud_s; }
    const Seen& last() const { return seen.back(); }

    std::unique_ptr<pv::BusSlave> slave;
    pv::Device device;
    uint32_t value = 0x5A5A5A5A;
    pv::Tx_Result writeResult = pv::Tx_Result::OK;
    std::vector<Seen> seen;
};

// A bus path component: master -> devud_s, devud_m -> probe.
struct Path : Device {
    explicit Path(zt::ComponentFactory* (*factory)(), const zt::Params& params = {}) : Device(factory, params) {
        master.port.connect(port("devud_s"));
        port("devud_m").connect(out.port());
    }
    ~Path() { master.port.disconnectPeer(port("devud_s")); }

    // A 4-byte read with the attribute word given; result OK or not.
    pv::Tx_Result read(uint64_t address, uint32_t attributes = 0, bool debug = false) {
        pv::testing::TestMaster::Access access;
        access.attributes.attributes = attributes | (debug ? uint32_t(pv::TransactionAttributes::kDebug) : 0u);
        pv::Tx_Result result;
        master.read<uint32_t>(address, &result, access);
        return result;
    }

    pv::testing::TestMaster master;
    Probe out;
};

// A signal input driven from the test.
struct SignalDriver {
    SignalDriver(Device& device, const std::string& name) { port.connect(device.port(name)); }
    void operator()(zt::Signal::State state) { port[proto::Signal::setValue](state); }
    Signal_93 port;
};

} // namespace adapter_test
