#include "framework/trace/plugins/PrefetchPlugins.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/trace/plugins/TracePluginLibrary.h"
#include "framework/trace/plugins/tests/StandInSimulation.h"

namespace {

using Values = std::vector<vuruvi::DoviParameterValue_t>;

vuruvi::DoviParameterValue_t number(uint32_t id, int64_t value) {
    return vuruvi::DoviParameterValue_t(id, vuruvi::DOVI_PARAM_INT, value, "");
}

// Instantiates a plug-in, registers it with a stand-in registrar and answers the factory.
template <class I>
struct Registered {
    standin::Simulation simulation;
    standin::Registrar<I> registrar;
    Zub::v1::PluginInstance* plugin;
    Registered(Zub::v1::PluginFactory& factory, const Values& values) {
        plugin = static_cast<Zub::v1::PluginInstance*>(
            factory.Instantiate("KIND.name", uint32_t(values.size()), values.empty() ? nullptr : values.data()));
        simulation.components.registerComponent(I::IFNAME(), &registrar);
        EXPECT_EQ(plugin->RegisterSimulation(&simulation.registry), vuruvi::DOVI_STATUS_OK);
    }
    ~Registered() { plugin->Release(); }
    std::unique_ptr<I> create() { return std::unique_ptr<I>(registrar.factory->create()); }
};

TEST(PrefetchPluginsTest, DataPrefetchBindsToItsClusterSubclusterAndCores) {
    struct Case {
        Values values;
        uint32_t cluster, subcluster, core;
        bool bound;
    } cases[] = {
        {{}, 0, 0, 0, true},
        {{}, 0, 0, 15, true},
        {{}, 0, 0, 16, false},
        {{}, 1, 0, 0, false},
        {{number(0, 2), number(1, 3), number(2, 0x5)}, 2, 3, 2, true},
        {{number(0, 2), number(1, 3), number(2, 0x5)}, 2, 3, 1, false},
        {{number(0, 2), number(1, 3), number(2, 0x5)}, 2, 1, 0, false},
        {{number(2, 0x1), number(2, 0x2)}, 0, 0, 1, true},  // a later value replaces an earlier one
        {{}, 0, 0, 200, false},
    };
    for (const Case& c : cases) {
        Registered<DataPrefetchPluginInterface> registered(zt::dataPrefetchPluginFactory(), c.values);
        EXPECT_EQ(registered.create()->isBoundTo(c.cluster, c.subcluster, c.core), c.bound) << c.core;
    }
}

TEST(PrefetchPluginsTest, ValuesAreClampedToTheirRanges) {
    struct Case {
        uint32_t id;
        int64_t given, kept;
    } cases[] = {{9974, 0, 1}, {9975, 0, 1}, {9973, 64, 63}, {9973, -5, 1}, {9979, 5000, 1024}, {2, 70000, 65535}};
    for (const Case& c : cases) {
        const vuruvi::DoviParameterValue_t value = number(c.id, c.given);
        auto* plugin = static_cast<DataPrefetchFactoryPlugin*>(static_cast<Zub::v1::PluginInstance*>(
            zt::dataPrefetchPluginFactory().Instantiate("DataPrefetch.d", 1, &value)));
        EXPECT_EQ(plugin->parameters().at(c.id).intValue, c.kept) << c.id;
        plugin->Release();
    }
}

struct InstServices : InstPrefetchServices {
    std::set<uint64_t> present;
    std::vector<uint64_t> prefetched;
    bool isPresent(uint64_t address, uint32_t argument) override {
        EXPECT_EQ(argument, 7u);
        return present.count(address) != 0;
    }
    void prefetch(uint64_t address, uint32_t) override {
        prefetched.push_back(address);
        present.insert(address);
    }
};

TEST(PrefetchPluginsTest, InstructionHandlerPrefetchesAWindowAheadOfTheFetches) {
    Registered<InstPrefetchPluginInterface> registered(zt::instPrefetchPluginFactory(), {});
    auto plugin = registered.create();
    InstServices services;
    InstPrefetchHandlerInterface* handler = plugin->createHandler(&services, 2, 7, 64);
    const uint64_t a = 0x1000;
    services.present.insert(a + 68);
    handler->fetch(a + 1, 0, 0, 0, false, false, 0);
    EXPECT_EQ(services.prefetched, (std::vector<uint64_t>{a + 4, a + 132}));

    services.prefetched.clear();
    handler->fetch(a + 8, 0, 0x8000, 4, true, false, 0);  // the target becomes the next expected address
    EXPECT_EQ(services.prefetched, (std::vector<uint64_t>{0x8000, 0x8040, 0x8080}));

    services.prefetched.clear();
    handler->fetch(0x8100, 0, 0, 0, false, false, 0);  // lines skipped since the target are walked
    EXPECT_EQ(services.prefetched, (std::vector<uint64_t>{0x80C0, 0x8100, 0x8140, 0x8104, 0x8144, 0x8184}));
    handler->release();

    InstPrefetchHandlerInterface* stuck = plugin->createHandler(&services, 2, 7, 0);
    stuck->fetch(0x10, 0, 0, 0, false, false, 0);
    stuck->fetch(0x20, 0, 0, 0, false, false, 0);  // a zero step walks nothing
    stuck->release();
}

struct DataServices : DataPrefetchServices {
    std::set<uint64_t> cached;
    std::vector<std::pair<uint64_t, uint32_t>> prefetched;
    uint32_t levels = 3;
    uint32_t getNumberOfLevels() override { return levels; }
    bool probe(uint64_t address, uint64_t, uint32_t level) override {
        EXPECT_EQ(level, kDefaultLevel);
        return cached.count(address & ~uint64_t(63)) != 0;
    }
    void prefetch(uint64_t address, uint64_t, uint32_t level) override { prefetched.emplace_back(address, level); }
};

std::unique_ptr<DataPrefetchHandlerInterface> dataHandler(DataServices& services, const Values& values,
                                                          std::unique_ptr<DataPrefetchPluginInterface>& plugin) {
    Registered<DataPrefetchPluginInterface> registered(zt::dataPrefetchPluginFactory(), values);
    plugin = registered.create();
    std::unique_ptr<DataPrefetchHandlerInterface> handler(plugin->createHandler(&services));
    handler->reset();
    return handler;
}

TEST(PrefetchPluginsTest, AStreamStartsAfterTwoEqualStridesAndIssuesWhenMissesAreFew) {
    DataServices services;
    std::unique_ptr<DataPrefetchPluginInterface> plugin;
    auto handler = dataHandler(services, {}, plugin);
    const uint64_t line = 0x10000;
    for (int i = 0; i < 3; ++i) handler->access(0, 0, line + 64 * i, 0);
    EXPECT_TRUE(services.prefetched.empty());
    handler->access(0, 0, line + 0x800, 0);  // a fourth miss: too many misses to issue
    EXPECT_TRUE(services.prefetched.empty());
    services.cached.insert(0x20000);
    // Hits lower the miss count: once at most 3 of the last 12 outcomes are misses, one
    // prefetch per access.
    for (int i = 0; i < 9; ++i) handler->access(0, 0, 0x20000, 0);
    EXPECT_EQ(services.prefetched, (std::vector<std::pair<uint64_t, uint32_t>>{{line + 192, 65535}}));
    services.cached.insert(line + 192);
    handler->access(0, 0, line + 192, 0);  // a hit on a prefetch extends its stream by one
    for (int i = 0; i < 5; ++i) handler->access(0, 0, 0x20000, 0);
    std::vector<uint64_t> addresses;
    for (const auto& p : services.prefetched) addresses.push_back(p.first - line);
    EXPECT_EQ(addresses, (std::vector<uint64_t>{192, 256, 320, 384, 448}));
    testing::internal::CaptureStdout();
    handler->release();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "KIND.name: 5 prefetches issued\nKIND.name: 1 hits detected on recent prefetches\n");
}

TEST(PrefetchPluginsTest, StridesBeyond192BytesOrPagesNeverTrain) {
    for (uint64_t gap : {256, 4096}) {
        DataServices services;
        std::unique_ptr<DataPrefetchPluginInterface> plugin;
        auto handler = dataHandler(services, {}, plugin);
        for (int i = 0; i < 3; ++i) handler->access(0, 0, 0x10000 + gap * i, 0);
        services.cached.insert(0x30000);
        for (int i = 0; i < 12; ++i) handler->access(0, 0, 0x30000, 0);
        EXPECT_TRUE(services.prefetched.empty()) << gap;
    }
}

TEST(PrefetchPluginsTest, AllLevelsPrefetchOncePerLevelAndStreamsStopAtThePageEnd) {
    DataServices services;
    std::unique_ptr<DataPrefetchPluginInterface> plugin;
    auto handler = dataHandler(services, {vuruvi::DoviParameterValue_t(9978, vuruvi::DOVI_PARAM_BOOL, 1, "")}, plugin);
    const uint64_t line = 0x10F00;  // the stream's next line, 0x10FC0, is the last of the page
    for (int i = 0; i < 3; ++i) handler->access(0, 0, line + 64 * i, 0);
    services.cached.insert(0x20000);
    for (int i = 0; i < 8; ++i) handler->access(0, 0, 0x20000, 0);
    EXPECT_EQ(services.prefetched,
              (std::vector<std::pair<uint64_t, uint32_t>>{{0x10FC0, 0}, {0x10FC0, 1}, {0x10FC0, 2}}));
    testing::internal::CaptureStdout();
    handler->release();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "KIND.name: 1 prefetches issued\nKIND.name: 0 hits detected on recent prefetches\n");
}

TEST(PrefetchPluginsTest, FactoriesAndBuiltInNames) {
    EXPECT_EQ(zt::instPrefetchPluginFactory().GetNumberOfParameters(), 0u);
    EXPECT_STREQ(zt::instPrefetchPluginFactory().GetType(), "InstPrefetch");
    EXPECT_EQ(zt::dataPrefetchPluginFactory().GetNumberOfParameters(), 11u);
    EXPECT_STREQ(zt::dataPrefetchPluginFactory().GetType(), "DataPrefetch");
    EXPECT_EQ(zt::dataPrefetchPluginFactory().GetParameterInfos(nullptr), vuruvi::DOVI_STATUS_IllegalArgument);
    TracePluginLibrary inst("<<internal><InstPrefetch>>"), data("<<internal><DataPrefetch>>");
    EXPECT_EQ(inst.factory1, &zt::instPrefetchPluginFactory());
    EXPECT_EQ(data.factory1, &zt::dataPrefetchPluginFactory());

    // Nothing in the simulation wants the factory: registration succeeds and hands out nothing.
    standin::Simulation simulation;
    auto* plugin = static_cast<Zub::v1::PluginInstance*>(
        zt::instPrefetchPluginFactory().Instantiate("InstPrefetch.i", 0, nullptr));
    EXPECT_EQ(plugin->RegisterSimulation(&simulation.registry), vuruvi::DOVI_STATUS_OK);
    EXPECT_STREQ(plugin->GetName(), "InstPrefetch.i");
    plugin->Release();

    standin::Registrar<DataPrefetchPluginInterface> refusing(false);
    simulation.components.registerComponent("DataPrefetchPluginInterface", &refusing);
    plugin = static_cast<Zub::v1::PluginInstance*>(
        zt::dataPrefetchPluginFactory().Instantiate("DataPrefetch.d", 0, nullptr));
    testing::internal::CaptureStderr();
    EXPECT_EQ(plugin->RegisterSimulation(&simulation.registry), vuruvi::DOVI_STATUS_GeneralError);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DataPrefetch.d: ERROR - Simulation DataPrefetchPluginInterface is not compatible\n");
    plugin->Release();
}

}  // namespace
