// Whole-song figures, in nanoseconds per frame: one loop of the embedded
// song and of the example song on one and on two threads (real time), and a
// silent tail, where every note has ended and an echo and a reverb fade out,
// against the body of the same song.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"
#include "tools/song_format/song_source_builder.h"

namespace {

void reportPerFrame(benchmark::State& state, double frames) {
    state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Renders whole loops of the image, in the pieces zul render asks for.
void renderLoops(benchmark::State& state, const kel::SongImage& image) {
    const int threads = static_cast<int>(state.range(0));
    std::vector<int16_t> out(2 * 16384);
    double frames = 0;
    for (auto _ : state) {
        kel::OfflineRender renderer(image, kel::standardCatalog(), threads);
        const uint64_t loop = renderer.loopFrames();
        for (uint64_t done = 0; done < loop; done += 16384) renderer.render(out.data(), std::min<uint64_t>(16384, loop - done));
        frames += static_cast<double>(loop);
    }
    reportPerFrame(state, frames);
}

std::vector<uint8_t> built(const std::string& text) {
    zul::BuiltSong song = zul::buildSongSource(text);
    if (song.image.empty()) std::abort();
    return song.image;
}

std::vector<uint8_t> exampleSong() {
    std::ifstream file(KELVATRY_SOURCE_DIR "/songs/examples/small-hours.ksong");
    std::stringstream text;
    text << file.rdbuf();
    return built(text.str());
}

void BM_EmbeddedSongLoop(benchmark::State& state) { renderLoops(state, kel::embeddedSong()); }

void BM_ExampleSongLoop(benchmark::State& state) {
    static const std::vector<uint8_t> image = exampleSong();
    renderLoops(state, kel::SongImage{image.data(), image.size()});
}

// One plucked chord at the start, ending at exactly level 0 after two rows;
// the voice keeps running silent, its echo and reverb ring out for ever.
const char* const kTailSong = R"(
tempo 580
volume 30000
module pluck Generator voices 2
  envelope 0 rows 2 bipolar 0 points 0:127 40:0 127:0
  #       wav1 lev1 pit1 wav2 lev2 det vol pit2 harm cut res ecut cenv renv | note slid note2 b17
  initial    3    0  127    2    0 150 255  127   40  90  20   60  127  127 |    0    0    0    0
  columns note note2
  pattern one
     0: A-4 C-5
     1: . .
     2: . .
     3: . .
     4: . .
     5: . .
     6: . .
     7: . .
     8: . .
     9: . .
    10: . .
    11: . .
    12: . .
    13: . .
    14: . .
    15: . .
module echo Delay
  initial    0    3  114  127
module room Reverb
  initial   10   64  100  110  100   12  64  100
route echo  -> master gain 12000 pan 12000
route room  -> master gain 12000 pan 20000
route pluck -> master gain 12000
route pluck -> echo   gain 12000
route pluck -> room   gain 8000
route echo  -> room   gain 8000
track pluck pluck
order
 0: one
 1: .
 2: .
 3: .
)";

// Frames rendered from the given second on; second 0 is the body (the chord
// sounding), later ones the tail, down to where the echo and the reverb hold
// only subnormal values and then zeros.
void BM_SilentTail(benchmark::State& state) {
    static const std::vector<uint8_t> image = built(kTailSong);
    kel::OfflineRender renderer(kel::SongImage{image.data(), image.size()});
    std::vector<int16_t> out(2 * 884);
    for (int64_t frame = 0; frame < state.range(0) * 44100; frame += 884) renderer.render(out.data(), 884);
    for (auto _ : state) renderer.render(out.data(), 884);
    reportPerFrame(state, static_cast<double>(state.iterations()) * 884);
}

}  // namespace

BENCHMARK(BM_EmbeddedSongLoop)->ArgName("threads")->Arg(1)->Arg(2)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExampleSongLoop)->ArgName("threads")->Arg(1)->Arg(2)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
// 50 blocks: one second of audio from the start of each window.
BENCHMARK(BM_SilentTail)->ArgName("from_second")->Arg(0)->Arg(20)->Arg(120)->Arg(600)->Iterations(50);
