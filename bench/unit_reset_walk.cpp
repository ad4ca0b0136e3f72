// A reset walk over a composite of 79 stand-ins, the SoC unit's widest composite, against 79
// virtual calls on an object made in another translation unit. Target: at most twice the
// baseline.
#include "bench/baseline/VirtualBaseline.h"
#include "framework/corvan/ComponentTypes.h"
#include "framework/corvan/DescriptorComponent.h"
#include "framework/corvan/DescriptorFactory.h"
#include "platform/units/UnitTypes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <memory>

int sc_main(int, char**) { return 0; }

namespace {

namespace units = Tovo4_RD_Halvard_NMS::units;

constexpr int kBatch = 100;

const CorvanComponent::Property kStandInProperties[] = {{"version", "bench", 0}, {nullptr, nullptr, 0}};

// Every child a stand-in of its type with no ports or children of its own, so the walk is
// what is measured, not the framework's models.
struct Composite {
    Composite() {
        static std::deque<std::string> names;
        static std::deque<zt::ComponentDescriptor> kept;
        for (const auto& [name, type] : units::childrenOf("Tovo4_SoC")) {
            names.push_back(type);
            kept.push_back({names.back().c_str(), kStandInProperties, {}, {}, {}, {}, false, "", nullptr});
            zt::registerComponentType(type, zt::descriptorFactoryMaker(kept.back()));
        }
        zt::ComponentFactory* factory = new zt::DescriptorComponentFactory(*units::placeholderDescriptor("Tovo4_SoC"));
        top.reset(factory->instantiate("soc", nullptr, {}));
        factory->release();
        driver.connect(top->findPort("$control"));
        driver.init();  // messages are no longer held
    }
    std::unique_ptr<zt::ComponentBase> top;
    zt::ZTControlProtocol driver;
};

void BM_ResetWalkOver79VirtualCalls(benchmark::State& state) {
    units::registerUnitTypes();
    Composite composite;
    std::unique_ptr<bench::Baseline> baseline{bench::makeBaseline()};
    bench::Baseline* plain = baseline.get();
    benchmark::DoNotOptimize(plain);
    const size_t children = units::childrenOf("Tovo4_SoC").size();

    using Clock = std::chrono::steady_clock;
    Clock::duration subjectTime{}, baselineTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            composite.driver.reset(0);
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            for (size_t k = 0; k < children; ++k)
                benchmark::DoNotOptimize(plain->step(i));
        auto t2 = Clock::now();
        subjectTime += t1 - t0;
        baselineTime += t2 - t1;
    }
    const double walks = static_cast<double>(state.iterations()) * kBatch;
    state.counters["children"] = static_cast<double>(children);
    state.counters["walk_ns"] = std::chrono::duration<double, std::nano>(subjectTime).count() / walks;
    state.counters["baseline_ns"] = std::chrono::duration<double, std::nano>(baselineTime).count() / walks;
    state.counters["ratio"] = static_cast<double>(subjectTime.count()) / static_cast<double>(baselineTime.count());
}

BENCHMARK(BM_ResetWalkOver79VirtualCalls);

} // namespace

BENCHMARK_MAIN();
