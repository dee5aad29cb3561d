// A song's state saved between two blocks and put back, into the same
// renderer or a fresh load of the same image, renders on to the byte as the
// song does without the interruption: songs that move every module type,
// random images (Samplers with sounds), on one thread and on two, and every
// order position of the embedded song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "app/embedded_song.h"
#include "engine/engine_snapshot.h"
#include "engine/offline_render.h"
#include "engine/song_check.h"
#include "engine/song_loader.h"
#include "modules/effects/sampler.h"
#include "tests/support/song_builder.h"
#include "tests/support/process.h"
#include "tools/song_format/song_source_builder.h"
#include "tests/tools/random_song.h"

namespace kel {
namespace {

using Pcm = std::vector<int16_t>;

// Every key a random row can play gets a short sound of its own.
std::vector<SampleSound> randomSounds(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<SampleSound> sounds;
    for (int key = 1; key < 255; ++key) {
        std::vector<int16_t> samples(1 + rng() % 3000);
        for (int16_t& s : samples) s = static_cast<int16_t>(rng());
        sounds.emplace_back(static_cast<uint8_t>(key), std::move(samples));
    }
    return sounds;
}

std::unique_ptr<OfflineRender> load(const SongImage& image, int threads, const std::vector<SampleSound>& sounds) {
    auto renderer = std::make_unique<OfflineRender>(image, standardCatalog(), threads);
    for (int k = 0; k < image.header().moduleCount; ++k) attachSamples(renderer->player(), k, sounds);
    return renderer;
}

Pcm renderFrames(OfflineRender& renderer, uint64_t frames) {
    Pcm pcm(2 * frames);
    renderer.render(pcm.data(), frames);
    return pcm;
}

// The block start at or before the start of every `step`-th row, up to `frames`.
std::vector<uint64_t> blockStartsOfRows(int32_t rowFrames, int step, uint64_t frames) {
    std::vector<uint64_t> starts;
    for (uint64_t row = 0;; row += static_cast<uint64_t>(step)) {
        const uint64_t at = row * static_cast<uint64_t>(rowFrames) / 884 * 884;
        if (at >= frames) return starts;
        if (starts.empty() || starts.back() != at) starts.push_back(at);
    }
}

// Renders `frames` of the song at once, then saves its state on the way at
// the block where every `stepRows`-th row starts: each state put back into a
// fresh load (on `threads`) plays the next `window` frames as the whole
// render does, and the renderer that went on, put back to the first state,
// plays it all again.
void expectExactSnapshots(const SongImage& image, const std::vector<SampleSound>& sounds, uint64_t frames,
                          int stepRows, uint64_t window, int threads) {
    const Pcm expected = renderFrames(*load(image, 1, sounds), frames);
    std::unique_ptr<OfflineRender> walker = load(image, 1, sounds);
    std::unique_ptr<OfflineRender> fresh = load(image, threads, sounds);
    std::vector<EngineSnapshot> saved;
    for (const uint64_t start : blockStartsOfRows(rowFrames(kSampleRate, image.header().tempo), stepRows, frames)) {
        renderFrames(*walker, start - walker->songFrame());
        EngineSnapshot& snapshot = saved.emplace_back();
        ASSERT_TRUE(walker->saveState(snapshot));
        ASSERT_EQ(snapshot.songFrame, start);
        ASSERT_TRUE(fresh->restoreState(snapshot));
        const uint64_t count = std::min(window, frames - start);
        const auto first = expected.begin() + static_cast<std::ptrdiff_t>(2 * start);
        ASSERT_EQ(renderFrames(*fresh, count), Pcm(first, first + static_cast<std::ptrdiff_t>(2 * count))) << "from frame " << start;
    }
    ASSERT_TRUE(walker->restoreState(saved.front()));
    ASSERT_EQ(renderFrames(*walker, frames), expected) << "from the first state again";
}

// Songs made to move every part of one module type (the golden renders'
// songs): each module type's state is all of what it renders on from.
TEST(Snapshot, EveryModuleTypeRendersOnExactly) {
    const char* const songs[] = {"chorus-changes", "delay-lengths", "filter-kinds", "gate-cycles", "generator-voices",
                                 "reverb-changes", "routes-pan-saturation", "sampler-keys", "sequencer-entries", "shaper-modes"};
    for (const char* name : songs) {
        const std::string path = std::string(KELVATRY_SOURCE_DIR) + "/tests/golden/" + name + ".ksong";
        const zul::BuiltSong built = zul::buildSongSource(test::readFile(path));
        ASSERT_FALSE(built.error) << path << ": " << built.error->message;
        const SongImage image = test::imageOf(built.image);
        const uint64_t loop = OfflineRender(image).loopFrames();
        SCOPED_TRACE(name);
        // Past the loop's end: the second pass starts from the first's state.
        expectExactSnapshots(image, randomSounds(1), 2 * loop + 5000, 3, 4 * 4562, 2);
    }
}

// Random images of every type, laid out every way, with sounds for every key.
TEST(Snapshot, RandomImagesRenderOnExactly) {
    int tested = 0;
    for (uint32_t seed = 1; tested < 40; ++seed) {
        const std::vector<uint8_t> bytes = test::RandomSong(seed).make(static_cast<test::RandomSong::Layout>(seed % 3));
        const SongImage image{bytes.data(), bytes.size()};
        if (checkSong(image).found() || image.header().moduleCount == 0) continue;
        ++tested;
        const uint64_t loop = OfflineRender(image).loopFrames();
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectExactSnapshots(image, randomSounds(seed), std::min<uint64_t>(2 * loop + 3000, 200000), 5, 20000,
                             1 + static_cast<int>(seed % 2));
    }
}

// A state is saved only between blocks, travels as bytes, and one of another
// song (or one cut short) is refused with the song left as it was.
TEST(Snapshot, TravelsAsBytesAndIsRefusedWhereItDoesNotFit) {
    OfflineRender song(embeddedSong());
    Pcm before = renderFrames(song, 1000);
    EngineSnapshot snapshot;
    EXPECT_FALSE(song.saveState(snapshot)) << "in the middle of a block";
    renderFrames(song, 2 * 884 - 1000);
    ASSERT_TRUE(song.saveState(snapshot));
    const Pcm expected = renderFrames(song, 5000);

    test::SongBuilder other;
    test::ModuleSpec delay;
    delay.type = 3;
    delay.fixedBytes = 4;
    delay.initialRow = {0, 2, 100, 0};
    other.addModule(delay);
    const std::vector<uint8_t> otherBytes = other.build();
    OfflineRender otherSong(test::imageOf(otherBytes));
    renderFrames(otherSong, 884);
    EngineSnapshot foreign;
    ASSERT_TRUE(otherSong.saveState(foreign));

    OfflineRender again(embeddedSong());
    renderFrames(again, 2 * 884);
    EXPECT_FALSE(again.restoreState(foreign));
    EXPECT_EQ(renderFrames(again, 5000), expected) << "a refused state changed the song";
    // Through bytes, as the page hands a state from its worker to its audio thread.
    EngineSnapshot carried;
    const std::vector<uint8_t> bytes = snapshotBytes(snapshot);
    ASSERT_TRUE(snapshotFromBytes(bytes.data(), bytes.size(), carried));
    ASSERT_TRUE(again.restoreState(carried));
    EXPECT_EQ(renderFrames(again, 5000), expected);
    EXPECT_FALSE(snapshotFromBytes(bytes.data(), 20, carried));
    // A module's state that does not parse: one byte short.
    EngineSnapshot cut = snapshot;
    cut.states.pop_back();
    cut.stateEnds.back() -= 1;
    EXPECT_FALSE(again.restoreState(cut));
}

// Every order position of the embedded song: its state at the block where
// the position starts, put back into one fresh load in a shuffled order,
// plays the whole position as the uninterrupted loop does. Under a
// sanitizer, the first positions only.
TEST(Snapshot, EveryPositionOfTheEmbeddedSong) {
#ifdef KELVATRY_SANITIZED
    constexpr int kPositionsChecked = 10;
#else
    constexpr int kPositionsChecked = 1 << 30;
#endif
    OfflineRender whole(embeddedSong());
    const int32_t rowFrames = whole.player().RowFrames;
    const int positions = std::min<int>(whole.player().header.orderLength, kPositionsChecked);
    const uint64_t positionFrames = uint64_t{kPatternRows} * static_cast<uint64_t>(rowFrames);
    std::vector<EngineSnapshot> snapshots(static_cast<size_t>(positions));
    Pcm expected(2 * static_cast<size_t>(positions) * positionFrames);
    for (int p = 0; p < positions; ++p) {
        const uint64_t blockStart = static_cast<uint64_t>(p) * positionFrames / 884 * 884;
        const uint64_t at = whole.songFrame();
        whole.render(&expected[2 * at], blockStart - at);
        ASSERT_TRUE(whole.saveState(snapshots[static_cast<size_t>(p)]));
    }
    whole.render(&expected[2 * whole.songFrame()], expected.size() / 2 - whole.songFrame());

    std::vector<int> order(static_cast<size_t>(positions));
    for (int p = 0; p < positions; ++p) order[static_cast<size_t>(p)] = p;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    OfflineRender fresh(embeddedSong());
    for (const int p : order) {
        const EngineSnapshot& snapshot = snapshots[static_cast<size_t>(p)];
        ASSERT_TRUE(fresh.restoreState(snapshot)) << "position " << p;
        renderFrames(fresh, static_cast<uint64_t>(p) * positionFrames - snapshot.songFrame);
        const auto first = expected.begin() + static_cast<std::ptrdiff_t>(2 * static_cast<uint64_t>(p) * positionFrames);
        ASSERT_EQ(renderFrames(fresh, positionFrames), Pcm(first, first + static_cast<std::ptrdiff_t>(2 * positionFrames)))
            << "position " << p;
    }
}

}  // namespace
}  // namespace kel
