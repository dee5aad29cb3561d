// Whether the build carries code for AVX processors beside the baseline
// code, chosen at run time: on x86-64 with GCC or Clang, built for speed, and
// not on Windows, whose compilers do not align the stack for AVX registers.
// AVX code computes the same IEEE operations as SSE2 code, so the choice
// never changes a bit (contraction into fused multiply-adds stays off); tests
// check that by rendering with it and without.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32) && !defined(__OPTIMIZE_SIZE__)
#define KEL_AVX_DISPATCH 1
namespace kel {
// The processor and the system run AVX (AVX2), and the code for it is allowed.
bool avxAvailable();
bool avx2Available();
// Allows the AVX code or keeps to the baseline code, for every thread;
// allowed from the start.
void allowAvx(bool allowed);
}  // namespace kel
#endif
