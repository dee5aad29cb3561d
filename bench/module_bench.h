// Renders one module object, block after block, for the effect benchmarks:
// the shared single-module host with the module given one row, and an input
// block refreshed before every call.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tests/support/module_host.h"

namespace kel::bench {

class BenchModule : public test::ModuleHost {
public:
    BenchModule(const ModuleKind& kind, const std::vector<uint8_t>& row) : ModuleHost(kind) { start(row); }

    // Renders full blocks of a fixed pseudo-random input, calling
    // beforeBlock(block number) before each; reports ns_per_frame.
    template <typename BeforeBlock>
    void run(benchmark::State& state, BeforeBlock beforeBlock) {
        const int32_t frames = player().BlockFrames;
        std::vector<float> input(static_cast<size_t>(frames)), block(input.size());
        uint32_t seed = 1;
        for (float& x : input) x = static_cast<float>(static_cast<int32_t>((seed = seed * 1664525u + 1013904223u) >> 16) - 32768);
        int64_t blockNumber = 0;
        for (auto _ : state) {
            beforeBlock(blockNumber++);
            std::memcpy(block.data(), input.data(), input.size() * sizeof(float));
            renderCall(block.data(), frames);
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
        state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void run(benchmark::State& state) {
        run(state, [](int64_t) {});
    }
};

}  // namespace kel::bench
