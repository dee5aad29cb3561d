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
// The processor and the system run AVX (AVX2; AVX-512 F and VL), and the
// code for it is allowed.
bool avxAvailable();
bool avx2Available();
bool avx512Available();
// The widest code allowed, for every thread: the baseline's, AVX and AVX2,
// or AVX-512 as well (from the start: whatever the processor runs).
enum class VectorCode { Baseline, Avx2, Avx512 };
void allowVectorCode(VectorCode widest);
}  // namespace kel

// The target of AVX-512 code: its 32 registers and three-operand encoding,
// vector code no wider than 256 bits (which some processors run at a lower
// clock otherwise; Clang's tuning keeps to that on its own).
#ifdef __clang__
#define KEL_AVX512_TARGET "avx512f,avx512vl"
#else
#define KEL_AVX512_TARGET "avx512f,avx512vl,prefer-vector-width=256"
#endif
#endif
