// Rendering is a pure function of the image and the frame count, whatever
// the batching inside the modules and however many threads share the graph:
// the embedded song against a digest of the bytes the engine gave before it
// rendered in batches and threads, and random images on one and on several
// threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "app/embedded_song.h"
#include "engine/avx_dispatch.h"
#include "engine/graph_tasks.h"
#include "engine/offline_render.h"
#include "engine/song_check.h"
#include "tests/support/song_builder.h"
#include "tests/tools/random_song.h"

namespace kel {
namespace {

uint64_t fnv1a(const std::vector<int16_t>& pcm) {
    uint64_t h = 0xcbf29ce484222325u;
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    for (size_t i = 0; i < pcm.size() * sizeof(int16_t); ++i) h = (h ^ bytes[i]) * 0x100000001b3u;
    return h;
}

// With threads, every window and chunk is shared, however little work it holds.
void shareEverything(OfflineRender& renderer) {
    if (!renderer.window()) return;
    renderer.window()->minimumSavingNanoseconds = 0;
    renderer.player().graphTasks->minimumSavingNanoseconds = 0;
}

// The first `skip` frames passed over, then `frames` rendered in pieces.
std::vector<int16_t> render(const SongImage& image, uint64_t frames, int threads, uint64_t piece = 16384,
                            uint64_t skip = 0) {
    OfflineRender renderer(image, standardCatalog(), threads);
    shareEverything(renderer);
    renderer.skip(skip);
    std::vector<int16_t> pcm(2 * frames);
    for (uint64_t done = 0; done < frames; done += piece) renderer.render(&pcm[2 * done], std::min(piece, frames - done));
    return pcm;
}

// The first 10 seconds (the intro: pad, arpeggio, chords, hats), as they
// were rendered frame by frame on one thread before.
TEST(ThreadedRender, EmbeddedSongKeepsItsBytes) {
    constexpr uint64_t kFrames = 441000;
    constexpr uint64_t kDigest = 0x2c79530abbf4cfa4u;
    EXPECT_EQ(fnv1a(render(embeddedSong(), kFrames, 1)), kDigest);
    EXPECT_EQ(fnv1a(render(embeddedSong(), kFrames, 2, 1000)), kDigest);
    EXPECT_EQ(fnv1a(render(embeddedSong(), kFrames, 3, 777)), kDigest);
}

// Two module types whose timing tests the order of the tasks. A Counter
// source writes how often it has rendered; the slow one (data byte 1), while
// `pairing` is on, first waits (up to 100 ms) for the quick one (data byte 0)
// of the same chunk, which so runs on the other thread, and then for 1 ms
// more. A Doubler effect doubles its input; it joins calls, the Counter,
// whose output counts them, does not.
std::atomic<bool> pairing{false};
std::atomic<int> quickRenders{0};
struct Counter : Module {
    int renders = 0;
};
uint8_t counterInit(Module*) { return ModuleFlags::Source; }
uint8_t doublerInit(Module*) { return 0; }
void noSet(Module*, const uint8_t*, uint8_t) {}
void noReset(Module*) {}
void counterRender(Module* m, float* mono, int32_t frames, float*) {
    const int renders = ++static_cast<Counter*>(m)->renders;
    const bool slow = m->data[0] == 1;
    if (slow && pairing) {
        using Clock = std::chrono::steady_clock;
        const auto giveUp = Clock::now() + std::chrono::milliseconds(100);
        while (quickRenders < renders && Clock::now() < giveUp) {
        }
        const auto until = Clock::now() + std::chrono::milliseconds(1);
        while (Clock::now() < until) {
        }
    }
    for (int32_t j = 0; j < frames; ++j) mono[j] = static_cast<float>(renders);
    if (!slow) ++quickRenders;
}
void doublerRender(Module*, float* mono, int32_t frames, float*) {
    for (int32_t j = 0; j < frames; ++j) mono[j] *= 2;
}
uint32_t noBytes(uint8_t) { return 1; }
uint64_t noMemory(const uint8_t*, int32_t) { return 0; }
const ModuleKind kCounter = {"Counter", [] { return static_cast<Module*>(new Counter()); },
                             [](Module* m) { delete static_cast<Counter*>(m); },
                             {counterInit, noSet, counterRender, noReset}, noBytes, noMemory};
const ModuleKind kDoubler = {"Doubler", [] { return new Module(); }, [](Module* m) { delete m; },
                             {doublerInit, noSet, doublerRender, noReset}, noBytes, noMemory, nullptr, true};
const ModuleKind* const kTimingKinds[] = {&kCounter, &kDoubler};
const ModuleCatalog kTimingCatalog = {kTimingKinds, 2};

// A module of the timing catalogue with one row byte, its data byte and
// `patterns` patterns of zero rows.
test::ModuleSpec timingModule(uint8_t type, uint8_t data, int patterns = 0) {
    test::ModuleSpec m;
    m.type = type;
    m.fixedBytes = 1;
    m.initialRow = {0};
    m.data = {data};
    m.patterns.assign(static_cast<size_t>(patterns), test::repeatRow({0}));
    return m;
}

// A slow source feeding an effect, beside a quick source: the thread done
// with the quick one must wait for the slow one before it runs the effect.
TEST(ThreadedRender, EffectsWaitForTheirInputs) {
    test::SongBuilder song;
    const int doubler = song.addModule(timingModule(1, 0));
    const int slow = song.addModule(timingModule(0, 1));
    const int quick = song.addModule(timingModule(0, 0));
    song.addRoute(slow, doubler);
    song.addRoute(doubler, 0);
    song.addRoute(quick, 0);
    const std::vector<uint8_t> bytes = song.build();
    std::vector<int16_t> pcm[2];
    for (int threads : {1, 2}) {
        OfflineRender renderer(test::imageOf(bytes), kTimingCatalog, threads);
        shareEverything(renderer);
        pairing = threads > 1;
        quickRenders = 0;
        pcm[threads - 1].resize(2 * 884 * 20);
        renderer.render(pcm[threads - 1].data(), 884 * 20);
    }
    pairing = false;
    EXPECT_EQ(pcm[1], pcm[0]);
}

TEST(ThreadedRender, RandomImagesAreTheSameOnSeveralThreads) {
    int rendered = 0;
    for (uint32_t seed = 1; rendered < 40; ++seed) {
        const std::vector<uint8_t> bytes = test::RandomSong(seed).make(test::RandomSong::Layout::Usual);
        const SongImage image{bytes.data(), bytes.size()};
        if (checkSong(image).found() || image.header().moduleCount < 3) continue;
        ++rendered;
        const std::vector<int16_t> one = render(image, 30000, 1);
        ASSERT_EQ(render(image, 30000, 2), one) << "seed " << seed;
        ASSERT_EQ(render(image, 30000, 4, 501), one) << "seed " << seed;
        // Passed over in whole blocks and a part of one, then rendered.
        ASSERT_EQ(render(image, 10000, 2, 3000, 20000), std::vector<int16_t>(one.begin() + 40000, one.end()))
            << "seed " << seed;
    }
}

#ifdef KEL_AVX_DISPATCH
// The code built for AVX2 and AVX-512 processors against the baseline code,
// which every other x86-64 processor runs: the embedded song's intro and
// random images.
TEST(ThreadedRender, VectorCodeGivesTheBaselineBytes) {
    std::vector<VectorCode> wider;
    if (avx2Available()) wider.push_back(VectorCode::Avx2);
    if (avx512Available()) wider.push_back(VectorCode::Avx512);
    if (wider.empty()) GTEST_SKIP() << "this processor has no AVX2";
    struct Only {
        explicit Only(VectorCode widest) { allowVectorCode(widest); }
        ~Only() { allowVectorCode(VectorCode::Avx512); }
    };
    auto renderWith = [](VectorCode widest, const SongImage& image, uint64_t frames) {
        const Only only(widest);
        return render(image, frames, 1);
    };
    const std::vector<int16_t> baseline = renderWith(VectorCode::Baseline, embeddedSong(), 441000);
    for (const VectorCode code : wider)
        EXPECT_EQ(renderWith(code, embeddedSong(), 441000), baseline) << "code " << static_cast<int>(code);
    int rendered = 0;
    for (uint32_t seed = 1; rendered < 40; ++seed) {
        const std::vector<uint8_t> bytes = test::RandomSong(seed).make(test::RandomSong::Layout::Usual);
        const SongImage image{bytes.data(), bytes.size()};
        if (checkSong(image).found()) continue;
        ++rendered;
        const std::vector<int16_t> one = renderWith(VectorCode::Baseline, image, 30000);
        for (const VectorCode code : wider)
            ASSERT_EQ(renderWith(code, image, 30000), one) << "seed " << seed << ", code " << static_cast<int>(code);
    }
}
#endif

// Rows of every length against the 884-frame block: a row of several
// blocks (the Doubler renders them in one call, the Counter block by
// block), rows of a few chunks to a block (a window then holds fewer
// blocks), and rows so short that a block has more chunks than a window
// holds (those blocks go one at a time). A module muted on one row and back
// on the next, and an effect fed by it, change what each chunk renders.
TEST(ThreadedRender, RowsOfAnyLengthAndMutesGiveTheSameBytes) {
    for (const uint16_t tempo : {580, 9000, 60000}) {
        test::SongBuilder song;
        song.tempo = tempo;
        song.orderLength = 3;
        const int doubler = song.addModule(timingModule(1, 0, 1));
        const int counter = song.addModule(timingModule(0, 0, 1));
        const int other = song.addModule(timingModule(0, 0, 1));
        song.addRoute(counter, doubler);
        song.addRoute(doubler, 0);
        song.addRoute(other, 0);
        song.addTrack(counter, {kFirstPatternEntry, kMuteEntry, kFirstPatternEntry});
        song.addTrack(doubler, {kMuteEntry, kFirstPatternEntry, kFirstPatternEntry});
        const std::vector<uint8_t> bytes = song.build();
        const SongImage image = test::imageOf(bytes);
        std::vector<int16_t> pcm[2];
        for (int threads : {1, 2}) {
            OfflineRender renderer(image, kTimingCatalog, threads);
            shareEverything(renderer);
            pcm[threads - 1].resize(2 * 60000);
            renderer.render(pcm[threads - 1].data(), 60000);
        }
        EXPECT_EQ(pcm[1], pcm[0]) << "tempo " << tempo;
    }
}

}  // namespace
}  // namespace kel
