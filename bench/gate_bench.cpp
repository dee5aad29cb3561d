// Cost of the Gate switching and slewing, in nanoseconds per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/player_state.h"
#include "modules/effects/gate.h"

static void BM_GateBlock(benchmark::State& state) {
    static kel::PlayerState player;
    player.RowFrames = 4562;
    player.inverseSampleRate = static_cast<float>(1 / 44100.);
    const kel::ModuleKind& kind = kel::kGateKind;
    kel::Module* module = kind.create();
    module->type = static_cast<uint8_t>(kel::ModuleType::Gate);
    module->player = &player;
    kind.ops.init(module);
    kind.ops.reset(module);
    const uint8_t row[] = {0, 127, 100, 0, 127};
    kind.ops.set(module, row, 1);

    constexpr int32_t frames = 884;
    std::vector<float> input(frames), mono(frames), stereo(2 * frames);
    for (int32_t n = 0; n < frames; ++n) input[n] = static_cast<float>(20000.0 * std::sin(n * 0.05));
    for (auto _ : state) {
        std::memcpy(mono.data(), input.data(), sizeof(float) * frames);
        kind.ops.render(module, mono.data(), frames, stereo.data());
        benchmark::DoNotOptimize(stereo.data());
        benchmark::DoNotOptimize(mono.data());
    }
    kind.destroy(module);
    state.SetItemsProcessed(state.iterations() * frames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GateBlock);
