// zul dump then zul build gives back the same bytes, for every valid image:
// handmade ones, the embedded song and many random ones of every layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/embedded_song.h"
#include "engine/song_check.h"
#include "tests/support/song_builder.h"
#include "tests/tools/random_song.h"
#include "tools/zul/image_layout.h"
#include "tools/zul/song_source_builder.h"
#include "tools/zul/song_source_writer.h"

namespace kel {
namespace {

// The image built from the dump of `image`, or a failure naming the line.
::testing::AssertionResult roundTrips(const std::vector<uint8_t>& image) {
    const std::string text = zul::writeSongSource(test::imageOf(image));
    const zul::BuiltSong built = zul::buildSongSource(text);
    if (built.error)
        return ::testing::AssertionFailure() << zul::sourceErrorText("dump", *built.error) << "\n" << text;
    if (built.image != image) return ::testing::AssertionFailure() << "the bytes differ; the source was\n" << text;
    return ::testing::AssertionSuccess();
}

test::ModuleSpec generator(uint8_t voices) {
    test::ModuleSpec gen;
    gen.voiceCount = voices;
    gen.fixedBytes = 14;
    gen.bytesPerVoice = 2;
    gen.initialRow = {0x11, 0, 127, 0, 127, 127, 0, 127, 0, 127, 0, 0, 127, 127, 0, 0};
    test::Row row(14 + 2 * voices, 0xFF);
    row[14] = 74;
    if (voices > 1) row[16] = 78;  // a 0 Hz slot: written as a number
    test::Pattern pattern = test::repeatRow(row);
    pattern[3][14] = 200;  // above the note table
    pattern[5][14] = 0;
    gen.patterns = {pattern, test::repeatRow(test::Row(row.size(), 0xFF))};
    // Module 1's block: two envelopes, then four bytes nothing reads.
    gen.data = {255, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 127, 30, 35, 127, 0, 64, 0, 0,
                63, 63, 124, 127, 63, 1, 2, 3, 4};
    return gen;
}

TEST(SongSourceRoundTrip, HandmadeImages) {
    test::SongBuilder song;
    song.orderLength = 3;
    song.addModule(generator(1));
    song.addModule(generator(3));
    test::ModuleSpec delay{3, 1, 1, 3, {0, 18, 96, 0}, {}, {9, 8, 7}};  // data bytes no Delay reads
    song.addModule(delay);
    song.addModule(test::ModuleSpec{1, 0, 4, 0, {2, 193, 55, 118}, {}, {}});
    song.addRoute(1, 3, 7261);
    song.addRoute(2, 4);
    song.addRoute(3, 0, 2744, 26240);
    song.addRoute(4, 0, 65535, 0);
    song.addTrack(1, {2, 16, 17});
    song.addTrack(2, {16, 1, 15});
    song.addTrack(3, {16, 2, 255});  // entries on a module without patterns
    song.addTrack(1, {0, 3, 16});
    std::vector<uint8_t> image = song.build();
    ASSERT_EQ(checkSong(test::imageOf(image)).text, "");
    EXPECT_TRUE(zul::analyseLayout(test::imageOf(image)).usual);
    EXPECT_TRUE(roundTrips(image));

    // The same with another signature and trailing bytes: an explicit layout.
    image[0] = 0;
    image[3] = '"';
    image.insert(image.end(), {0, 0, 5, 0});
    ASSERT_EQ(checkSong(test::imageOf(image)).text, "");
    EXPECT_FALSE(zul::analyseLayout(test::imageOf(image)).usual);
    EXPECT_TRUE(roundTrips(image));
}

TEST(SongSourceRoundTrip, EmbeddedSong) {
    const SongImage embedded = embeddedSong();
    EXPECT_TRUE(roundTrips(std::vector<uint8_t>(embedded.bytes, embedded.bytes + embedded.size)));
}

TEST(SongSourceRoundTrip, RandomImagesOfEveryLayout) {
    using Layout = test::RandomSong::Layout;
    int valid = 0, explicitLayouts = 0;
    for (uint32_t seed = 1; seed <= 450; ++seed) {
        const Layout layout = static_cast<Layout>(seed % 3);
        const std::vector<uint8_t> image = test::RandomSong(seed).make(layout);
        if (!checkSong(test::imageOf(image)).text.empty()) continue;
        ++valid;
        if (!zul::analyseLayout(test::imageOf(image)).usual) ++explicitLayouts;
        ASSERT_TRUE(roundTrips(image)) << "seed " << seed;
    }
    // Most images are valid, and many need their layout spelled out.
    EXPECT_GT(valid, 300);
    EXPECT_GT(explicitLayouts, 100);
}

}  // namespace
}  // namespace kel
