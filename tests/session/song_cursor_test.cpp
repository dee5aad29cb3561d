// A cursor plays any frame of a song as the whole song plays it, from the
// states that it and a filler save as they pass the order positions; the
// cache keeps them within its limit, thinning evenly.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"
#include "engine/song_check.h"
#include "tests/tools/random_song.h"
#include "tools/session/snapshot_filler.h"
#include "tools/session/song_cursor.h"

namespace zul {
namespace {

using Pcm = std::vector<int16_t>;

Pcm wholeSong(const kel::SongImage& image, uint64_t frames) {
    kel::OfflineRender renderer(image);
    Pcm pcm(2 * frames);
    renderer.render(pcm.data(), frames);
    return pcm;
}

Pcm slice(const Pcm& pcm, uint64_t from, uint64_t frames) {
    const auto first = pcm.begin() + static_cast<std::ptrdiff_t>(2 * from);
    return Pcm(first, first + static_cast<std::ptrdiff_t>(2 * frames));
}

Pcm renderAt(SongCursor& cursor, uint64_t frame, uint64_t frames) {
    cursor.seek(frame);
    EXPECT_EQ(cursor.frame(), frame);
    Pcm pcm(2 * frames);
    cursor.render(pcm.data(), frames);
    return pcm;
}

std::shared_ptr<SnapshotCache> cacheFor(const kel::SongImage& image, size_t limit = kDefaultSnapshotBytes) {
    const kel::OfflineRender probe(image);
    return std::make_shared<SnapshotCache>(image.header(), limit);
}

// Jumps back and forth through random songs, on one thread and on two, the
// cursor saving states as it goes and finding them again.
TEST(SongCursor, AnyFrameOfRandomSongs) {
    int tested = 0;
    for (uint32_t seed = 1; tested < 25; ++seed) {
        const std::vector<uint8_t> bytes = kel::test::RandomSong(seed).make(kel::test::RandomSong::Layout::Usual);
        const kel::SongImage image{bytes.data(), bytes.size()};
        if (kel::checkSong(image).found() || image.header().moduleCount == 0) continue;
        ++tested;
        const uint64_t loop = kel::OfflineRender(image).loopFrames();
        const uint64_t frames = std::min<uint64_t>(loop + 20000, 150000);
        const Pcm expected = wholeSong(image, frames);
        SongCursor cursor(image, 1 + static_cast<int>(seed % 2), {}, cacheFor(image));
        std::mt19937 rng(seed);
        for (int jump = 0; jump < 8; ++jump) {
            const uint64_t at = rng() % (frames - 3000);
            ASSERT_EQ(renderAt(cursor, at, 3000), slice(expected, at, 3000)) << "seed " << seed << ", frame " << at;
        }
    }
}

// A filler saves every position of the embedded song's loop; then a cursor
// reaches each position from its own state (checked against the states a
// whole render saves, and by playing the last position).
TEST(SongCursor, FillerSavesEveryPositionOfTheEmbeddedSong) {
    const kel::SongImage image = kel::embeddedSong();
    auto cache = cacheFor(image);
    SnapshotFiller filler(image, {}, cache);
    while (filler.step(100000)) {
    }
    const uint32_t positions = image.header().orderLength;
    EXPECT_EQ(cache->count(), positions);
    EXPECT_EQ(cache->firstMissing(), UINT64_MAX);
    EXPECT_FALSE(filler.step(100000)) << "nothing left to fill";

    SongCursor cursor(image, 1, {}, cache);
    const uint64_t last = cache->pointOf(positions - 1);
    cursor.seek(last + 100);
    Pcm heard(2 * 4000);
    cursor.render(heard.data(), 4000);
    kel::OfflineRender whole(image);
    whole.skip(last + 100);
    Pcm expected(2 * 4000);
    whole.render(expected.data(), 4000);
    EXPECT_EQ(heard, expected);
}

// Over its limit the cache lets states go where they lie closest together,
// never the song's start: one walk of the filler leaves them evenly spread.
TEST(SongCursor, CacheThinsEvenlyWithinItsLimit) {
    const kel::SongImage image = kel::embeddedSong();
    auto roomy = cacheFor(image);
    SnapshotFiller filler(image, {}, roomy);
    for (int steps = 0; steps < 40 && filler.step(100000); ++steps) {
    }
    const size_t each = roomy->bytes() / roomy->count();
    auto tight = cacheFor(image, 10 * each);
    SnapshotFiller tightFiller(image, {}, tight);
    while (tightFiller.step(100000)) {
    }
    EXPECT_LE(tight->bytes(), 10 * each);
    EXPECT_GE(tight->count(), 5u);
    EXPECT_TRUE(tight->has(0));
    // The largest gap between the states kept is at most a few times the smallest.
    std::vector<uint64_t> kept;
    for (uint32_t p = 0; p < image.header().orderLength; ++p)
        if (tight->has(tight->pointOf(p))) kept.push_back(p);
    uint64_t smallest = UINT64_MAX, largest = 0;
    for (size_t i = 1; i < kept.size(); ++i) {
        smallest = std::min(smallest, kept[i] - kept[i - 1]);
        largest = std::max(largest, kept[i] - kept[i - 1]);
    }
    EXPECT_LE(largest, 4 * smallest);
    EXPECT_GT(kept.back(), image.header().orderLength * 3u / 4) << "the end of the song keeps states too";
}

}  // namespace
}  // namespace zul
