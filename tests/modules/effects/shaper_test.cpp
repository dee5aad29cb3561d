// The Shaper's five curves, its pass-through modes and its gain LFO.
#include "modules/effects/shaper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "modules/generator/synth_tables.h"
#include "tests/support/module_host.h"

namespace kel {
namespace {

using test::ModuleHost;

class ShaperTest : public ::testing::Test {
protected:
    ModuleHost shaper{kShaperKind};

    // The output for a single input sample, right after reset.
    float shapeOne(std::vector<uint8_t> row, float x) {
        shaper.start(row);
        return shaper.render({x})[0];
    }
};

TEST_F(ShaperTest, IsAMonoEffect) { EXPECT_EQ(shaper.flags(), 0); }

TEST_F(ShaperTest, PassThroughModesKeepEveryBitWhileTheLfoStillAdvances) {
    const std::vector<float> input = {0.1f, -32760.0f, 1e30f, -7.25f, 123456.7f, 0.0f};
    for (uint8_t mode : {0, 6, 100, 254}) {
        shaper.start({mode, 250, 40, 200});
        EXPECT_EQ(shaper.render(input), input) << "mode " << int(mode);
    }
    // After 6 pass-through frames the LFO is no longer at phase 0, so a gain
    // frame now differs from the plain gain.
    shaper.set({1, 0xFF, 0xFF, 0xFF});
    EXPECT_NE(shaper.render({1.0f})[0], 250 * 0.03125f);
}

TEST_F(ShaperTest, UnitGainWithoutLfoLeavesTheInput) {
    const std::vector<float> input = {0.1f, -32760.0f, 3e9f, -7.25f};
    shaper.start({1, 32, 0, 0});
    EXPECT_EQ(shaper.render(input), input);
}

TEST_F(ShaperTest, HardClipLimitsToFullScale) {
    shaper.start({2, 32, 0, 0});
    EXPECT_EQ(shaper.render({32760.0f, -32760.0f, 32760.5f, -40000.0f, 1e20f, 5.5f}),
              (std::vector<float>{32760.0f, -32760.0f, 32760.0f, -32760.0f, 32760.0f, 5.5f}));
    shaper.start({2, 96, 0, 0});  // gain 3
    EXPECT_EQ(shaper.render({10000.0f, 11000.0f, -11000.0f}), (std::vector<float>{30000.0f, 32760.0f, -32760.0f}));
}

TEST_F(ShaperTest, FoldReflectsAtFullScale) {
    struct Case {
        float x, expected;
    } cases[] = {
        {16430.0f, 32660.0f},    // 2gx = 32760 + 100
        {-16430.0f, -32660.0f},  // 2gx = -32760 - 100
        {49140.0f, -32760.0f},   // 2gx = 98280
        {8000.0f, 16000.0f},     // inside: 2gx itself
        {65520.0f, 0.0f},        // one full period of 131040 in 2gx
        {-32760.0f, 0.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(shapeOne({3, 32, 0, 0}, c.x), c.expected) << c.x;
    // Whatever the gain and input, the output stays within full scale.
    shaper.start({3, 254, 0, 0});
    for (float x = -300000.0f; x <= 300000.0f; x += 977.0f) {
        const float y = shaper.render({x})[0];
        ASSERT_LE(std::fabs(y), 32760.0f) << x;
    }
}

TEST_F(ShaperTest, CubicTurnsOverAboveFullScale) {
    EXPECT_EQ(shapeOne({4, 32, 0, 0}, 32760.0f), -32760.01171875f);
    EXPECT_FLOAT_EQ(shapeOne({4, 0, 0, 0}, 1000.0f), 1500.0f);  // g = 0: 1.5x
    // No clamp: far beyond full scale the curve keeps growing, the other way.
    EXPECT_LT(shapeOne({4, 32, 0, 0}, 100000.0f), -1e6f);
}

TEST_F(ShaperTest, SampleAndHoldCapturesAtTheRateOfGainOverEight) {
    std::vector<float> input(70);
    for (size_t n = 0; n < input.size(); ++n) input[n] = 100.0f + n;
    shaper.start({5, 8, 0, 0});  // g = 0.25: one capture every 32 frames
    const std::vector<float> out = shaper.render(input, 13);
    for (int n = 0; n < 31; ++n) EXPECT_EQ(out[n], 0.0f) << n;
    for (int n = 31; n < 63; ++n) EXPECT_EQ(out[n], input[31]) << n;
    for (int n = 63; n < 70; ++n) EXPECT_EQ(out[n], input[63]) << n;

    // Gain 0 never captures: the held value stays, also across a mode change.
    shaper.set({1, 0xFF, 0xFF, 0xFF});
    shaper.render({5.0f});
    shaper.set({5, 0, 0xFF, 0xFF});
    EXPECT_EQ(shaper.render(std::vector<float>(500, 9.0f)), std::vector<float>(500, input[63]));
}

TEST_F(ShaperTest, LfoSwingsTheGainFromPhaseZero) {
    // The embedded song's row: gain 6.03125, about 27.2 Hz, depth 118/254.
    shaper.start({1, 193, 55, 118});
    const std::vector<float> g = shaper.render(std::vector<float>(44100, 1.0f));
    EXPECT_EQ(g[0], 6.03125f);  // sine point 0 is 0
    const float step = toFloat(static_cast<double>(toFloat(1.0 / 44100)) * 1013.2255249023438 * 55);
    const double depth = 6.03125 * toFloat(118 * 1.2017729034141666e-07);
    EXPECT_EQ(g[1], toFloat(6.03125 + depth * waveTable(WaveSine)[std::lround(step)]));
    const auto [low, high] = std::minmax_element(g.begin(), g.end());
    EXPECT_NEAR(*high, 6.03125 * (1 + 118.0 / 254), 0.001);
    EXPECT_NEAR(*low, 6.03125 * (1 - 118.0 / 254), 0.001);
    // One LFO cycle is 2048 / step frames; count the upward zero crossings of g - gain.
    int cycles = 0;
    for (size_t n = 1; n < g.size(); ++n) cycles += (g[n - 1] < 6.03125f && g[n] >= 6.03125f);
    EXPECT_NEAR(cycles, 55 * 1013.2255249023438 / 2048, 1.0);
}

TEST_F(ShaperTest, StoppedLfoFreezesItsPhaseAndResumes) {
    const std::vector<float> ones(300, 1.0f);
    shaper.start({1, 100, 200, 254});
    const std::vector<float> straight = shaper.render(ones);

    shaper.start({1, 100, 200, 254});
    std::vector<float> first = shaper.render(std::vector<float>(100, 1.0f));
    shaper.set({0xFF, 0xFF, 0, 0xFF});
    EXPECT_EQ(shaper.render(std::vector<float>(50, 1.0f)), std::vector<float>(50, 3.125f));
    shaper.set({0xFF, 0xFF, 200, 0xFF});
    const std::vector<float> rest = shaper.render(std::vector<float>(200, 1.0f));
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, straight);
}

TEST_F(ShaperTest, RowsThatLeaveEverythingUnsetPassTheInputThrough) {
    ModuleHost fresh{kShaperKind};
    fresh.start({0xFF, 0xFF, 0xFF, 0xFF});
    const std::vector<float> input = {1.5f, -20000.0f, 40000.0f};
    EXPECT_EQ(fresh.render(input), input);
}

TEST_F(ShaperTest, ResetClearsPhaseAndHeldSampleButKeepsParameters) {
    shaper.start({5, 32, 100, 100});
    const std::vector<float> input = {3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f};
    const std::vector<float> once = shaper.render(input);
    shaper.reset();
    EXPECT_EQ(shaper.render(input), once);
}

}  // namespace
}  // namespace kel
