// Renders one module object, block after block, for the effect benchmarks:
// a PlayerState with the engine's timing, the module initialised, reset and
// given one row, and an input block refreshed before every call.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/exact_math.h"
#include "engine/player_state.h"
#include "modules/module_catalog.h"

namespace kel::bench {

class BenchModule {
public:
    BenchModule(const ModuleKind& kind, ModuleType type, const std::vector<uint8_t>& row) : kind_(kind) {
        deriveFrameCounts(player_);
        player_.inverseSampleRate = toFloat(1.0 / player_.sampleRate);
        player_.RowFrames = 4562;
        Module* module = kind.create();
        module->type = static_cast<uint8_t>(type);
        module->player = &player_;
        player_.modules[0] = ModulePtr(module, ModuleDeleter{player_.catalog});
        if (kind.ops.init(module) & ModuleFlags::Stereo) stereo_.resize(2 * static_cast<size_t>(player_.BlockFrames));
        kind.ops.reset(module);
        kind.ops.set(module, row.data(), 1);
    }
    PlayerState& player() { return player_; }
    Module* module() { return player_.modules[0].get(); }
    void set(const std::vector<uint8_t>& row) { kind_.ops.set(module(), row.data(), 1); }

    // Renders full blocks of a fixed pseudo-random input, calling
    // beforeBlock(block number) before each; reports ns_per_frame.
    template <typename BeforeBlock>
    void run(benchmark::State& state, BeforeBlock beforeBlock) {
        const int32_t frames = player_.BlockFrames;
        std::vector<float> input(static_cast<size_t>(frames)), block(input.size());
        uint32_t seed = 1;
        for (float& x : input) x = static_cast<float>(static_cast<int32_t>((seed = seed * 1664525u + 1013904223u) >> 16) - 32768);
        int64_t blockNumber = 0;
        for (auto _ : state) {
            beforeBlock(blockNumber++);
            std::memcpy(block.data(), input.data(), input.size() * sizeof(float));
            kind_.ops.render(module(), block.data(), frames, stereo_.empty() ? nullptr : stereo_.data());
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
        state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void run(benchmark::State& state) {
        run(state, [](int64_t) {});
    }

private:
    const ModuleKind& kind_;
    PlayerState player_;
    std::vector<float> stereo_;  // for a stereo module's output
};

}  // namespace kel::bench
