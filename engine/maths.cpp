#include "engine/maths.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace kel::maths {

namespace {

// Double-double numbers: hi + lo with |lo| at most half an ulp of hi, about
// 106 significant bits. The error-free transformations below rely on every
// operation being rounded once (no fused multiply-add).
struct DD {
    double hi;
    double lo;
};

constexpr DD twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Only for |a| >= |b| (or a = 0).
constexpr DD quickTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's split of a into two halves of 26 bits each.
constexpr DD split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// Dekker's exact product.
constexpr DD twoProd(double a, double b) {
    const double p = a * b;
    const DD x = split(a);
    const DD y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DD neg(DD a) { return {-a.hi, -a.lo}; }

constexpr DD add(DD a, DD b) {
    DD s = twoSum(a.hi, b.hi);
    const DD t = twoSum(a.lo, b.lo);
    s = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(s.hi, s.lo + t.lo);
}

constexpr DD mul(DD a, DD b) {
    const DD p = twoProd(a.hi, b.hi);
    return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr DD mul(DD a, double b) {
    const DD p = twoProd(a.hi, b);
    return quickTwoSum(p.hi, p.lo + a.lo * b);
}

constexpr DD div(DD a, DD b) {
    const double q1 = a.hi / b.hi;
    DD r = add(a, neg(mul(b, q1)));
    const double q2 = r.hi / b.hi;
    r = add(r, neg(mul(b, q2)));
    const double q3 = r.hi / b.hi;
    return add(quickTwoSum(q1, q2), DD{q3, 0.0});
}

constexpr DD dd(double a) { return {a, 0.0}; }

// 1/m! for m = 0 ... 29 in double-double, computed by the compiler: the
// coefficients of every series below (e^r, (e^x - 1)/x, sin r / r, cos r).
constexpr int kFactorials = 30;
struct InverseFactorials {
    DD of[kFactorials];
};
constexpr InverseFactorials inverseFactorials() {
    InverseFactorials t{};
    t.of[0] = dd(1.0);
    for (int m = 1; m < kFactorials; ++m) t.of[m] = div(t.of[m - 1], dd(m));
    return t;
}
constexpr InverseFactorials kInverse = inverseFactorials();

// Sum over n < terms of sign^n z^n / (step n + first)!, by Horner's rule.
// Enough terms are taken for about 2^-104 relative error on each range.
DD factorialSeries(DD z, int terms, int step, int first, bool alternating) {
    auto coefficient = [&](int n) {
        const DD c = kInverse.of[step * n + first];
        return alternating && n % 2 != 0 ? neg(c) : c;
    };
    DD p = coefficient(terms - 1);
    for (int n = terms - 2; n >= 0; --n) p = add(mul(p, z), coefficient(n));
    return p;
}

// atanh(s) / s = sum over n of s^2n / (2n + 1), for |s| <= 0.1716.
DD atanhSeries(DD z) {
    const int terms = 22;
    DD p = div(dd(1.0), dd(2 * terms - 1));
    for (int n = terms - 2; n >= 0; --n) p = add(mul(p, z), div(dd(1.0), dd(2 * n + 1)));
    return p;
}

// pi/2 in four parts; the first three have 33 significant bits, so that k
// times each is exact for |k| < 2^20.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2ep-69;
constexpr double kHalfPi4 = 0x1.b839a252049c1p-104;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;

// ln 2 in three parts; the first two have 42 significant bits, so that k times
// each is exact for |k| < 2^11.
constexpr double kLn2Part1 = 0x1.62e42fefa38p-1;
constexpr double kLn2Part2 = 0x1.ef35793c768p-45;
constexpr double kLn2Part3 = -0x1.9ff0342542fc3p-90;
constexpr double kInverseLn2 = 0x1.71547652b82fep+0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double absolute(double x) { return x < 0 ? -x : x; }

// Nearest integer, ties to even, for |v| < 2^51.
double nearestInteger(double v) {
    const double shift = 6755399441055744.0;  // 1.5 * 2^52
    return (v + shift) - shift;
}

// 2^k for -1022 <= k <= 1023.
double powerOfTwo(int k) {
    const uint64_t bits = static_cast<uint64_t>(k + 1023) << 52;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// x - k pi/2 and the quadrant k mod 4, for |x| < 1.6e6.
DD reduceQuarterTurns(double x, int& quadrant) {
    const double k = nearestInteger(x * kTwoOverPi);
    quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
    // Exact: k * kHalfPi1 is within a factor of two of x whenever k != 0.
    const double head = x - k * kHalfPi1;
    DD r = twoSum(head, -(k * kHalfPi2));
    r = add(r, dd(-(k * kHalfPi3)));
    return add(r, neg(twoProd(k, kHalfPi4)));
}

// |r| <= pi/4.
DD sinOfReduced(DD r) { return mul(factorialSeries(mul(r, r), 15, 2, 1, true), r); }
DD cosOfReduced(DD r) { return factorialSeries(mul(r, r), 15, 2, 0, true); }

// e^z for |z| below about 709, as a double-double; 0 or +inf outside.
DD expOf(DD z) {
    const double k = nearestInteger(z.hi * kInverseLn2);
    if (k > 1023) return dd(kInfinity);
    if (k < -1022) return dd(0.0);
    // Exact: k * kLn2Part1 is within a factor of two of z.hi whenever k != 0.
    DD r = twoSum(z.hi - k * kLn2Part1, z.lo);
    r = add(r, dd(-(k * kLn2Part2)));
    r = add(r, neg(twoProd(k, kLn2Part3)));
    const DD e = factorialSeries(r, 25, 1, 0, false);  // |r| <= ln(2)/2
    const double scale = powerOfTwo(static_cast<int>(k));
    return {e.hi * scale, e.lo * scale};
}

// ln x for finite x > 0, as a double-double.
DD logOf(double x) {
    int exponent = 0;
    if (x < 0x1p-1022) {  // subnormal: make it normal first
        x *= 0x1p54;
        exponent = -54;
    }
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    exponent += static_cast<int>(bits >> 52) - 1023;
    bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
    double m;
    std::memcpy(&m, &bits, sizeof m);  // 1 <= m < 2
    if (m > 1.4142135623730951) {
        m *= 0.5;
        exponent += 1;
    }
    // ln m = 2 atanh(s), s = (m - 1) / (m + 1); m - 1 is exact.
    const DD s = div(dd(m - 1.0), twoSum(m, 1.0));
    const DD lnM = mul(mul(atanhSeries(mul(s, s)), s), 2.0);
    const double e = exponent;
    DD lnTwoE = twoSum(e * kLn2Part1, e * kLn2Part2);
    lnTwoE = add(lnTwoE, twoProd(e, kLn2Part3));
    return add(lnTwoE, lnM);
}

double rounded(DD v) { return v.hi + v.lo; }

}  // namespace

double sin(double x) {
    if (!(absolute(x) < 1.6e6)) return kNaN;
    if (absolute(x) < 0x1p-27) return x;  // sin x rounds to x
    int quadrant;
    const DD r = reduceQuarterTurns(x, quadrant);
    switch (quadrant) {
        case 0: return rounded(sinOfReduced(r));
        case 1: return rounded(cosOfReduced(r));
        case 2: return -rounded(sinOfReduced(r));
        default: return -rounded(cosOfReduced(r));
    }
}

double cos(double x) {
    if (!(absolute(x) < 1.6e6)) return kNaN;
    if (absolute(x) < 0x1p-27) return 1.0;  // cos x rounds to 1
    int quadrant;
    const DD r = reduceQuarterTurns(x, quadrant);
    switch (quadrant) {
        case 0: return rounded(cosOfReduced(r));
        case 1: return -rounded(sinOfReduced(r));
        case 2: return -rounded(cosOfReduced(r));
        default: return rounded(sinOfReduced(r));
    }
}

double pow(double x, double y) {
    if (!(x > 0 && x < kInfinity) || !(absolute(y) < kInfinity)) return kNaN;
    if (x == 1.0 || y == 0.0) return 1.0;
    const DD z = mul(logOf(x), y);
    if (z.hi > 710.0) return kInfinity;
    if (z.hi < -746.0) return 0.0;
    return rounded(expOf(z));
}

double expm1(double x) {
    if (!(absolute(x) < kInfinity)) return x > 0 ? kInfinity : (x < 0 ? -1.0 : kNaN);
    if (absolute(x) < 0x1p-54) return x;  // e^x - 1 rounds to x
    if (absolute(x) < 0.5) return rounded(mul(factorialSeries(dd(x), 26, 1, 1, false), x));
    if (x < -40.0) return -1.0;
    if (x > 710.0) return kInfinity;
    return rounded(add(expOf(dd(x)), dd(-1.0)));
}

// For |x| < 22, from t = expm1(|x|): sinh = (t + t / (t + 1)) / 2, written as
// (2t - t^2 / (t + 1)) / 2 below 1, where it loses less; beyond, e^|x| / 2.
double sinh(double x) {
    const double a = absolute(x);
    const double half = x < 0 ? -0.5 : 0.5;
    if (!(a < kInfinity)) return x;
    if (a < 0x1p-28) return x;
    if (a < 22.0) {
        const double t = expm1(a);
        if (a < 1.0) return half * (2.0 * t - t * t / (t + 1.0));
        return half * (t + t / (t + 1.0));
    }
    if (a < 709.0) return half * rounded(expOf(dd(a)));
    // e^(|x| / 2) squared in two steps, so that it overflows only where sinh does.
    const double w = rounded(expOf(dd(0.5 * a)));
    return (half * w) * w;
}

}  // namespace kel::maths
