// Pairs of doubles for loops whose two lanes each do what the one-sample
// statement does: floats widened, the arithmetic in double, the results
// rounded back to float. Widening and rounding are exact conversions, the
// same in a lane as alone.
//
// WebAssembly's compiler splits the conversion from doubles to floats into
// one lane at a time (extract, convert, insert), even through the intrinsic
// for its own instruction, which rounds both lanes at once: there that
// instruction is written out.
//
// Casts between these vector types (and the platforms' own) keep the bits.
#pragma once
#include <cmath>
#include <cstring>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kel::pairs {

using Float2 = float __attribute__((vector_size(8)));
using Double2 = double __attribute__((vector_size(16)));
using Mask2 = long long __attribute__((vector_size(16)));  // what comparing two Double2 gives

#ifdef __wasm_simd128__
// Both lanes rounded to float, in the low half; the high half 0.
inline v128_t demote(Double2 v) {
    v128_t r;
    __asm__("local.get %1\n\tf32x4.demote_zero_f64x2\n\tlocal.set %0" : "=r"(r) : "r"((v128_t)v));
    return r;
}

// Both lanes rounded to float and widened again. Written out too: seeing
// floats widened, the compiler would compare them as floats and then widen
// the comparison's result lane by lane.
inline Double2 demotePromote(Double2 v) {
    v128_t r;
    __asm__("local.get %1\n\tf32x4.demote_zero_f64x2\n\tf64x2.promote_low_f32x4\n\tlocal.set %0"
            : "=r"(r)
            : "r"((v128_t)v));
    return (Double2)r;
}
#endif

inline Double2 widen(const float* pair) {
    Float2 v;
    std::memcpy(&v, pair, sizeof v);
    return __builtin_convertvector(v, Double2);
}

inline Double2 load(const double* pair) {
    Double2 v;
    std::memcpy(&v, pair, sizeof v);
    return v;
}

// Both lanes rounded to float, into pair[0] and pair[1].
inline void store(float* pair, Double2 v) {
#ifdef __wasm_simd128__
    wasm_v128_store64_lane(pair, demote(v), 0);
#else
    const Float2 narrow = __builtin_convertvector(v, Float2);
    std::memcpy(pair, &narrow, sizeof narrow);
#endif
}

// Each lane rounded to float and held as a double again.
inline Double2 throughFloat(Double2 v) {
#ifdef __wasm_simd128__
    return demotePromote(v);
#else
    return __builtin_convertvector(__builtin_convertvector(v, Float2), Double2);
#endif
}

inline void storeThroughFloat(double* pair, Double2 v) {
    const Double2 rounded = throughFloat(v);
    std::memcpy(pair, &rounded, sizeof rounded);
}

// Each lane's square root, correctly rounded as std::sqrt is.
inline Double2 squareRoots(Double2 v) {
#if defined(__wasm_simd128__)
    return (Double2)wasm_f64x2_sqrt((v128_t)v);
#elif defined(__SSE2__)
    return (Double2)_mm_sqrt_pd((__m128d)v);
#else
    return Double2{std::sqrt(v[0]), std::sqrt(v[1])};
#endif
}

// Per lane: where the mask is set, a; elsewhere b.
inline Double2 select(Mask2 mask, Double2 a, Double2 b) {
    return (Double2)(((Mask2)a & mask) | ((Mask2)b & ~mask));
}

}  // namespace kel::pairs
