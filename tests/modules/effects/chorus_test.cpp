/*
 * Runs the Chorus alone on impulses and ramps, then once inside a song, and compares its output
 * with exact sample values. The six row bytes are rate, depth, feedback, centre, dry and wet; a
 * byte of 0xFF leaves its field as it was. Feedback, dry and wet are scaled as (byte - 64) / 64,
 * so 64 means none and 128 means unit gain. Input goes into a ring of 4096 samples, and a tap
 * reads it back at a delay set by the centre and swung by the LFO. Most expectations compare for
 * equality, so a change of rounding or of the order of operations can fail them.
 */
#include "modules/effects/chorus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/offline_render.h"
#include "modules/module_catalog.h"
#include "tests/support/module_host.h"
#include "tests/support/song_builder.h"
#include "tests/support/test_modules.h"

namespace kel {
namespace {

using test::Row;

// A Chorus given its initial row after reset, as at song start.
struct ChorusUnderTest : test::ModuleHost {
    explicit ChorusUnderTest(const Row& initialRow) : ModuleHost(kChorusKind) { start(initialRow); }
    // Gives access to derived values such as modDepth and lfoPhase. The cast relies on the host
    // having been built with kChorusKind.
    const Chorus& state() { return *static_cast<const Chorus*>(module()); }
};

// The amplitude of 1000 at frame 0 makes gains easy to read: an output of 500 means a gain of 0.5.
std::vector<float> impulse(size_t frames) { return test::impulse(frames, 0, 1000.0f); }

// Bytes 2, 4, 5 at 64, 64, 128: no feedback, no dry, the tap at unit gain.
Row wetOnly(uint8_t rate, uint8_t depth, uint8_t centre) { return {rate, depth, 64, centre, 64, 128}; }

// With no field ever set, the dry path must have unit gain and the tap must add nothing. The ring
// is 4096 floats here for a row of 4562 frames, so it is not sized to hold a whole row.
TEST(Chorus, UnsetFieldsStartAsAPassThrough) {
    ChorusUnderTest chorus({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(chorus.flags(), 0);
    EXPECT_EQ(kChorusKind.rowBytesRead(1), 6u);
    EXPECT_EQ(kChorusKind.memoryBytes(nullptr, 4562), 4096u * sizeof(float));
    const std::vector<float> in = {3.0f, -7.5f, 1000.0f, 0.25f};
    EXPECT_EQ(chorus.render(in), in);
}

// With centre and depth 0 the tap has no delay, so it can only return the impulse in frame 0 if
// the input is written to the ring before the tap reads it. The largest wet byte gives (254 - 64)
// / 64 = 2.96875, hence 2968.75.
TEST(Chorus, GainsMixInputAndTap) {
    struct Case {
        const char* what;
        Row row;
        float out;  // for an input of 1000 at frame 0, the tap reading it at once
    } cases[] = {
        {"all at 64: silence", {0, 0, 64, 0, 64, 64}, 0.0f},
        {"dry 1 only: the input", {0, 0, 64, 0, 128, 64}, 1000.0f},
        {"dry and wet at 1", {0, 0, 64, 0, 128, 128}, 2000.0f},
        {"wet -1, dry 0.5", {0, 0, 64, 0, 96, 0}, -500.0f},
        {"largest wet", {0, 0, 64, 0, 64, 254}, 2968.75f},
    };
    for (const Case& c : cases) {
        ChorusUnderTest chorus(c.row);
        EXPECT_EQ(chorus.render(impulse(4))[0], c.out) << c.what;
    }
}

// The centre byte is multiplied by about 7.9017 and the fraction dropped: 1 gives 7.90 and so 7
// frames, 100 gives 790.17 and so 790, 254 gives 2007.04 and so 2007. Rounding to nearest would
// fail the case of 1.
TEST(Chorus, FixedTapDelaysByTheTruncatedCentre) {
    struct Case {
        uint8_t centre;
        size_t delay;
    } cases[] = {{0, 0}, {1, 7}, {100, 790}, {254, 2007}};
    for (const Case& c : cases) {
        ChorusUnderTest chorus(wetOnly(0, 0, c.centre));
        const std::vector<float> out = chorus.render(impulse(2100));
        for (size_t n = 0; n < out.size(); ++n) EXPECT_EQ(out[n], n == c.delay ? 1000.0f : 0.0f) << int(c.centre) << " " << n;
    }
}

// Feedback returns a cell's old content when the ring comes round to it, so echoes are 4096 frames
// apart although the tap sits at 790. Byte 96 halves each pass: 1000, 500, 250. Byte 0 is a gain
// of -1 and flips the sign each time.
TEST(Chorus, FeedbackSpansTheWholeRingWhateverTheTap) {
    struct Case {
        uint8_t feedback;
        float first, second;  // the echoes one and two rings after the tap
    } cases[] = {{96, 500.0f, 250.0f}, {0, -1000.0f, 1000.0f}, {128, 1000.0f, 1000.0f}, {64, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        ChorusUnderTest chorus({0, 0, c.feedback, 100, 64, 128});
        const std::vector<float> out = chorus.render(impulse(790 + 2 * 4096 + 1));
        EXPECT_EQ(out[790], 1000.0f) << int(c.feedback);
        EXPECT_EQ(out[790 + 4096], c.first) << int(c.feedback);
        EXPECT_EQ(out[790 + 2 * 4096], c.second) << int(c.feedback);
        // The frame just before the echo must be silent, which rules out a loop one sample too
        // short.
        EXPECT_EQ(out[790 + 4095], 0.0f) << int(c.feedback);
    }
}

TEST(Chorus, LfoSwingsTheTapAcrossTheRing) {
    // A ramp input reveals the tap's delay in every frame: out = in[n - delay].
    ChorusUnderTest chorus(wetOnly(0, 254, 254));
    std::vector<float> ramp(4096 + 6000);
    for (size_t n = 0; n < ramp.size(); ++n) ramp[n] = static_cast<float>(n + 1);
    // Filling the whole ring first means that even the longest delay, 4014 frames, reads ramp
    // values and not cleared cells.
    const std::vector<float> still(ramp.begin(), ramp.begin() + 4096);
    EXPECT_EQ(chorus.render(still).back(), 4096.0f - 2007.0f) << "rate 0 at phase 0: the centre delay";

    // Only the rate changes; ring contents, depth and centre carry over from the first part.
    chorus.set({254, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    const std::vector<float> moving(ramp.begin() + 4096, ramp.end());
    const std::vector<float> out = chorus.render(moving);
    std::vector<int> delays;
    // The ramp rises by 1 per frame, so input minus output is the delay. The values stay near
    // 10000, where floats hold integers exactly.
    for (size_t n = 0; n < out.size(); ++n) delays.push_back(static_cast<int>(moving[n] - out[n]));
    EXPECT_EQ(delays[0], 2007) << "the first frame reads the phase before its step";
    EXPECT_LT(delays[1], 2007) << "a rising sine shortens the delay";
    // Full depth at b3 = 254 reaches both ends of the documented range.
    EXPECT_EQ(*std::min_element(delays.begin(), delays.end()), 0);
    // Centre and depth are both about 2007.04 frames, so the tap moves between 0 and about twice
    // that. The step is about 0.73 per frame, which crosses the phase range of 2048 in some 2807
    // frames; 6000 frames therefore pass both extremes.
    EXPECT_EQ(*std::max_element(delays.begin(), delays.end()), 4014);
    EXPECT_FLOAT_EQ(chorus.state().lfoStep, static_cast<float>(1 / 44100.) * 126.65319061279297f * 254);
    EXPECT_GE(chorus.state().lfoPhase, 0.0f);
    EXPECT_LT(chorus.state().lfoPhase, 2048.0f);
}

TEST(Chorus, DepthFollowsBytesOneAndThreeOnly) {
    // Repeats the rounding of the expected calculation, with the centre stored as a float before
    // the depth is derived, because the results are compared for exact equality.
    auto depth = [](double depthByte, double centreByte) {
        const float centre = static_cast<float>(centreByte * 7.901732444763184);
        return static_cast<float>(depthByte * centre * 0.003937007859349251);
    };
    ChorusUnderTest chorus(wetOnly(0, 254, 254));
    EXPECT_EQ(chorus.state().modDepth, depth(254, 254));
    chorus.set({0xFF, 0xFF, 0xFF, 100, 0xFF, 0xFF});  // rescaled from the stored depth byte
    // The new centre is about 790.17 and depth byte 254 scales it by about 1; byte 127 below
    // halves that to about 395.
    EXPECT_EQ(chorus.state().modDepth, depth(254, 100));
    chorus.set({0xFF, 127, 0xFF, 0xFF, 0xFF, 0xFF});  // rescaled from the stored centre
    EXPECT_EQ(chorus.state().modDepth, depth(127, 100));
    chorus.set({9, 0xFF, 10, 0xFF, 11, 12});  // neither byte: unchanged
    EXPECT_EQ(chorus.state().modDepth, depth(127, 100));
}

TEST(Chorus, DelayedTapReachesTheMaster) {
    const test::CatalogWith catalog(static_cast<uint8_t>(ModuleType::Chorus), kChorusKind);
    test::SongBuilder song;
    const int tone = song.addModule({.type = 0, .fixedBytes = 1, .initialRow = {10}, .data = {1}});
    // Centre 100 puts the tap at 790 frames, byte 96 gives dry 0.5, byte 128 gives wet 1, and
    // feedback is off.
    const int chorus = song.addModule({.type = 6, .fixedBytes = 6, .initialRow = {0, 0, 64, 100, 96, 128}});
    song.addRoute(tone, chorus);
    song.addRoute(chorus, 0);
    const std::vector<uint8_t> image = song.build();

    OfflineRender renderer(test::imageOf(image), catalog);
    std::vector<int16_t> pcm(2 * 800);
    renderer.render(pcm.data(), 800);
    // Dry half of 1000 until the tap, 790 frames back, reaches the start.
    EXPECT_EQ(pcm[2 * 789], 500);
    EXPECT_EQ(pcm[2 * 789 + 1], 500);
    // From here the tap adds the full 1000 to the dry 500. Samples are interleaved, so 2 * n and 2
    // * n + 1 are the two channels of frame n.
    EXPECT_EQ(pcm[2 * 790], 1500);
    EXPECT_EQ(pcm[2 * 799 + 1], 1500);
}

}  // namespace
}  // namespace kel
