#pragma once
// A generated peripheral taken through the engine's life cycle with a bus master on its
// register window, clocks on its clock inputs and every Signal output recorded in one sequence
// with its time; its debug view is reached through its adaptor, as a debugger would.

#include "framework/debug/DoviBase.h"
#include "framework/devud/tests/TestMaster.h"
#include "platform/GeneratedComponent.h"
#include "platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace peripheral_test {

using namespace platform_test;
using pv::Tx_Result;

inline void waitTicks(uint64_t ticks) { sc_core::wait(sc_core::sc_time::from_value(ticks)); }

struct Edge {
    uint64_t time;
    std::string line;
    zt::Signal::State state;
    bool operator==(const Edge& o) const { return time == o.time && line == o.line && state == o.state; }
};
inline std::ostream& operator<<(std::ostream& out, const Edge& e) {
    return out << e.line << "@" << e.time << (e.state == zt::Signal::Set ? " Set" : " Clear");
}

struct Peripheral {
    Peripheral(Simulation& sim, zt::ComponentFactory* (*factory)(), const std::string& name, const char* windowPort,
               std::vector<const char*> outputs, std::vector<std::pair<const char*, uint64_t>> clockInputs,
               const zt::Params& params = {})
        : sim(sim), made(sim, factory, name, params), shortName(name.substr(name.find(':') + 1)) {
        master.port.connect(made.port(windowPort));
        for (const char* output : outputs) {
            lines.push_back(std::make_unique<Line>(this, output));
            made.port(output).connect(lines.back()->port);
        }
        for (const auto& [port, hz] : clockInputs) {
            clocks.push_back(std::make_unique<Clock>(sim, hz));
            clocks.back()->out().connect(made.port(port));
        }
    }
    ~Peripheral() {
        if (engine)
            engine->port.terminate();
    }

    // configure, init, the clocks, interconnect; the first reset unless asked to stop before.
    void start(bool reset = true) {
        engine = std::make_unique<Engine>(*made.component);
        engine->port.configure(made.params);
        engine->port.init();
        for (auto& c : clocks)
            c->announce();
        engine->port.interconnect();
        if (reset)
            engine->port.reset(0);
        zt::DoviInterfaceMap map;
        engine->port.populateDoviMap(map, "");
        dovi = dynamic_cast<zt::DoviBase*>(map[shortName]);
    }

    Tx_Result read(uint32_t offset, uint32_t width, uint64_t& value) {
        pv::testing::TestMaster::Access a;
        a.width = width;
        value = 0;
        return master.readRaw(offset, &value, a);
    }
    uint32_t read(uint32_t offset) {
        uint64_t value = 0;
        EXPECT_EQ(read(offset, 4, value), Tx_Result::OK) << std::hex << offset;
        return static_cast<uint32_t>(value);
    }
    Tx_Result write(uint32_t offset, uint64_t value, uint32_t width = 4) {
        pv::testing::TestMaster::Access a;
        a.width = width;
        return master.writeRaw(offset, &value, a);
    }

    // The debug view: register names in order, and reads and writes by name.
    std::vector<std::string> viewNames() {
        std::vector<std::string> names;
        viewNumbers.clear();
        uint32_t count = 0;
        vuruvi::DoviRegGroup_t groups[4];
        EXPECT_EQ(dovi->DoviRegGetGroups(0, 4, &count, groups), vuruvi::DOVI_STATUS_OK);
        for (uint32_t g = 0; g < count; ++g) {
            vuruvi::DoviRegInfo_t infos[64];
            uint32_t n = 0;
            EXPECT_EQ(dovi->DoviRegGetMap(groups[g].groupID, 0, 64, &n, infos), vuruvi::DOVI_STATUS_OK);
            for (uint32_t i = 0; i < n; ++i) {
                names.push_back(infos[i].name);
                viewNumbers[infos[i].name] = infos[i].regNumber;
                viewInfos[infos[i].name] = infos[i];
            }
        }
        return names;
    }
    uint32_t viewRead(const std::string& name) {
        if (viewNumbers.empty())
            viewNames();
        vuruvi::DoviReg_t entry{};
        entry.regNumber = viewNumbers.at(name);
        uint32_t done = 0;
        EXPECT_EQ(dovi->DoviRegRead(1, &entry, &done, true), vuruvi::DOVI_STATUS_OK) << name;
        uint32_t value = 0;
        std::memcpy(&value, entry.bytes, sizeof value);
        return value;
    }
    void viewWrite(const std::string& name, uint32_t value) {
        if (viewNumbers.empty())
            viewNames();
        vuruvi::DoviReg_t entry{};
        entry.regNumber = viewNumbers.at(name);
        std::memcpy(entry.bytes, &value, sizeof value);
        uint32_t done = 0;
        EXPECT_EQ(dovi->DoviRegWrite(1, &entry, &done, true), vuruvi::DOVI_STATUS_OK) << name;
    }

    // The times at which a line was driven Set.
    std::vector<uint64_t> raised(const std::string& line) const {
        std::vector<uint64_t> times;
        for (const Edge& e : edges)
            if (e.line == line && e.state == zt::Signal::Set)
                times.push_back(e.time);
        return times;
    }
    // The last state driven on a line; Clear when never driven.
    zt::Signal::State level(const std::string& line) const {
        for (auto it = edges.rbegin(); it != edges.rend(); ++it)
            if (it->line == line)
                return it->state;
        return zt::Signal::Clear;
    }

    struct Line {
        Line(Peripheral* owner, const char* name) : owner(owner), name(name) { port.setValue.bind<&Line::set>(this); }
        void set(zt::Signal::State state) { owner->edges.push_back({now(), name, state}); }
        Peripheral* owner;
        std::string name;
        zt::Signal port;
    };

    Simulation& sim;
    Made made;
    std::string shortName;
    std::unique_ptr<Engine> engine;
    pv::testing::TestMaster master;
    std::vector<std::unique_ptr<Line>> lines;
    std::vector<std::unique_ptr<Clock>> clocks;
    std::vector<Edge> edges;
    zt::DoviBase* dovi = nullptr;
    std::map<std::string, uint32_t> viewNumbers;
    std::map<std::string, vuruvi::DoviRegInfo_t> viewInfos;
};

} // namespace peripheral_test
