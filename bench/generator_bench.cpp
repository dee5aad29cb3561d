// Cost of one Generator in nanoseconds per frame, rendered in 884-frame blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/player_state.h"
#include "modules/generator/generator.h"

namespace {

struct BenchCase {
    uint8_t voiceCount;
    std::vector<uint8_t> row;  // 20 bytes
};

std::vector<uint8_t> noEnvelopes() {
    std::vector<uint8_t> data(17, 0);
    data[0] = 255;
    return data;
}

void renderGenerator(benchmark::State& state, const BenchCase& c) {
    kel::PlayerState player;
    player.BlockFrames = 884;
    player.RowFrames = 4562;
    player.inverseSampleRate = static_cast<float>(1 / 44100.);
    const std::vector<uint8_t> data = noEnvelopes();
    kel::Module* module = kel::kGeneratorKind.create();
    module->data = data.data();
    module->player = &player;
    const kel::ModuleOps& ops = kel::kGeneratorKind.ops;
    ops.init(module);
    ops.reset(module);
    ops.set(module, c.row.data(), c.voiceCount);  // first row: starts no note
    ops.set(module, c.row.data(), c.voiceCount);
    std::vector<float> out(884);
    for (auto _ : state) {
        ops.render(module, out.data(), 884, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 884, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    kel::kGeneratorKind.destroy(module);
}

// Bytes: 0 osc1, 1/2/4/7/12/13 slots, 3 osc2, 5 detune, 6 volume, 8 harmonics,
// 9 cutoff, 10 resonance, 11 envelope to cutoff, 14.. notes and slides.
const BenchCase kOneOscillator{1, {0x11, 127, 127, 0, 127, 127, 255, 127, 0, 0, 0, 0, 127, 127, 74, 0, 0, 0, 0, 0}};
const BenchCase kTwoOscillatorsFiltered{1, {3, 127, 127, 2, 127, 170, 255, 127, 90, 80, 12, 20, 127, 127, 74, 0, 0, 0, 0, 0}};
const BenchCase kThreeVoices{3, {3, 127, 127, 2, 127, 170, 255, 127, 90, 80, 12, 20, 127, 127, 74, 0, 81, 0, 85, 0}};

void BM_GeneratorOneOscillator(benchmark::State& state) { renderGenerator(state, kOneOscillator); }
void BM_GeneratorTwoOscillatorsHarmonicsFilter(benchmark::State& state) { renderGenerator(state, kTwoOscillatorsFiltered); }
void BM_GeneratorThreeVoices(benchmark::State& state) { renderGenerator(state, kThreeVoices); }

}  // namespace

BENCHMARK(BM_GeneratorOneOscillator);
BENCHMARK(BM_GeneratorTwoOscillatorsHarmonicsFilter);
BENCHMARK(BM_GeneratorThreeVoices);
