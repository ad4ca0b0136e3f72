// The target tables as a host reads them from its own thread: the simulation thread may end the
// engine and free them at any time, as when a run ends at its start (a refused restore) while
// the host is still listing the targets it was just given.
#include "framework/viz/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// The kernel library wants an entry point; these tests never start the kernel.
int sc_main(int, char**) { return 0; }

namespace {

TEST(EngineTargetTables, AHostListingWhileTheEngineIsDestroyedSeesWholeRecordsOrNone) {
    viz::SimulationEngine* engine = engine_test::startEngine();
    // Many records make the listing long enough for the destruction to land inside it.
    constexpr int kTargets = 20000;
    for (int i = 0; i < kTargets; ++i) {
        const std::string name = "top.t" + std::to_string(i);
        engine->registerTarget(std::make_unique<vuruvi::DoviTargetInfo_t>(0, "Probe", name.c_str(), "1.0", "", "", 0,
                                                                          false, 0, "", 0, "", false),
                               nullptr, false);
    }

    std::atomic<bool> listing{false};
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread host([&] {
        std::vector<vuruvi::DoviTargetInfo_t> chunk(256);
        while (!stop) {
            uint32_t start = 0;
            uint32_t got = 0;
            do {
                if (engine->GetTargetInfos(start, uint32_t(chunk.size()), chunk.data(), &got) !=
                    vuruvi::DOVI_STATUS_OK)
                    ++torn;
                for (uint32_t i = 0; i < got; ++i)
                    if (chunk[i].instanceName != "top.t" + std::to_string(start + i))
                        ++torn;
                start += got;
                listing = true;
            } while (got != 0);
        }
    });
    while (!listing)
        std::this_thread::yield();
    engine->destructSimulationEngine();
    stop = true;
    host.join();

    EXPECT_EQ(torn, 0);
    std::vector<vuruvi::DoviTargetInfo_t> after(4);
    uint32_t got = 99;
    ASSERT_EQ(engine->GetTargetInfos(0, uint32_t(after.size()), after.data(), &got), vuruvi::DOVI_STATUS_OK);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(engine->GetTarget(0), nullptr);
}

} // namespace
