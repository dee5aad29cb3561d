// The maths unit: correctly rounded results, its domain, and agreement with
// the C library over the ranges the synthesiser's tables use.
#include "engine/maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>

namespace kel {
namespace {

int64_t orderedBits(double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < 0 ? INT64_MIN - bits : bits;
}

// Distance in units in the last place (both values finite).
int64_t ulpsApart(double a, double b) {
    const int64_t d = orderedBits(a) - orderedBits(b);
    return d < 0 ? -d : d;
}

TEST(Maths, ResultsAreCorrectlyRounded) {
    struct Case {
        const char* what;
        double got;
        double exact;  // the double nearest the exact value
    } cases[] = {
        // The double nearest pi and pi/2 leaves what the reduction must keep.
        {"sin(pi)", maths::sin(M_PI), 0x1.1a62633145c07p-53},
        {"cos(pi/2)", maths::cos(M_PI_2), 0x1.1a62633145c07p-54},
        {"sin(-pi)", maths::sin(-M_PI), -0x1.1a62633145c07p-53},
        {"cos(pi)", maths::cos(M_PI), -1.0},
        // Within a thousandth of an ulp of a midpoint between two doubles.
        {"sin(0x1.7f86a2748c6p-4)", maths::sin(0x1.7f86a2748c6p-4), 0x1.7ef73aeb7407fp-4},
        {"expm1(0x1.fd62487e7be7p+2)", maths::expm1(0x1.fd62487e7be7p+2), 0x1.65920f2467c8dp+11},
        {"sin(1e-10)", maths::sin(1e-10), 1e-10},
        {"cos(1e-10)", maths::cos(1e-10), 1.0},
        {"pow(2, 10)", maths::pow(2.0, 10.0), 1024.0},
        {"pow(0.25, 0.5)", maths::pow(0.25, 0.5), 0.5},
        {"pow(10, -3)", maths::pow(10.0, -3.0), 0.001},
        {"pow(x, 1)", maths::pow(0.7000000476837158, 1.0), 0.7000000476837158},
        {"pow(1, 1e300)", maths::pow(1.0, 1e300), 1.0},
        {"pow(3, 700)", maths::pow(3.0, 700.0), INFINITY},
        {"expm1(1e-20)", maths::expm1(1e-20), 1e-20},
        {"expm1(-50)", maths::expm1(-50.0), -1.0},
        {"expm1(1)", maths::expm1(1.0), 0x1.b7e151628aed3p+0},
        {"sinh(1)", maths::sinh(1.0), 0x1.2cd9fc44eb982p+0},
        {"sinh(-1)", maths::sinh(-1.0), -0x1.2cd9fc44eb982p+0},
        {"sinh(800)", maths::sinh(800.0), INFINITY},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.exact) << c.what;
    EXPECT_TRUE(std::signbit(maths::sin(-0.0)));
    EXPECT_TRUE(std::signbit(maths::sinh(-0.0)));
}

TEST(Maths, ArgumentsOutsideTheDomainGiveNaN) {
    const double nan = std::nan(""), infinity = INFINITY;
    for (double bad : {nan, infinity, -infinity, 2e6, -2e6}) {
        EXPECT_TRUE(std::isnan(maths::sin(bad))) << bad;
        EXPECT_TRUE(std::isnan(maths::cos(bad))) << bad;
    }
    for (double base : {0.0, -1.0, nan, infinity}) EXPECT_TRUE(std::isnan(maths::pow(base, 2.0))) << base;
    EXPECT_TRUE(std::isnan(maths::pow(2.0, nan)));
    EXPECT_TRUE(std::isnan(maths::expm1(nan)));
    EXPECT_TRUE(std::isnan(maths::sinh(nan)));
}

// The C library's functions are within about half an ulp too: both sides
// round the same exact value, so they may differ by one ulp at most (sinh,
// built on expm1, by two).
TEST(Maths, AgreesWithTheCLibraryOverTheTablesRanges) {
    struct Range {
        const char* what;
        std::function<double(double)> mine, library;
        double low, high;
        int64_t ulps;
    } ranges[] = {
        {"sin", [](double x) { return maths::sin(x); }, [](double x) { return std::sin(x); }, -7.0, 7.0, 1},
        {"cos", [](double x) { return maths::cos(x); }, [](double x) { return std::cos(x); }, -7.0, 7.0, 1},
        {"pow(x, 1.7)", [](double x) { return maths::pow(x, 1.7000000476837158); },
         [](double x) { return std::pow(x, 1.7000000476837158); }, 0.03, 1.01, 1},
        {"pow(semitone, y)", [](double y) { return maths::pow(1.0594630943592953, y); },
         [](double y) { return std::pow(1.0594630943592953, y); }, -0.5, 0.51, 1},
        {"expm1", [](double x) { return maths::expm1(x); }, [](double x) { return std::expm1(x); }, -1.0, 10.0, 1},
        {"sinh", [](double x) { return maths::sinh(x); }, [](double x) { return std::sinh(x); }, 0.05, 10.0, 2},
    };
    std::mt19937_64 random(14);
    for (const Range& r : ranges) {
        std::uniform_real_distribution<double> argument(r.low, r.high);
        for (int k = 0; k < 20000; ++k) {
            const double x = argument(random);
            ASSERT_LE(ulpsApart(r.mine(x), r.library(x)), r.ulps) << r.what << "(" << std::hexfloat << x << ")";
        }
    }
}

}  // namespace
}  // namespace kel
