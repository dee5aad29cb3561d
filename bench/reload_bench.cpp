// What an edit costs a composer who listens after it: from the edited text
// of the embedded song's source to the first block of the new song at the
// listener's row (building the source, loading it into the session with the
// states it keeps, and reaching the row from the last of them). The edit
// changes the lead's pattern at order position 170 (b3 for b4); the listener
// is at 172, row 5. zul play --watch adds the file's read and up to 100 ms
// until it looks at the file again.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/session/session.h"

namespace {

std::string embeddedSource() {
    std::ifstream file(KELVATRY_SOURCE_DIR "/songs/kelvatry.ksong");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

zul::SongInput build(const std::string& text) {
    return zul::checkedSong("kelvatry.ksong", std::vector<uint8_t>(text.begin(), text.end()));
}

void BM_EditLateHeardAtTheListenersRow(benchmark::State& state) {
    const std::string text = embeddedSource();
    std::string edited = text;
    const size_t line = edited.find("170:  b3 ");
    if (line == std::string::npos) std::abort();
    edited.replace(line, 9, "170:  b4 ");
    const zul::SongInput song = build(text);
    const auto samples = std::make_shared<const zul::SongSamples>(zul::loadSongSamples(song, {}, {}));
    const zul::ChosenModules chosen = zul::chooseModules(song.moduleNames, {});
    const uint64_t listener = (172 * 16 + 5) * uint64_t{4562};
    std::vector<int16_t> block(2 * 884);
    uint32_t kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        zul::Session session(song, samples, chosen);
        while (session.fillStep(1 << 20)) {
        }
        state.ResumeTiming();
        zul::SongInput next = build(edited);
        kept = session.reload(next, samples, chosen);
        std::unique_ptr<zul::SectionStream> stream = session.stream(zul::SongSection{0, zul::kEndless}, 1, listener);
        stream->render(block.data(), 884);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["kept_positions"] = kept;
}

}  // namespace

BENCHMARK(BM_EditLateHeardAtTheListenersRow)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
