// An 800x600 LCD frame written through lock, update and unlock and shown by one poll (dummy video
// driver, software renderer), against a memcpy of the same frame into plain memory.
#include "components/visualisation/SDLVisualisation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace visualisation;
constexpr int kWidth = 800, kHeight = 600;

void BM_LcdFrameAgainstMemcpy(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  SDLVisualisation vis("bench");
  if (!vis.isAvailable()) {
    state.SkipWithError("no SDL window");
    return;
  }
  vis.createWindow(kWidth, kHeight, 32);
  std::unique_ptr<VisRenderRegion> lcd(vis.createRenderRegion());
  lcd->setLocation(0, 0, kWidth, kHeight);
  std::vector<uint32_t> frame(kWidth * kHeight), copy(kWidth * kHeight);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
  VisEvent event;
  double subject = 0, baseline = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    VisRasterLayout* layout = lcd->lock();
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(static_cast<uint8_t*>(layout->pixels) + y * layout->pitch, &frame[y * kWidth], kWidth * 4);
    }
    lcd->update(0, 0, kWidth, kHeight);
    lcd->unlock();
    while (vis.pollEvent(&event)) {
    }
    auto middle = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), frame.data(), frame.size() * 4);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    auto end = std::chrono::steady_clock::now();
    subject += std::chrono::duration<double, std::micro>(middle - start).count();
    baseline += std::chrono::duration<double, std::micro>(end - middle).count();
  }
  state.counters["frame_us"] = subject / static_cast<double>(state.iterations());
  state.counters["memcpy_us"] = baseline / static_cast<double>(state.iterations());
  state.counters["ratio"] = subject / baseline;
}
BENCHMARK(BM_LcdFrameAgainstMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
