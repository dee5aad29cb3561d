#include "engine/exact_math.h"
#include "engine/float_constants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kel {
namespace {

TEST(ExactMath, RoundsHalfToEvenForEveryMagnitude) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-1.5, -2}, {-2.5, -2}, {-0.4, 0},
                 {2147483647.0, 2147483647}, {4294967296.0 + 5, 5}, {-1.0, -1},
                 {1e300, 0}, {std::numeric_limits<double>::infinity(), 0},
                 // Around the int64 range: 2^63 - 1024, -2^63, 2^63, +-(2^70 + 2^18).
                 {9223372036854774784.0, -1024}, {-9223372036854775808.0, 0}, {9223372036854775808.0, 0},
                 {1180591620717411565568.0, 262144}, {-1180591620717411565568.0, -262144},
                 // Halves between 2^51 and 2^52, ties to even.
                 {2251799813685250.5, 2}, {2251799813685251.5, 4}, {-2251799813685250.5, -2},
                 // Where v + 1.5 * 2^52 leaves [2^52, 2^53): +-2^51, the halves beside them,
                 // and -1.5 * 2^52 (a sum of 0).
                 {2251799813685248.0, 0}, {-2251799813685248.0, 0}, {2251799813685247.5, 0},
                 {2251799813685246.5, -2}, {-2251799813685248.5, 0}, {-2251799813685249.5, -2},
                 {-6755399441055744.0, 0}, {-6755399441055745.0, -1},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(roundHalfEvenLow32(c.in), c.out) << c.in;
        // The path taken where there is no cvtsd2si (WebAssembly, 32-bit x86).
        EXPECT_EQ(roundHalfEvenLow32Portable(c.in), c.out) << c.in;
        // The path for large values on its own, which x86-64 takes only beyond 2^63.
        if (!(std::fabs(c.in) < 2251799813685248.0)) {
            EXPECT_EQ(roundHalfEvenLow32Large(c.in), c.out) << c.in;
        }
    }
}

TEST(ExactMath, WrappedIndexKeepsLowBitsOfHugeAndNegativePhases) {
    EXPECT_EQ(wrappedIndex(2048.0, 2047), 0u);
    EXPECT_EQ(wrappedIndex(-1.0, 2047), 2047u);
    EXPECT_EQ(wrappedIndex(1023.5, 2047), 1024u);
    EXPECT_EQ(wrappedIndex(3.0e38 * 2048.0, 2047), 0u);  // far beyond 2^63: a multiple of 2048
    EXPECT_EQ(wrappedIndex(18014398509481988.0, 2047), 4u);  // 2^54 + 4
    EXPECT_EQ(wrappedIndex(2251799813685248.0 + 2.5, 2047), 2u);  // 2^51 + 2.5, a tie
    EXPECT_EQ(wrappedIndex(-9007199254740992.0 - 2048.0 - 6.0, 2047), 2042u);
}

TEST(ExactMath, TruncationSaturates) {
    EXPECT_EQ(truncToInt32(-2.9), -2);
    EXPECT_EQ(truncToInt32(1e20), INT32_MAX);
    EXPECT_EQ(truncToInt32(-1e20), INT32_MIN);
    EXPECT_EQ(truncToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The shared constants are the single-precision roundings of their exact
// values, bit for bit the constants the engine is defined with.
TEST(FloatConstants, AreTheGivenSinglePrecisionValues) {
    EXPECT_EQ(static_cast<double>(kInv127), 0.007874015718698502);
    EXPECT_EQ(static_cast<double>(kInv254), 0.003937007859349251);
    EXPECT_EQ(static_cast<double>(kInv255), 0.003921568859368563);
    EXPECT_EQ(static_cast<double>(kInv32760), 3.052503234357573e-05);
    EXPECT_EQ(static_cast<double>(kInv65535), 1.5259021893143654e-05);
    EXPECT_EQ(static_cast<double>(kTwoPi), 6.2831854820251465);
}

}  // namespace
}  // namespace kel
