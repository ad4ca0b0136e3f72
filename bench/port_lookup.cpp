// A port looked up by name on a component publishing 1,472 names (an interrupt distributor's
// inputs) against one publishing ten, in the same run; the compute subsystem's netlist makes
// some 2,400 such lookups at start-up. Target: the wide lookup at most twice the narrow one.
#include "framework/component/StandardPorts.h"
#include "framework/corvan/DescriptorComponent.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

int sc_main(int, char**) { return 0; }

namespace {

constexpr int kBatch = 1000;

const CorvanComponent::Property kProperties[] = {{"version", "bench", 0}, {nullptr, nullptr, 0}};

struct Published {
    explicit Published(std::vector<zt::PortRow> rows) {
        descriptor.type = "PortLookupBench";
        descriptor.properties = kProperties;
        descriptor.ports = std::move(rows);
        descriptor.hasDovi = false;
        component = std::make_unique<zt::DescriptorComponent>(descriptor, "bench", nullptr, zt::Params());
        for (const auto& [name, port] : component->publishedPorts())
            if (name != "$control")
                names.push_back(name);
    }
    zt::ComponentDescriptor descriptor;
    std::unique_ptr<zt::DescriptorComponent> component;
    std::vector<std::string> names;
};

std::vector<zt::PortRow> distributorRows() {
    static const std::vector<std::string> ppi = [] {
        std::vector<std::string> names;
        for (int n = 0; n < 32; ++n)
            names.push_back("ppi_in_" + std::to_string(n));
        return names;
    }();
    std::vector<zt::PortRow> rows = {{"spi_in", &zt::makePort<zt::Signal>, 960}};
    for (const std::string& name : ppi)
        rows.push_back({name.c_str(), &zt::makePort<zt::Signal>, 16});
    return rows;
}

std::vector<zt::PortRow> tenRows() {
    return {{"reset", &zt::makePort<zt::Signal>, 0}, {"irq", &zt::makePort<zt::Signal>, 9}};
}

// Looks up every name in turn, kBatch lookups per pass.
template <class Clock>
typename Clock::duration lookups(Published& p) {
    const auto start = Clock::now();
    size_t at = 0;
    for (int i = 0; i < kBatch; ++i) {
        benchmark::DoNotOptimize(&p.component->findPort(p.names[at]));
        if (++at == p.names.size())
            at = 0;
    }
    return Clock::now() - start;
}

void BM_PortLookupThousandsAgainstTen(benchmark::State& state) {
    Published wide(distributorRows()), narrow(tenRows());
    using Clock = std::chrono::steady_clock;
    Clock::duration wideTime{}, narrowTime{};
    for (auto _ : state) {
        wideTime += lookups<Clock>(wide);
        narrowTime += lookups<Clock>(narrow);
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["wide_names"] = static_cast<double>(wide.names.size());
    state.counters["narrow_names"] = static_cast<double>(narrow.names.size());
    state.counters["wide_ns"] = std::chrono::duration<double, std::nano>(wideTime).count() / calls;
    state.counters["narrow_ns"] = std::chrono::duration<double, std::nano>(narrowTime).count() / calls;
    state.counters["ratio"] = static_cast<double>(wideTime.count()) / static_cast<double>(narrowTime.count());
}

BENCHMARK(BM_PortLookupThousandsAgainstTen);

} // namespace

BENCHMARK_MAIN();
