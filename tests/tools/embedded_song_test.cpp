// The song the programs carry: the committed image, its source and the
// embedded array agree, the image keeps the structure the player's song is
// made of (counts, module records, routes, tracks, effect settings), and one
// loop of it stays within its levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"
#include "engine/song_check.h"
#include "engine/song_image.h"
#include "tests/support/process.h"
#include "tools/song_format/song_source_builder.h"

namespace kel {
namespace {

// The build defines ZUL_SOURCE_DIR as a string literal, so the tests read the song from the source
// tree whatever the working directory.
const std::string kSongDir = std::string(ZUL_SOURCE_DIR) + "/songs/";

// A file that can't be opened gives an empty vector, which the size check in the first test
// reports.
std::vector<uint8_t> committedImage() {
    std::string bytes = test::readFile(kSongDir + "kelvatry.zul");
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> embeddedBytes() {
    SongImage song = embeddedSong();
    return {song.bytes, song.bytes + song.size};
}

TEST(EmbeddedSong, CommittedImageIsTheEmbeddedArray) {
    std::vector<uint8_t> committed = committedImage();
    ASSERT_EQ(committed.size(), 42609u);
    // Comparing inside EXPECT_TRUE keeps a failure to this message instead of printing bytes of
    // both arrays.
    EXPECT_TRUE(committed == embeddedBytes()) << "the build embeds songs/kelvatry.zul: rebuild";
}

TEST(EmbeddedSong, SourceBuildsTheCommittedImage) {
    zul::BuiltSong built = zul::buildSongSource(test::readFile(kSongDir + "kelvatry.ksong"));
    // The message is evaluated only on failure, when the error is known to be present, so
    // dereferencing it here is valid.
    ASSERT_FALSE(built.error.has_value()) << zul::sourceErrorText("kelvatry.ksong", *built.error);
    EXPECT_TRUE(built.image == committedImage()) << "rebuild songs/kelvatry.zul from songs/kelvatry.ksong";
}

// Comparing the text, not just a flag, makes a failure print what the check found.
TEST(EmbeddedSong, PassesTheSongCheck) { EXPECT_EQ(checkSong(embeddedSong()).text, ""); }

TEST(EmbeddedSong, HeaderAndRegions) {
    SongImage song = embeddedSong();
    SongHeader h = song.header();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(song.bytes), 4), "ZUL ");
    EXPECT_EQ(h.moduleCount, 17);
    EXPECT_EQ(h.routeCount, 26);
    EXPECT_EQ(h.trackCount, 11);
    EXPECT_EQ(h.orderLength, 207);
    EXPECT_EQ(h.tempo, 580);
    EXPECT_EQ(h.masterVolume, 37206);
    // The tables follow one another: 26 routes of 6 bytes lead from 234 to 390, and from there 11
    // tracks of 1 + 207 bytes reach 2678, where module 1's data begins.
    EXPECT_EQ(song.routeTableOffset(), 234u);
    EXPECT_EQ(song.orderTableOffset(), 390u);
}

TEST(EmbeddedSong, ModuleRecords) {
    struct Expected {
        uint8_t type, patterns, voices, fixed, perVoice;
        uint32_t patternData, moduleData;
    };
    // The offsets depend on the other columns. A row has fixed + voices x perVoice bytes, and a
    // pattern block is an initial row plus 16 rows per pattern. Module 4 has rows of 14 + 1 x 2 =
    // 16 bytes, so its block takes 16 + 7 x 16 x 16 = 1808 bytes, and 17299 + 1808 = 19107 is
    // where module 5's begins. The last block, 4 bytes at 42605, ends at the image size of 42609.
    // A change to one module's patterns therefore moves every later pattern offset.
    const std::array<Expected, 17> table = {{
        {0, 56, 1, 14, 2, 2939, 2678},  {1, 0, 0, 4, 0, 17291, 2711},  {3, 0, 1, 1, 3, 17295, 2711},
        {0, 7, 1, 14, 2, 17299, 2711},  {0, 5, 1, 14, 2, 19107, 2734}, {1, 0, 0, 4, 0, 20403, 2759},
        {0, 6, 1, 14, 2, 20407, 2759},  {0, 4, 1, 14, 2, 21959, 2796}, {3, 0, 1, 1, 3, 22999, 2821},
        {0, 16, 2, 14, 2, 23003, 2821}, {3, 0, 1, 1, 3, 27629, 2854},  {0, 4, 1, 14, 2, 27633, 2854},
        {1, 0, 0, 4, 0, 28673, 2881},   {0, 5, 3, 14, 2, 28677, 2881}, {0, 48, 1, 14, 2, 30297, 2916},
        {3, 0, 1, 1, 3, 42601, 2939},   {3, 0, 1, 1, 3, 42605, 2939},
    }};
    SongImage song = embeddedSong();
    for (int k = 0; k < 17; ++k) {
        SCOPED_TRACE("module " + std::to_string(k + 1));
        ModuleRecord m = song.module(k);
        const Expected& e = table[static_cast<size_t>(k)];
        EXPECT_EQ(m.type, e.type);
        EXPECT_EQ(m.patternCount, e.patterns);
        EXPECT_EQ(m.voiceCount, e.voices);
        EXPECT_EQ(m.fixedBytes, e.fixed);
        EXPECT_EQ(m.bytesPerVoice, e.perVoice);
        EXPECT_EQ(m.patternDataOffset, e.patternData);
        EXPECT_EQ(m.moduleDataOffset, e.moduleData);
    }
}

TEST(EmbeddedSong, RoutesInRecordOrder) {
    // Compared index by index, so the same routes in another order fail. The first 15 go to
    // destination 0 and the other 11 join modules; modules 1 and 12 reach destination 0 only
    // through 2 and 13.
    const std::array<RouteRecord, 26> expected = {{
        {2, 0, 4681, 9251},     {3, 0, 2744, 26240},    {4, 0, 6941, 12416},    {5, 0, 3874, 16384},
        {6, 0, 3228, 5444},     {7, 0, 3470, 18944},    {8, 0, 6537, 16384},    {9, 0, 3066, 32768},
        {10, 0, 3066, 23296},   {11, 0, 2986, 5504},    {13, 0, 4196, 8320},    {14, 0, 1372, 29216},
        {15, 0, 968, 12928},    {16, 0, 1614, 6784},    {17, 0, 1210, 24320},   {1, 2, 16384, 16384},
        {2, 3, 7261, 16384},    {4, 3, 6632, 16384},    {7, 3, 2043, 16384},    {5, 6, 16384, 16384},
        {13, 9, 6835, 16384},   {10, 11, 9709, 16384},  {8, 11, 5994, 16384},   {12, 13, 16384, 16384},
        {14, 16, 9927, 16384},  {15, 17, 10358, 16384},
    }};
    SongImage song = embeddedSong();
    for (int r = 0; r < 26; ++r) {
        SCOPED_TRACE("route " + std::to_string(r));
        RouteRecord got = song.route(r);
        const RouteRecord& e = expected[static_cast<size_t>(r)];
        EXPECT_EQ(got.source, e.source);
        EXPECT_EQ(got.destination, e.destination);
        EXPECT_EQ(got.gain, e.gain);
        EXPECT_EQ(got.pan, e.pan);
    }
}

TEST(EmbeddedSong, TracksAndOrderLists) {
    SongImage song = embeddedSong();
    const std::array<uint8_t, 11> modules = {1, 4, 5, 8, 7, 10, 12, 1, 4, 14, 15};
    for (int t = 0; t < 11; ++t) EXPECT_EQ(song.trackModule(t), modules[static_cast<size_t>(t)]) << "track " << t;

    int mutedAtStart = 0;
    // Each comparison adds 0 or 1, so this counts the tracks whose first order entry is 2.
    for (int t = 0; t < 11; ++t) mutedAtStart += song.orderEntry(t, 0) == 2;
    EXPECT_EQ(mutedAtStart, 8);

    // Tracks 1 and 8 (0-based 0 and 7) share module 1, tracks 2 and 9 module 4.
    auto bothPlay = [&](int a, int b) {
        int count = 0;
        // Only entries of 16 and up count as playing, and a position counts once, when both tracks
        // have one there.
        for (int p = 0; p < 207; ++p) count += song.orderEntry(a, p) >= 16 && song.orderEntry(b, p) >= 16;
        return count;
    };
    EXPECT_EQ(bothPlay(0, 7), 42);
    EXPECT_EQ(bothPlay(1, 8), 65);
}

// Generator data: module 1's block as given, the others sized by their
// offsets, each one a 255, sixteen point counts and the definitions.
TEST(EmbeddedSong, GeneratorData) {
    SongImage song = embeddedSong();
    // Both envelopes have three points and take 2 + 2 x 3 = 8 bytes, so the block is 17 + 8 + 8 =
    // 33 bytes, the distance from 2678 to module 2's offset 2711.
    const std::vector<uint8_t> lead = {
        255, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // spare byte, point counts
        1,   0, 0, 127, 30, 35, 127, 0,                         // envelope 0
        64,  0, 0, 63,  63, 124, 127, 63,                       // envelope 1
    };
    const uint8_t* block = song.bytes + song.module(0).moduleDataOffset;
    EXPECT_TRUE(std::equal(lead.begin(), lead.end(), block));
    for (int k = 0; k < 17; ++k) {
        ModuleRecord m = song.module(k);
        // Blocks lie in module order with no gaps, so each ends where the next begins, and the
        // last ends at the first pattern block.
        uint32_t end = k + 1 < 17 ? song.module(k + 1).moduleDataOffset : song.module(0).patternDataOffset;
        uint32_t size = end - m.moduleDataOffset;
        // Modules of other types have no block and share their offset with the next module, as 2
        // and 3 do at 2711.
        if (m.type != 0) {
            EXPECT_EQ(size, 0u) << "module " << k + 1;
            continue;
        }
        const uint8_t* data = song.bytes + m.moduleDataOffset;
        uint32_t defined = 17;
        // A point count of zero means that no definition is stored, not even its two leading
        // bytes.
        for (int j = 0; j < 16; ++j) defined += data[1 + j] ? 2u + 2u * data[1 + j] : 0u;
        EXPECT_EQ(data[0], 255) << "module " << k + 1;
        EXPECT_EQ(defined, size) << "module " << k + 1;
    }
}

// Takes the 1-based module number, unlike song.module. The initial row opens the pattern block, so
// no further offset is needed. The pointer refers to the song's own bytes.
const uint8_t* initialRow(const SongImage& song, int module) {
    return song.bytes + song.module(module - 1).patternDataOffset;
}

TEST(EmbeddedSong, ShapersClipHard) {
    SongImage song = embeddedSong();
    int withLfo = 0;
    bool driveExample = false, lfoExample = false;
    for (int k : {2, 6, 13}) {
        const uint8_t* row = initialRow(song, k);
        SCOPED_TRACE("module " + std::to_string(k));
        EXPECT_EQ(row[0], 2);
        // The byte counts in 32nds: 84 gives 2.625 and 193 gives about 6.03, both inside the
        // bounds.
        double gain = row[1] / 32.0;
        EXPECT_GE(gain, 2.6);
        EXPECT_LE(gain, 6.5);
        EXPECT_NE(row[2], 255);
        EXPECT_NE(row[3], 255);
        withLfo += row[2] != 0;
        driveExample |= row[1] == 84 && row[2] == 0 && row[3] == 0;
        lfoExample |= row[1] == 193 && row[2] == 55 && row[3] == 118;
    }
    // Two of the three have a nonzero byte 2, so the drive example, where it is zero, must be the
    // remaining one.
    EXPECT_EQ(withLfo, 2);
    EXPECT_TRUE(driveExample);
    EXPECT_TRUE(lfoExample);
}

TEST(EmbeddedSong, DelaysFollowTheTempo) {
    SongImage song = embeddedSong();
    int threeRowsHalf = 0, threeRowsLong = 0, fiveRows = 0;
    for (int k : {3, 9, 11, 16, 17}) {
        const uint8_t* row = initialRow(song, k);
        threeRowsHalf += row[1] == 2 && row[2] == 96;
        threeRowsLong += row[1] == 2 && row[2] == 114;
        fiveRows += row[1] == 4 && row[2] == 81;
    }
    // The three cases exclude each other and their counts add up to five, so every delay in the
    // list is accounted for.
    EXPECT_EQ(threeRowsHalf, 3);
    EXPECT_EQ(threeRowsLong, 1);
    EXPECT_EQ(fiveRows, 1);
}

// One loop as the player plays it: no sample at full scale (-0.3 dBFS at
// most), a listening level (RMS -20 to -12 dBFS) and no silence a listener
// could take for the end (2 s at most below -60 dBFS, counted across the loop
// point too).
TEST(EmbeddedSong, OneLoopKeepsItsLevels) {
    OfflineRender renderer(embeddedSong(), standardCatalog(), 2);
    const uint64_t frames = renderer.loopFrames();
    // -60 dB is a factor of 1/1000, and 32768 / 1000 is about 32.8.
    constexpr int kSilent = 32;  // the largest sample below -60 dBFS
    int peak = 0;
    double squares = 0;
    uint64_t run = 0, leading = 0, longest = 0;
    std::vector<int16_t> pcm(2 * 44100);
    for (uint64_t done = 0; done < frames;) {
        // The last chunk is shorter when the loop is not a whole number of seconds.
        const uint64_t count = std::min<uint64_t>(44100, frames - done);
        renderer.render(pcm.data(), count);
        for (uint64_t f = 0; f < count; ++f, ++done) {
            // The samples widen to int first, so even -32768 has an absolute value that fits.
            const int left = std::abs(pcm[2 * f]), right = std::abs(pcm[2 * f + 1]);
            peak = std::max({peak, left, right});
            squares += double(left) * left + double(right) * right;
            // The run lives outside both loops, so silence that crosses a chunk boundary is
            // counted whole.
            run = std::max(left, right) <= kSilent ? run + 1 : 0;
            // True only while every frame so far has been silent: three silent frames at the start
            // leave leading at 3, and once a loud frame has passed, run stays below done + 1.
            if (run == done + 1) leading = run;
            longest = std::max(longest, run);
        }
    }
    // The end of the loop is followed by its start, so the closing silence and the opening one are
    // heard as one.
    longest = std::max(longest, run + leading);
    const auto dbfs = [](double level) { return 20 * std::log10(level / 32768); };
    // -0.3 dBFS allows a peak of up to 31655.
    EXPECT_LE(dbfs(peak), -0.3);
    // The sum takes in both channels, hence the division by twice the frames. The two bounds
    // correspond to levels of about 3277 and 8231.
    EXPECT_GE(dbfs(std::sqrt(squares / (2.0 * frames))), -20.0);
    EXPECT_LE(dbfs(std::sqrt(squares / (2.0 * frames))), -12.0);
    EXPECT_LE(longest, 2u * 44100) << "frames of silence";
}

}  // namespace
}  // namespace kel
