// The Sampler: the swallowed first row, keys that start and stop sounds, and
// sample tables attached after the song is loaded.
#include "modules/effects/sampler.h"

#include <gtest/gtest.h>

#include "engine/offline_render.h"
#include "modules/effects/shaper.h"
#include "modules/module_catalog.h"
#include "tests/support/module_host.h"
#include "tests/support/song_builder.h"

namespace kel {
namespace {

using test::ModuleHost;

// A key byte that starts and stops nothing.
constexpr uint8_t kKeep = 0xFF;

// Samples play unscaled, and a float holds each int16 exactly, so the tests can compare with
// equality.
std::vector<float> floats(const std::vector<int16_t>& v) { return std::vector<float>(v.begin(), v.end()); }

class SamplerTest : public ::testing::Test {
protected:
    const std::vector<int16_t> kick = {1000, -32768, 32767, 5, -5};
    const std::vector<int16_t> snare = {7, 8, 9};
    ModuleHost sampler{kSamplerKind};

    void SetUp() override {
        // Attaching comes before the start, so the table has to survive the reset. A failure here
        // is fatal and keeps the test body from running.
        ASSERT_TRUE(attachSamples(sampler.player(), 0, {{10, kick}, {20, snare}}));
        sampler.start({10});  // swallowed
    }
};

TEST_F(SamplerTest, IsASourceThatSwallowsItsFirstRowAfterReset) {
    EXPECT_EQ(sampler.flags(), ModuleFlags::Source);
    // Key 10 has a sound, yet the row given in SetUp started nothing. The same key in the next row
    // plays.
    EXPECT_EQ(sampler.play(8), std::vector<float>(8, 0.0f));
    sampler.set({10});
    std::vector<float> expected = floats(kick);
    expected.resize(9, 0.0f);
    EXPECT_EQ(sampler.play(9), expected);
}

TEST_F(SamplerTest, SoundSpansCallsAndEndsInSilence) {
    sampler.set({10});
    std::vector<float> expected = floats(kick);
    expected.resize(12, 0.0f);
    // With two frames per call, the five-frame sound ends in the middle of the third call: the
    // rest of that call must be zero, not stale data.
    EXPECT_EQ(sampler.play(12, 2), expected);
    EXPECT_EQ(sampler.play(3), std::vector<float>(3, 0.0f));
}

TEST_F(SamplerTest, KeyBytesStopRestartOrLetPlay) {
    struct Case {
        uint8_t secondKey;
        std::vector<float> afterTwoFrames;
    } cases[] = {
        {kKeep, {32767, 5, -5, 0}},    // plays on
        {0, {0, 0, 0, 0}},             // stop
        {99, {0, 0, 0, 0}},            // no such key: stop
        {10, {1000, -32768, 32767, 5}},  // same key: from the start
        {20, {7, 8, 9, 0}},            // another sound
    };
    for (const Case& c : cases) {
        // There is no reset between cases, so this row is not swallowed, and it restarts the sound
        // whatever the previous case left. The two frames then played use up 1000 and -32768.
        sampler.set({10});
        sampler.play(2);
        sampler.set({c.secondKey});
        EXPECT_EQ(sampler.play(4), c.afterTwoFrames) << int(c.secondKey);
    }
}

TEST(SamplerTable, EarlierEntryWinsAndEmptySoundsOrTablesStaySilent) {
    ModuleHost sampler{kSamplerKind};
    sampler.start({kKeep});
    sampler.set({3});
    EXPECT_EQ(sampler.play(4), std::vector<float>(4, 0.0f));  // nothing attached

    // Key 3 appears twice and plays 1, 2, never 9, 9. Key 4 is a valid key whose sound has no
    // frames.
    ASSERT_TRUE(attachSamples(sampler.player(), 0, {{3, {1, 2}}, {3, {9, 9}}, {4, std::vector<int16_t>{}}}));
    sampler.set({3});
    EXPECT_EQ(sampler.play(3), (std::vector<float>{1, 2, 0}));
    sampler.set({4});
    EXPECT_EQ(sampler.play(3), (std::vector<float>{0, 0, 0}));
}

TEST(SamplerTable, AttachingStopsThePlayingSoundAndReplacesTheTable) {
    ModuleHost sampler{kSamplerKind};
    ASSERT_TRUE(attachSamples(sampler.player(), 0, {{1, {5, 6, 7}}}));
    sampler.start({kKeep});
    sampler.set({1});
    sampler.play(1);
    ASSERT_TRUE(attachSamples(sampler.player(), 0, {{1, {40, 50}}}));
    // Neither the rest of the old sound (6, 7) nor the new one (40, 50) is heard: after attaching,
    // a key has to be struck again.
    EXPECT_EQ(sampler.play(2), (std::vector<float>{0, 0}));
    sampler.set({1});
    EXPECT_EQ(sampler.play(3), (std::vector<float>{40, 50, 0}));
}

TEST(SamplerTable, AttachIsRefusedForOtherModulesAndUnusableTables) {
    ModuleHost shaper{kShaperKind};
    EXPECT_FALSE(attachSamples(shaper.player(), 0, {{1, {1}}}));
    EXPECT_FALSE(attachSamples(shaper.player(), 1, {{1, {1}}}));  // no module there
    EXPECT_FALSE(attachSamples(shaper.player(), -1, {}));
    EXPECT_FALSE(attachSamples(shaper.player(), 256, {}));

    ModuleHost sampler{kSamplerKind};
    ASSERT_TRUE(attachSamples(sampler.player(), 0, {{1, {11}}}));
    // 0 and 255 cannot be keys, because in a row they mean stop and keep.
    EXPECT_FALSE(attachSamples(sampler.player(), 0, {{0, {1}}}));
    EXPECT_FALSE(attachSamples(sampler.player(), 0, {{255, {1}}}));
    // The count alone causes this refusal: key 1 is valid and repeated keys are accepted
    // elsewhere.
    EXPECT_FALSE(attachSamples(sampler.player(), 0, std::vector<SampleSound>(256, SampleSound{1, {1}})));
    // The refused calls changed nothing.
    sampler.start({kKeep});
    sampler.set({1});
    // The table attached first still answers key 1 with its 11.
    EXPECT_EQ(sampler.play(2), (std::vector<float>{11, 0}));
}

TEST(SamplerSong, AttachedSoundsPlayThroughTheEngine) {
    // A Sampler whose pattern starts key 5 on row 0 and key 6 on row 1.
    test::SongBuilder song;
    test::ModuleSpec samplerModule;
    samplerModule.type = static_cast<uint8_t>(ModuleType::Sampler);
    samplerModule.fixedBytes = 1;
    samplerModule.initialRow = {5};  // swallowed
    // Rows that keep the key let a started sound run on, so only rows 0 and 1 act.
    test::Pattern pattern = test::repeatRow({kKeep});
    pattern[0] = {5};
    pattern[1] = {6};
    samplerModule.patterns = {pattern};
    const int sampler = song.addModule(samplerModule);
    song.addRoute(sampler, 0);
    song.addTrack(sampler, {16});  // pattern 0
    const std::vector<uint8_t> image = song.build();

    OfflineRender renderer(test::imageOf(image));
    // The builder numbers modules from 1, with 0 as the master, while the player's slots count
    // from 0. The sounds go in after the song is loaded and before the first frame is rendered.
    ASSERT_TRUE(attachSamples(renderer.player(), sampler - 1, {{5, {100, -200, 300}}, {6, {-7}}}));
    const int32_t rowFrames = renderer.player().RowFrames;
    // Two samples per frame, with two frames past the row boundary to see key 6 sound and then
    // end.
    std::vector<int16_t> out(2 * (rowFrames + 2));
    renderer.render(out.data(), rowFrames + 2);
    // The mono source reaches both channels at full level: three frames of sound, then one of
    // silence.
    EXPECT_EQ((std::vector<int16_t>(out.begin(), out.begin() + 8)), (std::vector<int16_t>{100, 100, -200, -200, 300, 300, 0, 0}));
    // Row 1 begins exactly at frame rowFrames, so its key is heard on that frame.
    EXPECT_EQ(out[2 * rowFrames], -7);
    EXPECT_EQ(out[2 * rowFrames + 1], -7);
    EXPECT_EQ(out[2 * rowFrames + 2], 0);
}

}  // namespace
}  // namespace kel
