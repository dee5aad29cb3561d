// Bit-exact conversions shared by the engine and the modules.
// Every helper is defined for every input a double can hold (no UB on huge,
// infinite or NaN values), so the renderer stays a pure function of its input.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel {

// Rounds to nearest, ties to even, and returns the low 32 bits of the integer
// (two's complement). On x86-64 by cvtsd2si, which rounds as the arithmetic
// does (to nearest, ties to even) and gives INT64_MIN for whatever lies beyond
// the int64 range, NaN included; elsewhere, below 2^51 in magnitude, by adding
// 1.5 * 2^52. Other values are rounded with nearbyint (default mode: ties to
// even) and reduced with fmod, both exact. NaN and infinities give 0.
inline int32_t roundHalfEvenLow32(double v) {
#if defined(__x86_64__) && defined(__SSE2__)
    const int64_t rounded = _mm_cvtsd_si64(_mm_set_sd(v));
    if (rounded != INT64_MIN) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(rounded)));
#else
    if (std::fabs(v) < 2251799813685248.0) {  // 2^51
        double shifted = v + 6755399441055744.0;  // 1.5 * 2^52
        uint64_t bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        return static_cast<int32_t>(static_cast<uint32_t>(bits));
    }
#endif
    if (!std::isfinite(v)) return 0;
    double r = std::fmod(std::nearbyint(v), 4294967296.0);
    if (r < 0) r += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(r));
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
