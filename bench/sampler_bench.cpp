// Cost of the Sampler per frame while a long sound plays.
#include "bench/module_bench.h"
#include "modules/effects/sampler.h"

static void BM_Sampler(benchmark::State& state) {
    kel::bench::BenchModule sampler(kel::kSamplerKind, {0xFF});  // swallowed
    constexpr int64_t kBlocksPerSound = 1000;
    std::vector<int16_t> sound(kBlocksPerSound * 884);
    for (size_t n = 0; n < sound.size(); ++n) sound[n] = static_cast<int16_t>(n * 2654435761u >> 16);
    kel::attachSamples(sampler.player(), 0, {{1, std::move(sound)}});
    // Restarted before it runs out, so every frame plays a sample.
    sampler.run(state, [&sampler](int64_t block) {
        if (block % kBlocksPerSound == 0) sampler.set({1});
    });
}
BENCHMARK(BM_Sampler);
