// What the song's saved states cost: bytes per state and the time to save
// and put one back, and a jump to every position of the embedded song, cold
// (rendering from its start, as zul did for every jump) and from the states
// a filler has saved (zul play --from, the arrow keys, a loop's restart).
// A jump ends with the first block after it: what a player hands its device.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"
#include "tools/session/snapshot_filler.h"
#include "tools/session/song_cursor.h"
#include "tools/song_format/song_source_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void reportSpread(benchmark::State& state, std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    state.counters["median_ms"] = 1000 * seconds[seconds.size() / 2];
    state.counters["worst_ms"] = 1000 * seconds.back();
}

uint64_t positionFrames(const kel::SongImage& image) {
    kel::OfflineRender probe(image);
    return uint64_t{kel::kPatternRows} * static_cast<uint64_t>(probe.player().RowFrames);
}

// Cold: a fresh load, then every position reached in turn by one walk from
// the start; the time to a position is the load plus the walk to it.
void BM_JumpColdToEveryPosition(benchmark::State& state) {
    const kel::SongImage image = kel::embeddedSong();
    const uint64_t position = positionFrames(image);
    std::vector<int16_t> block(2 * 884);
    std::vector<double> seconds;
    for (auto _ : state) {
        seconds.clear();
        const Clock::time_point start = Clock::now();
        zul::SongCursor cursor(image, 1, {});
        for (uint32_t p = 0; p < image.header().orderLength; ++p) {
            cursor.skip(p * position - cursor.frame());
            // The block played is one of the walk's: the time to this
            // position is the load and the walk up to here plus that block.
            cursor.render(block.data(), 884);
            seconds.push_back(secondsSince(start));
        }
    }
    reportSpread(state, seconds);
}

// Once a filler has passed: from any position to every other, the row
// before the next position's start (the farthest from a state).
void BM_JumpToEveryPositionFromSavedStates(benchmark::State& state) {
    const kel::SongImage image = kel::embeddedSong();
    kel::OfflineRender probe(image);
    auto cache = std::make_shared<zul::SnapshotCache>(image.header());
    zul::SnapshotFiller filler(image, {}, cache);
    while (filler.step(UINT64_MAX)) {
    }
    const uint64_t position = positionFrames(image);
    zul::SongCursor cursor(image, 1, {}, cache);
    std::vector<int16_t> block(2 * 884);
    std::vector<double> seconds;
    for (auto _ : state) {
        for (uint32_t p = image.header().orderLength; p-- > 0;) {
            const Clock::time_point start = Clock::now();
            cursor.seek(p * position + 15 * position / kel::kPatternRows);
            cursor.render(block.data(), 884);
            seconds.push_back(secondsSince(start));
        }
    }
    reportSpread(state, seconds);
    state.counters["states"] = static_cast<double>(cache->count());
    state.counters["states_MiB"] = static_cast<double>(cache->bytes()) / (1 << 20);
}

// A state saved three quarters into the song and put back.
void snapshotCost(benchmark::State& state, const kel::SongImage& image) {
    kel::OfflineRender renderer(image);
    renderer.skip(renderer.loopFrames() * 3 / 4 / 884 * 884);
    kel::EngineSnapshot snapshot;
    for (auto _ : state) {
        renderer.saveState(snapshot);
        renderer.restoreState(snapshot);
    }
    state.counters["bytes"] = static_cast<double>(snapshot.bytes());
}

void BM_SaveAndRestoreEmbeddedSong(benchmark::State& state) { snapshotCost(state, kel::embeddedSong()); }

void BM_SaveAndRestoreExampleSong(benchmark::State& state) {
    std::ifstream file(KELVATRY_SOURCE_DIR "/songs/examples/small-hours.ksong");
    std::stringstream text;
    text << file.rdbuf();
    const zul::BuiltSong song = zul::buildSongSource(text.str());
    snapshotCost(state, kel::SongImage{song.image.data(), song.image.size()});
}

}  // namespace

BENCHMARK(BM_JumpColdToEveryPosition)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpToEveryPositionFromSavedStates)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndRestoreEmbeddedSong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAndRestoreExampleSong)->Unit(benchmark::kMicrosecond);
