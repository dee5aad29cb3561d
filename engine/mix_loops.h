// The mixing loops: out = coefficient * in + out, widened to double and
// rounded to float, each output sample by exactly the one-sample statement.
// Built for speed they work on pairs of floats with pairs of doubles, and on
// x86-64 with AVX four at a time (mix_loops_avx.cpp), each lane doing what
// the one-sample statement does; built for size (the Windows player), one
// sample at a time.
#pragma once
#include <cstdint>

#include "engine/avx_dispatch.h"
#include "engine/exact_math.h"
#include "engine/lane_pairs.h"

namespace kel::mix {

#ifdef KEL_AVX_DISPATCH
namespace avx {
void addScaled(float* to, const float* from, double g, int32_t frames);
void mixMono(float* out, const float* in, double right, double left, int32_t frames);
void mixStereo(float* out, const float* in, double right, double left, int32_t frames);
}  // namespace avx
#endif

namespace lanes {

#ifdef __OPTIMIZE_SIZE__

inline void addScaled(float* to, const float* from, double g, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) to[j] = toFloat(g * from[j] + to[j]);
}

// Route into the master: channel 0 takes right * a, channel 1 left * b.
inline void mixFrame(float* out, double a, double b, double right, double left) {
    out[0] = toFloat(right * a + out[0]);
    out[1] = toFloat(left * b + out[1]);
}

inline void mixMono(float* out, const float* in, double right, double left, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) mixFrame(out + 2 * j, in[j], in[j], right, left);
}

inline void mixStereo(float* out, const float* in, double right, double left, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) mixFrame(out + 2 * j, in[2 * j], in[2 * j + 1], right, left);
}

#else

using pairs::Double2;
using pairs::store;
using pairs::widen;

inline void addScaled(float* to, const float* from, double g, int32_t frames) {
    const Double2 gain = {g, g};
    int32_t j = 0;
    for (; j + 2 <= frames; j += 2) store(to + j, gain * widen(from + j) + widen(to + j));
    for (; j < frames; ++j) to[j] = toFloat(g * from[j] + to[j]);
}

inline void mixMono(float* out, const float* in, double right, double left, int32_t frames) {
    const Double2 coefficient = {right, left};
    int32_t j = 0;
    // Two frames' inputs widened at once.
    for (; j + 2 <= frames; j += 2) {
        const Double2 x = widen(in + j);
        store(out + 2 * j, coefficient * __builtin_shufflevector(x, x, 0, 0) + widen(out + 2 * j));
        store(out + 2 * j + 2, coefficient * __builtin_shufflevector(x, x, 1, 1) + widen(out + 2 * j + 2));
    }
    for (; j < frames; ++j) {
        const Double2 x = {static_cast<double>(in[j]), static_cast<double>(in[j])};
        store(out + 2 * j, coefficient * x + widen(out + 2 * j));
    }
}

inline void mixStereo(float* out, const float* in, double right, double left, int32_t frames) {
    const Double2 coefficient = {right, left};
    for (int32_t j = 0; j < frames; ++j) store(out + 2 * j, coefficient * widen(in + 2 * j) + widen(out + 2 * j));
}

#endif

}  // namespace lanes

// to[j] = g * from[j] + to[j] for j < frames.
inline void addScaled(float* to, const float* from, double g, int32_t frames) {
#ifdef KEL_AVX_DISPATCH
    if (avxAvailable()) return avx::addScaled(to, from, g, frames);
#endif
    lanes::addScaled(to, from, g, frames);
}

// out[2j] = right * a + out[2j], out[2j + 1] = left * b + out[2j + 1], with
// (a, b) = (in[j], in[j]) for a mono input, (in[2j], in[2j + 1]) for a stereo one.
inline void mixMono(float* out, const float* in, double right, double left, int32_t frames) {
#ifdef KEL_AVX_DISPATCH
    if (avxAvailable()) return avx::mixMono(out, in, right, left, frames);
#endif
    lanes::mixMono(out, in, right, left, frames);
}

inline void mixStereo(float* out, const float* in, double right, double left, int32_t frames) {
#ifdef KEL_AVX_DISPATCH
    if (avxAvailable()) return avx::mixStereo(out, in, right, left, frames);
#endif
    lanes::mixStereo(out, in, right, left, frames);
}

}  // namespace kel::mix
