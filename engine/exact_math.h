// Bit-exact conversions shared by the engine and the modules.
// Every helper is defined for every input a double can hold (no UB on huge,
// infinite or NaN values), so the renderer stays a pure function of its input.
#pragma once
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

// The low 32 bits (two's complement) of v rounded to nearest, ties to even,
// for |v| >= 2^50, where v has at most two bits below the point; infinities
// and NaN give 0. Worked out from v's bits: no call, so that the loops that
// use it keep their values in registers. Built for size, one copy serves
// them all.
#ifdef __OPTIMIZE_SIZE__
[[gnu::noinline]]
#endif
inline int32_t roundHalfEvenLow32Large(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponent == 0x7FF) return 0;
    const uint64_t mantissa = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
    const int shift = exponent - 1075;  // v = +-mantissa * 2^shift, shift >= -2
    uint64_t whole;
    if (shift < 0) {
        const int drop = -shift;
        whole = mantissa >> drop;
        const uint64_t rest = mantissa & ((uint64_t{1} << drop) - 1), half = uint64_t{1} << (drop - 1);
        if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;  // a tie: to even
    } else {
        whole = shift >= 32 ? 0 : mantissa << shift;  // wraps: only the low 32 bits count
    }
    uint32_t low = static_cast<uint32_t>(whole);
    if (bits >> 63) low = 0u - low;
    return static_cast<int32_t>(low);
}

// roundHalfEvenLow32 where there is no cvtsd2si: v + 1.5 * 2^52, rounded as
// the arithmetic rounds, holds v rounded in its low bits when the sum lies
// in [2^52, 2^53), its exponent field 0x433: for every |v| < 2^51 but the
// two just below 2^51 whose sum rounds up to 2^53 (and for v = -2^51, whose
// low bits, 0, it gives too). The test is on the sum's bits, which the
// caller needs as an integer anyway, rather than |v| against 2^51.
inline int32_t roundHalfEvenLow32Portable(double v) {
    const double shifted = v + 6755399441055744.0;  // 1.5 * 2^52
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    if ((bits >> 52) == 0x433) [[likely]]
        return static_cast<int32_t>(static_cast<uint32_t>(bits));
    return roundHalfEvenLow32Large(v);
}

// Rounds to nearest, ties to even, and returns the low 32 bits of the integer
// (two's complement). On x86-64 by cvtsd2si, which rounds as the arithmetic
// does (to nearest, ties to even) and gives INT64_MIN for whatever lies beyond
// the int64 range, NaN included. NaN and infinities give 0.
inline int32_t roundHalfEvenLow32(double v) {
#if defined(__x86_64__) && defined(__SSE2__)
    const int64_t rounded = _mm_cvtsd_si64(_mm_set_sd(v));
    if (rounded != INT64_MIN) [[likely]]
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(rounded)));
    return roundHalfEvenLow32Large(v);
#else
    return roundHalfEvenLow32Portable(v);
#endif
}

// Table index of a phase: round half-even, keep the low bits selected by mask
// (mask + 1 a power of two). Negative values wrap as in two's complement.
inline uint32_t wrappedIndex(double v, uint32_t mask) {
    return static_cast<uint32_t>(roundHalfEvenLow32(v)) & mask;
}

// Truncation toward zero, saturated to the int32 range; NaN gives 0.
inline int32_t truncToInt32(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline float toFloat(double v) { return static_cast<float>(v); }

}  // namespace kel
