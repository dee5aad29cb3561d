// What it costs to start the embedded song at a position: its state there
// reached by rendering silently from the start (zul play and render --from),
// to the last row of the song, the farthest there is, on one and two threads.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"

namespace {

void BM_EmbeddedSongReachLastRow(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    std::vector<int16_t> first(2);
    for (auto _ : state) {
        kel::OfflineRender renderer(kel::embeddedSong(), kel::standardCatalog(), threads);
        const uint64_t lastRow = renderer.loopFrames() - static_cast<uint64_t>(renderer.player().RowFrames);
        renderer.skip(lastRow);
        renderer.render(first.data(), 1);
        benchmark::DoNotOptimize(first.data());
    }
}

}  // namespace

BENCHMARK(BM_EmbeddedSongReachLastRow)->ArgName("threads")->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
