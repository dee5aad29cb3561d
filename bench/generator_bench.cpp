// Cost of one Generator in nanoseconds per frame, rendered in 884-frame blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "modules/generator/generator.h"
#include "tests/support/module_host.h"

namespace {

struct BenchCase {
    uint8_t voiceCount;
    std::vector<uint8_t> row;  // 20 bytes
    bool cutoffSweep = false;  // envelope 0 defined, for a slot to select
};

// No envelopes, or envelope 0 alone: one row up from 20 to 127 and back,
// so that a slot looping over it changes at every frame.
std::vector<uint8_t> envelopes(bool cutoffSweep) {
    std::vector<uint8_t> data(17, 0);
    data[0] = 255;
    if (cutoffSweep) {
        data[1] = 3;
        data.insert(data.end(), {1, 0, 0, 20, 64, 127, 127, 20});
    }
    return data;
}

void renderGenerator(benchmark::State& state, const BenchCase& c) {
    const std::vector<uint8_t> data = envelopes(c.cutoffSweep);
    kel::test::ModuleHost generator(kel::kGeneratorKind, kel::test::kSongRowFrames, data.data());
    generator.start(c.row, c.voiceCount);  // first row: starts no note
    generator.set(c.row, c.voiceCount);
    const int32_t frames = generator.player().BlockFrames;
    std::vector<float> out(static_cast<size_t>(frames));
    int64_t calls = 0;
    for (auto _ : state) {
        // The note started again every 256 calls (about 5 s). Held for
        // minutes, it would grow its phases until the oscillators stand
        // still and the filter settles into subnormal values: a state no
        // song reaches, which the processor handles several times slower.
        if (++calls % 256 == 0) {
            state.PauseTiming();
            generator.start(c.row, c.voiceCount);
            generator.set(c.row, c.voiceCount);
            state.ResumeTiming();
        }
        generator.renderCall(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Bytes: 0 osc1, 1/2/4/7/12/13 slots, 3 osc2, 5 detune, 6 volume, 8 harmonics,
// 9 cutoff, 10 resonance, 11 envelope to cutoff, 14.. notes and slides.
const BenchCase kOneOscillator{1, {0x11, 127, 127, 0, 127, 127, 255, 127, 0, 0, 0, 0, 127, 127, 74, 0, 0, 0, 0, 0}};
const BenchCase kTwoOscillatorsFiltered{1, {3, 127, 127, 2, 127, 170, 255, 127, 90, 80, 12, 20, 127, 127, 74, 0, 0, 0, 0, 0}};
const BenchCase kThreeVoices{3, {3, 127, 127, 2, 127, 170, 255, 127, 90, 80, 12, 20, 127, 127, 74, 0, 81, 0, 85, 0}};
// The filter's cosine changes at every frame (as for most filtered Generators
// of the embedded song): byte 12 loops the cutoff slot over envelope 0.
const BenchCase kCutoffSweep{1, {3, 127, 127, 2, 127, 170, 255, 127, 0, 80, 12, 20, 0x10, 127, 74, 0, 0, 0, 0, 0}, true};

void BM_GeneratorOneOscillator(benchmark::State& state) { renderGenerator(state, kOneOscillator); }
void BM_GeneratorTwoOscillatorsHarmonicsFilter(benchmark::State& state) { renderGenerator(state, kTwoOscillatorsFiltered); }
void BM_GeneratorThreeVoices(benchmark::State& state) { renderGenerator(state, kThreeVoices); }
void BM_GeneratorCutoffSweep(benchmark::State& state) { renderGenerator(state, kCutoffSweep); }

}  // namespace

BENCHMARK(BM_GeneratorOneOscillator);
BENCHMARK(BM_GeneratorTwoOscillatorsHarmonicsFilter);
BENCHMARK(BM_GeneratorThreeVoices);
BENCHMARK(BM_GeneratorCutoffSweep);
