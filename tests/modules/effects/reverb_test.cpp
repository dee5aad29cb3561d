#include "modules/effects/reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/offline_render.h"
#include "modules/module_catalog.h"
#include "tests/support/module_host.h"
#include "tests/support/song_builder.h"
#include "tests/support/test_modules.h"

namespace kel {
namespace {

using test::Row;

// A Reverb given its initial row after reset, as at song start, rendering
// to a stereo buffer.
struct ReverbUnderTest : test::ModuleHost {
    explicit ReverbUnderTest(const Row& initialRow) : ModuleHost(kReverbKind) { start(initialRow); }
    const Reverb& state() { return *static_cast<const Reverb*>(module()); }

    // Interleaved stereo output for the input, in calls of at most a block.
    std::vector<float> render(std::vector<float> input) {
        std::vector<float> out(2 * input.size());
        const std::vector<float> before = input;
        for (size_t at = 0; at < input.size(); at += 884) {
            const int32_t frames = static_cast<int32_t>(std::min<size_t>(884, input.size() - at));
            kReverbKind.ops.render(module(), input.data() + at, frames, out.data() + 2 * at);
        }
        EXPECT_EQ(input, before) << "the mono buffer keeps the summed input";
        return out;
    }
    std::vector<float> renderZeros(size_t frames) { return render(std::vector<float>(frames, 0.0f)); }
};

// b3 = 0 makes every stage a pure delay; b4 = 254 and b7 = 127 pass the
// delayed 2.0 offset through the low-pass and the wet gain as exactly 2.0.
Row pureDelays(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t stages) { return {b0, b1, b2, 0, 254, stages, 0, 127}; }

// Frames until the 2.0 offset first reaches channel c of a zero input.
int32_t arrival(const std::vector<float>& stereo, int c) {
    for (size_t n = 0; 2 * n + 1 < stereo.size(); ++n)
        if (stereo[2 * n + c] != 0.0f) return static_cast<int32_t>(n);
    return -1;
}

TEST(Reverb, InitIsStereoWithPlaceholderStagesAndDeclaresItsSizes) {
    ReverbUnderTest reverb({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(reverb.flags(), ModuleFlags::Stereo);
    for (int k = 0; k < kReverbStages; ++k) {
        EXPECT_EQ(reverb.state().stageWrite[k][0], 50 * k);
        EXPECT_EQ(reverb.state().stageWrite[k][1], 50 * k);
        EXPECT_EQ(reverb.state().stageRead[k][0], 20 * k);
        EXPECT_EQ(reverb.state().stageRead[k][1], 20 * k);
    }
    EXPECT_EQ(reverb.state().preDelayRead[1], 0);
    EXPECT_EQ(kReverbKind.rowBytesRead(1), 8u);
    EXPECT_EQ(kReverbKind.memoryBytes(nullptr, 4562), (12u * 8192 + 88200) * 2 * sizeof(float));
}

TEST(Reverb, RebuildPlacesStagesWithTruncatedStepAndSpread) {
    ReverbUnderTest reverb(pureDelays(0, 0, 100, 12));
    // D(k) = k^2 + (k + 1) x 250, and s(k) = trunc(1.3 k) as formed in double.
    const int32_t delays[kReverbStages] = {250, 501, 754, 1009, 1266, 1525, 1786, 2049, 2314, 2581, 2850, 3121};
    const int32_t spread[kReverbStages] = {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 14};
    for (int k = 0; k < kReverbStages; ++k) {
        EXPECT_EQ(reverb.state().stageWrite[k][0], 8188) << k;
        EXPECT_EQ(reverb.state().stageRead[k][0], 8188 - delays[k]) << k;
        EXPECT_EQ(reverb.state().stageRead[k][0] - reverb.state().stageRead[k][1], spread[k]) << k;
    }
    EXPECT_EQ(reverb.state().preDelayWrite[0], 88196);
    EXPECT_EQ(reverb.state().preDelayRead[0], 88196);
    EXPECT_EQ(reverb.state().preDelayRead[1], 88196 - 16);
}

// Delays measured on the output: where the offset carried by a zero input
// first arrives on each channel.
TEST(Reverb, DelaysOfPreDelayAndStagesReachTheOutput) {
    struct Case {
        const char* what;
        Row row;
        int32_t channel0, channel1;
    } cases[] = {
        {"placeholders: no pre-delay, stage 0 a full ring", pureDelays(0, 0, 0, 1), 8192, 8192},
        {"placeholders: stage 1 adds 30", pureDelays(0, 0, 0, 2), 8222, 8222},
        {"pre-delay b0 10, b1 64", pureDelays(10, 64, 0, 0), 1280, 1420},
        {"lag of b1 0 is 16", pureDelays(0, 0, 100, 0), 0, 16},
        {"step 250 for b2 100", pureDelays(0, 0, 100, 1), 250, 266},
        {"step 501 for b2 200", pureDelays(0, 0, 200, 1), 501, 517},
        {"step 637 for b2 254", pureDelays(0, 0, 254, 1), 637, 653},
        {"step 0: stage 0 a full ring", pureDelays(1, 0, 0, 1), 128 + 8192, 128 + 16 + 8192},
        {"step 0: stage 1 delays 1 and 2", pureDelays(1, 0, 0, 2), 128 + 8192 + 1, 128 + 16 + 8192 + 2},
        {"12 stages", pureDelays(0, 0, 100, 12), 20006, 20006 + 16 + 80},
        {"13 stages run as 12", pureDelays(0, 0, 100, 13), 20006, 20006 + 16 + 80},
        {"254 stages run as 12", pureDelays(0, 0, 100, 254), 20006, 20006 + 16 + 80},
    };
    for (const Case& c : cases) {
        ReverbUnderTest reverb(c.row);
        const std::vector<float> out = reverb.renderZeros(20200);
        EXPECT_EQ(arrival(out, 0), c.channel0) << c.what;
        EXPECT_EQ(arrival(out, 1), c.channel1) << c.what;
        EXPECT_EQ(out[2 * c.channel0], 2.0f) << c.what;
    }
}

TEST(Reverb, OnlyChangedBytesZeroToThreeMovePositions) {
    struct Case {
        const char* what;
        Row row;
        bool rebuilds;
    } cases[] = {
        {"all 0xFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"same values", pureDelays(0, 0, 100, 1), false},
        {"new wet and dry only", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 127}, false},
        {"only the coefficient", {0xFF, 0xFF, 0xFF, 1, 0xFF, 0xFF, 0xFF, 0xFF}, true},
    };
    for (const Case& c : cases) {
        ReverbUnderTest reverb(pureDelays(0, 0, 100, 1));
        ASSERT_EQ(reverb.renderZeros(300)[2 * 299], 2.0f);
        reverb.set(c.row);
        // A rebuild sends the stage's read position back into ring space not
        // yet written: the offset is gone again for 250 frames.
        const float next = reverb.renderZeros(1)[0];
        EXPECT_EQ(std::fabs(next) < 0.1f, c.rebuilds) << c.what << ": " << next;
        EXPECT_EQ(reverb.state().stageWrite[0][0], c.rebuilds ? 8189 : (8188 + 301) % 8192) << c.what;
    }
}

TEST(Reverb, WetPathCarriesTheOffsetAndTheDryPathDoesNot) {
    struct Case {
        const char* what;
        Row row;
        float channel0, channel1;  // output for a constant input of 1000
    } cases[] = {
        {"dry only", {0, 0, 0, 0, 254, 0, 127, 0}, 1000, 1000},
        {"wet only, no stages", {0, 0, 0, 0, 254, 0, 0, 127}, 1002, 1002},
        {"both", {0, 0, 0, 0, 254, 0, 127, 127}, 2002, 2002},
        {"low-pass frozen at 0", {0, 0, 0, 0, 0, 0, 127, 127}, 1000, 1000},
        {"half wet", {0, 0, 0, 0, 254, 0, 0, 127 / 2}, static_cast<float>(63 * 0.007874015718698502 * 1002),
         static_cast<float>(63 * 0.007874015718698502 * 1002)},
    };
    for (const Case& c : cases) {
        ReverbUnderTest reverb(c.row);
        const std::vector<float> out = reverb.render(std::vector<float>(10, 1000.0f));
        EXPECT_EQ(out[18], c.channel0) << c.what;
        EXPECT_EQ(out[19], c.channel1) << c.what;
    }
}

TEST(Reverb, StageIsAnAllPassOfItsDelay) {
    // g = 127/254 (just under 0.5): an impulse gives -g at once, 1 - g^2 after
    // D frames and g (1 - g^2) after 2 D, on top of the offset's response.
    const Row row = {0, 0, 100, 127, 254, 1, 0, 127};
    const double g = 127 * 0.003937007859349251;
    ReverbUnderTest plain(row), struck(row);
    std::vector<float> impulse(600, 0.0f);
    impulse[0] = 1000.0f;
    const std::vector<float> base = plain.render(std::vector<float>(600, 0.0f));
    const std::vector<float> out = struck.render(impulse);
    auto response = [&](int n) { return out[2 * n] - base[2 * n]; };
    EXPECT_NEAR(response(0), -g * 1000, 1e-3);
    EXPECT_NEAR(response(1), 0.0, 1e-3);
    EXPECT_NEAR(response(250), (1 - g * g) * 1000, 1e-3);
    EXPECT_NEAR(response(500), g * (1 - g * g) * 1000, 1e-3);
}

TEST(Reverb, SilentInputSettlesToTwiceTheWetGain) {
    // The all-pass chain and the low-pass pass the constant offset unchanged.
    ReverbUnderTest reverb({0, 0, 10, 127, 127, 12, 0, 127});
    const std::vector<float> out = reverb.renderZeros(44100);
    EXPECT_NEAR(out[2 * 44099], 2.0, 1e-3);
    EXPECT_NEAR(out[2 * 44099 + 1], 2.0, 1e-3);
}

// A test Tone (level 1000) into the Reverb, whose stereo output reaches the
// master through a route panned halfway to the left.
TEST(Reverb, StereoOutputReachesTheMasterThroughAPannedRoute) {
    const test::CatalogWith catalog(static_cast<uint8_t>(ModuleType::Reverb), kReverbKind);
    test::SongBuilder song;
    const int tone = song.addModule({.type = 0, .fixedBytes = 1, .initialRow = {10}, .data = {1}});
    const int reverb = song.addModule({.type = 5, .fixedBytes = 8, .initialRow = {0, 0, 100, 0, 254, 0, 0, 127}});
    song.addRoute(tone, reverb);
    song.addRoute(reverb, 0, 16384, 8192);  // right at half gain, left at full gain
    const std::vector<uint8_t> image = song.build();

    OfflineRender renderer(test::imageOf(image), catalog);
    std::vector<int16_t> pcm(2 * 40);
    renderer.render(pcm.data(), 40);
    for (int n = 0; n < 40; ++n) {
        EXPECT_EQ(pcm[2 * n + 1], 501) << "right, channel 0, frame " << n;
        EXPECT_EQ(pcm[2 * n], n < 16 ? 0 : 1002) << "left, channel 1 lags 16 frames, frame " << n;
    }
}

}  // namespace
}  // namespace kel
