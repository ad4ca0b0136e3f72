// One architectural message with a hexadecimal and an enumeration field, rendered from its
// compiled template, against snprintf of the same text in the same run.
#include "framework/component/EventSource.h"
#include "framework/trace/plugins/TraceMessage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBatch = 1000;
const char* const kKinds[] = {"READ", "WRITE"};

void BM_ArchMsgRenderAgainstSnprintf(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    zt::EventSource<uint64_t, uint32_t> source("ArchMsg.Warning.lost", "");
    source.addField("PADDR", "", zt::kFieldUnsigned, 8, 0);
    source.addField("KIND", "", zt::kFieldEnum, 4, 0);
    source.addEnumElement(1, 0, kKinds[0]);
    source.addEnumElement(1, 1, kKinds[1]);
    Zub::v1::EventClass* eventClass = source.createEventClass(3);
    zt::SourceDescription description = zt::parseSourceDescription("DISPLAY lost %{KIND} at %{PADDR}");
    zt::MessageTemplate message("Warning: cpu0.lost: ", "", description, *eventClass);
    std::vector<uint8_t> record(eventClass->getRecordSize());
    zt::MessageBuffer buffer;
    char text[800];
    Clock::duration rendered{}, printed{};
    uint64_t sink = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (uint32_t i = 0; i < kBatch; ++i) {
            const uint64_t address = 0x80001000ull + i;
            const uint32_t kind = i & 1;
            std::memcpy(record.data() + eventClass->getFieldOffset(0), &address, 8);
            std::memcpy(record.data() + eventClass->getFieldOffset(1), &kind, 4);
            buffer.clear();
            message.render(buffer, record.data());
            sink += buffer.size();
        }
        auto t1 = Clock::now();
        for (uint32_t i = 0; i < kBatch; ++i) {
            const uint64_t address = 0x80001000ull + i;
            const uint32_t kind = i & 1;
            std::memcpy(record.data() + eventClass->getFieldOffset(0), &address, 8);
            std::memcpy(record.data() + eventClass->getFieldOffset(1), &kind, 4);
            uint64_t readAddress;
            uint32_t readKind;
            std::memcpy(&readAddress, record.data() + eventClass->getFieldOffset(0), 8);
            std::memcpy(&readKind, record.data() + eventClass->getFieldOffset(1), 4);
            sink += std::snprintf(text, sizeof text, "Warning: cpu0.lost: lost %s at 0x%016llx\n",
                                  kKinds[readKind & 1], static_cast<unsigned long long>(readAddress));
        }
        auto t2 = Clock::now();
        rendered += t1 - t0;
        printed += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ratio"] = static_cast<double>(rendered.count()) / static_cast<double>(printed.count());
}

BENCHMARK(BM_ArchMsgRenderAgainstSnprintf);

}  // namespace

BENCHMARK_MAIN();
