// The mixing loops four samples at a time with AVX, for processors that have
// it. Only these functions are built for AVX (their target attribute), so
// nothing here reaches a processor without it. Each lane does what the
// one-sample statement does: a product and a sum in double, rounded to float.
#include "engine/mix_loops.h"

#ifdef KEL_AVX_DISPATCH
#include <immintrin.h>

namespace kel::mix::avx {

namespace {

// coefficient * x + the four floats at out, rounded back into out.
[[gnu::target("avx"), gnu::always_inline]] inline void addInto(float* out, __m256d coefficient, __m256d x) {
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(coefficient, x), _mm256_cvtps_pd(_mm_loadu_ps(out)));
    _mm_storeu_ps(out, _mm256_cvtpd_ps(sum));
}

}  // namespace

[[gnu::target("avx")]] void addScaled(float* to, const float* from, double g, int32_t frames) {
    const __m256d gain = _mm256_set1_pd(g);
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) addInto(to + j, gain, _mm256_cvtps_pd(_mm_loadu_ps(from + j)));
    for (; j < frames; ++j) to[j] = static_cast<float>(g * from[j] + to[j]);
}

[[gnu::target("avx")]] void mixMono(float* out, const float* in, double right, double left, int32_t frames) {
    const __m256d coefficient = _mm256_setr_pd(right, left, right, left);
    int32_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const __m128 x = _mm_loadu_ps(in + j);
        addInto(out + 2 * j, coefficient, _mm256_cvtps_pd(_mm_unpacklo_ps(x, x)));      // x0 x0 x1 x1
        addInto(out + 2 * j + 4, coefficient, _mm256_cvtps_pd(_mm_unpackhi_ps(x, x)));  // x2 x2 x3 x3
    }
    for (; j < frames; ++j) {
        out[2 * j] = static_cast<float>(right * in[j] + out[2 * j]);
        out[2 * j + 1] = static_cast<float>(left * in[j] + out[2 * j + 1]);
    }
}

[[gnu::target("avx")]] void mixStereo(float* out, const float* in, double right, double left, int32_t frames) {
    const __m256d coefficient = _mm256_setr_pd(right, left, right, left);
    int32_t j = 0;
    for (; j + 2 <= frames; j += 2) addInto(out + 2 * j, coefficient, _mm256_cvtps_pd(_mm_loadu_ps(in + 2 * j)));
    for (; j < frames; ++j) {
        out[2 * j] = static_cast<float>(right * in[2 * j] + out[2 * j]);
        out[2 * j + 1] = static_cast<float>(left * in[2 * j + 1] + out[2 * j + 1]);
    }
}

}  // namespace kel::mix::avx
#endif
