// Cost of rendering the embedded song, in nanoseconds per frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"

static void BM_EmbeddedSongBlock(benchmark::State& state) {
    // Built once outside the timed loop, so loading the song is not part of the figure.
    kel::OfflineRender renderer(kel::embeddedSong());
    std::vector<int16_t> out(2 * 884);
    for (auto _ : state) renderer.render(out.data(), 884);
    state.SetItemsProcessed(state.iterations() * 884);
    // Rate plus invert turns total frames into seconds per frame, which the console prints with an
    // n suffix for nanoseconds.
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 884, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmbeddedSongBlock);
