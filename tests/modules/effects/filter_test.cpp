// The Filter's coefficient table and its direct-form render.
#include "modules/effects/filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "modules/effects/filter_table.h"
#include "tests/support/module_host.h"

namespace kel {
namespace {

using test::ModuleHost;

// The render tests demand bit-exact output from this table's entries, so this float has to equal
// the inverse rate the hosted module runs at.
const float kInverseRate = toFloat(1.0 / 44100);

const FilterTable& table() { return filterTable(kInverseRate); }

// Gain at z = 1, where delayed samples equal the current one: the input weights over one minus the
// feedback weights, whose stored sign is the one the render adds them with. The cast makes the
// whole sum run in double, so only the rounding of the stored floats shows.
double dcGain(const FilterCoefficients& e) {
    return (static_cast<double>(e.c[0]) + e.c[1] + e.c[2]) / (1.0 - e.c[3] - e.c[4]);
}

// alpha of an entry, from its denominator: -c4 = (1 - alpha) / (1 + alpha).
double alphaOf(const FilterCoefficients& e) { return (1.0 + e.c[4]) / (1.0 - e.c[4]); }

// In Hz: index 0 gives about 79.8, and index 127 gives 30 + 13000 = 13030 because (127 + 5) / 132
// is 1. These short constants suit only checks with a tolerance.
double centreFrequency(int i) { return 30 + 13000 * std::pow((i + 5) / 132.0, 1.7); }

TEST(FilterTableTest, DcGainIsOneForLowPassAndNotchAndZeroForHighPassAndBandPass) {
    for (int i = 0; i < kFilterFrequencies; i += 9) {
        for (int j = 0; j < kFilterResonances; j += 7) {
            const FilterCoefficients& low = table().entry(LowPass, i, j);
            const FilterCoefficients& high = table().entry(HighPass, i, j);
            const FilterCoefficients& band = table().entry(BandPass, i, j);
            const FilterCoefficients& notch = table().entry(Notch, i, j);
            EXPECT_NEAR(dcGain(low), 1.0, 1e-3) << i << "," << j;
            EXPECT_NEAR(dcGain(notch), 1.0, 1e-3) << i << "," << j;
            // Only the numerator is checked. Dividing by a denominator that is tiny at low
            // frequencies would magnify the rounding left in a sum that should be zero.
            EXPECT_NEAR(high.c[0] + high.c[1] + high.c[2], 0.0, 1e-6) << i << "," << j;
            EXPECT_NEAR(band.c[0] + band.c[1] + band.c[2], 0.0, 1e-6) << i << "," << j;
        }
    }
    // 1 - c3 - c4 is tiny at low frequencies, so float rounding shows: about 1.00035 here.
    EXPECT_NEAR(dcGain(table().entry(LowPass, 0, 0)), 1.00035, 0.00005);
}

TEST(FilterTableTest, BandPassAndNotchCoefficientsKeepTheirRelations) {
    for (int i = 0; i < kFilterFrequencies; ++i) {
        for (int j = 0; j < kFilterResonances; ++j) {
            const FilterCoefficients& band = table().entry(BandPass, i, j);
            ASSERT_EQ(band.c[1], 0.0f);
            // Exact comparison holds because both values are the same quotient apart from the
            // sign, and rounding to float treats both signs alike.
            ASSERT_EQ(band.c[2], -band.c[0]);
            const FilterCoefficients& notch = table().entry(Notch, i, j);
            ASSERT_EQ(notch.c[0], notch.c[2]);
            ASSERT_EQ(notch.c[1], -notch.c[3]);  // -2C/a0 and 2C/a0
        }
    }
}

TEST(FilterTableTest, ResonanceRunsFromHeavilyDampedToQ75) {
    // Q = sin(omega) / (2 alpha).
    auto quality = [](int kind, int i, int j) {
        const double omega = centreFrequency(i) / 44100 * 2 * M_PI;
        return std::sin(omega) / (2 * alphaOf(table().entry(kind, i, j)));
    };
    // Resonance 0 removes the resonance term, so alpha = sin(omega) / 0.1 and Q = 0.1 / 2 = 0.05
    // whatever the frequency.
    for (int kind : {LowPass, HighPass})
        for (int i : {0, 40, 127}) EXPECT_NEAR(quality(kind, i, 0), 0.05, 1e-4) << kind << "," << i;
    EXPECT_NEAR(quality(LowPass, 127, 127), 75.05, 0.2);
    // Q = 0.05 + 75 q^4 with q = (i + 70) / 197 x j / 127. Here q is 70 / 197, about 0.355, so Q
    // is only about 1.25; at i = 127 q reaches 1.
    EXPECT_NEAR(quality(LowPass, 0, 127), 0.05 + 75 * std::pow(70 / 197.0, 4), 0.01);
    EXPECT_NEAR(centreFrequency(127), 13030, 1);
}

TEST(FilterTableTest, OneTablePerRateFilledOnce) {
    const float otherRate = toFloat(1.0 / 48000);
    const FilterTable* other = &filterTable(otherRate);
    EXPECT_EQ(&filterTable(otherRate), other);
    EXPECT_NE(other, &table());
    // Asked again once the second table exists: adding a rate must neither move nor replace the
    // first table.
    EXPECT_EQ(&filterTable(kInverseRate), &table());
    EXPECT_NE(other->entry(LowPass, 64, 64).c[0], table().entry(LowPass, 64, 64).c[0]);
}

// The table comes from the engine's own pow, sin, cos and sinh: at the
// engine's rate and another, every coefficient is the one that the same
// arithmetic over the C library's functions gives.
TEST(FilterTableTest, EveryCoefficientIsTheOneTheCLibraryGives) {
    for (const float inverseRate : {kInverseRate, toFloat(1.0 / 48000)}) {
        const FilterTable& t = filterTable(inverseRate);
        for (int i = 0; i < kFilterFrequencies; ++i) {
            // The long constants are floats widened to double, such as 1.7f. Writing plain 1.7
            // would change low bits and could break the exact comparison.
            const double f = 30.0 + 13000.0 * std::pow((i + 5) * 0.007575757801532745, 1.7000000476837158);
            const double omega = f * inverseRate * 6.2831854820251465;
            // Angle, sine and cosine are rounded to float before use, while the arithmetic that
            // follows stays in double. Dropping this rounding would alter coefficients.
            const double W = toFloat(omega), S = toFloat(std::sin(omega)), C = toFloat(std::cos(omega));
            for (int j = 0; j < kFilterResonances; ++j) {
                const double q = (i + 70) * j * 0.005076142027974129 * 0.007874015718698502;
                const double v = j * 0.007874015718698502;
                const double p = ((v * v) * v) * v;
                const double lowAlpha = S / (0.10000000149011612 + 150.0 * (((q * q) * q) * q));
                // The bracket runs from 0.1 at j = 0 to about 4.1 at j = 127, so a higher index
                // raises alpha for band-pass and notch, whereas it lowers lowAlpha.
                const double bandAlpha = S * std::sinh((0.10000000149011612 + 4.0 * p) * W / S);
                // Rows must stand in the numeric order of the kinds, since b[kind] picks them.
                const double b[4][3] = {{(1.0 - C) / 2.0, 1.0 - C, (1.0 - C) / 2.0},
                                        {(1.0 + C) / 2.0, -(1.0 + C), (1.0 + C) / 2.0},
                                        {bandAlpha, 0.0, -bandAlpha},
                                        {1.0, -2.0 * C, 1.0}};
                for (int kind = 0; kind < kFilterKinds; ++kind) {
                    const double alpha = kind < BandPass ? lowAlpha : bandAlpha;
                    const double a0 = 1.0 + alpha;
                    const float expected[5] = {toFloat(b[kind][0] / a0), toFloat(b[kind][1] / a0),
                                               toFloat(b[kind][2] / a0), toFloat(2.0 * C / a0),
                                               toFloat(-(1.0 - alpha) / a0)};
                    for (int c = 0; c < 5; ++c)
                        ASSERT_EQ(t.entry(kind, i, j).c[c], expected[c]) << kind << "," << i << "," << j << "," << c;
                }
            }
        }
    }
}

class FilterTest : public ::testing::Test {
protected:
    ModuleHost filter{kFilterKind};

    // A reference direct form I, summed in the order the Filter pins.
    static std::vector<float> reference(const FilterCoefficients& e, const std::vector<float>& input, float state[4]) {
        // The caller owns the four memory values, so a second call can carry on where the first
        // stopped, even with another entry.
        std::vector<float> out;
        float& x1 = state[0];
        float& x2 = state[1];
        float& y1 = state[2];
        float& y2 = state[3];
        for (float x : input) {
            // Floating-point addition is not associative: adding the terms in another order could
            // change the last bit and fail the exact comparisons.
            double sum = static_cast<double>(e.c[2]) * x2;
            sum += static_cast<double>(e.c[1]) * x1;
            sum += static_cast<double>(e.c[4]) * y2;
            sum += static_cast<double>(e.c[3]) * y1;
            sum += static_cast<double>(e.c[0]) * x;
            // The rounded float is both the output and what feeds back as y1; feeding back the
            // double would drift from the module.
            const float y = toFloat(sum);
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            out.push_back(y);
        }
        return out;
    }

    static std::vector<float> noise(size_t n) {
        std::vector<float> v(n);
        uint32_t s = 1;
        // Fixed seed, so each call yields the same sequence. The top 16 bits, 0 to 65535, become
        // signed before 32768 is subtracted: the first state 1015568748 gives 15496, hence -17272.
        for (float& x : v) x = static_cast<float>(static_cast<int32_t>((s = s * 1664525u + 1013904223u) >> 16) - 32768);
        return v;
    }
};

TEST_F(FilterTest, IsAMonoEffectWhoseFirstOutputIsC0TimesTheInput) {
    EXPECT_EQ(filter.flags(), 0);
    filter.start({BandPass, 50, 20});
    // After a reset the memory is zero, so the c0 term alone remains.
    EXPECT_EQ(filter.render({1000.0f})[0], toFloat(1000.0 * table().entry(BandPass, 50, 20).c[0]));
}

TEST_F(FilterTest, SelectorChangesKeepTheFilterMemory) {
    const std::vector<float> a = noise(300), b = noise(200);
    filter.start({LowPass, 90, 100});
    float state[4] = {};
    // 300 frames in calls of 64 must equal one unbroken reference pass, so the memory also has to
    // survive call boundaries.
    EXPECT_EQ(filter.render(a, 64), reference(table().entry(LowPass, 90, 100), a, state));
    // 0xFF keeps resonance 100. No reset comes between, so the reference goes on with the same
    // state.
    filter.set({HighPass, 30, 0xFF});
    EXPECT_EQ(filter.render(b, 50), reference(table().entry(HighPass, 30, 100), b, state));
}

TEST_F(FilterTest, LowPassSettlesAtItsDcGainAndHighPassAtZero) {
    const std::vector<float> step(20000, 10000.0f);
    filter.start({LowPass, 20, 30});
    // The target is the entry's own DC gain, not 10000, because coefficient rounding shifts the
    // settled level.
    EXPECT_NEAR(filter.render(step).back(), 10000.0 * dcGain(table().entry(LowPass, 20, 30)), 0.5);
    filter.start({HighPass, 20, 30});
    EXPECT_NEAR(filter.render(step).back(), 0.0, 0.5);
}

TEST_F(FilterTest, BytesBeyondTheTableAreClampedToItsLastKindAndIndex) {
    const std::vector<float> input = noise(500);
    // Kind and frequency lie one past their last values; 254 below is the largest byte that does
    // not mean keep.
    filter.start({4, 128, 200});
    const std::vector<float> clamped = filter.render(input);
    filter.start({Notch, 127, 127});
    EXPECT_EQ(clamped, filter.render(input));
    filter.start({254, 254, 254});
    EXPECT_EQ(clamped, filter.render(input));
}

TEST_F(FilterTest, UnsetSelectorsStartAtLowPassIndexZeroAnd0xFFKeepsAField) {
    const std::vector<float> input = noise(200);
    ModuleHost fresh{kFilterKind};
    fresh.start({0xFF, 0xFF, 0xFF});
    filter.start({LowPass, 0, 0});
    EXPECT_EQ(fresh.render(input), filter.render(input));

    filter.start({HighPass, 70, 40});
    filter.set({0xFF, 0xFF, 90});
    float state[4] = {};
    EXPECT_EQ(filter.render(input), reference(table().entry(HighPass, 70, 90), input, state));
}

TEST_F(FilterTest, ResetClearsTheMemory) {
    const std::vector<float> input = noise(100);
    filter.start({LowPass, 100, 120});
    const std::vector<float> once = filter.render(input);
    filter.reset();
    // No row follows the reset, so equal output also shows that the selectors outlive it.
    EXPECT_EQ(filter.render(input), once);
}

}  // namespace
}  // namespace kel
