/*
 * Gathers level figures over a stream that comes in pieces: add() sums one piece in integers, then
 * folds the result into the running totals. The peak so far goes into the loop and comes back
 * raised or unchanged, while squares and clipped samples start from zero in each call.
 */
#include "tools/session/render_stats.h"

#include <cstdlib>

#include "engine/avx_dispatch.h"

namespace zul {

namespace {

struct CallSums {
    uint64_t squares = 0;
    uint64_t clipped = 0;
    int peak = 0;
};

// Forced inline so that sumCallAvx2 compiles this body for its own target.
[[gnu::always_inline]] inline CallSums sumCall(const int16_t* interleaved, uint64_t count, int peak) {
    CallSums sums;
    sums.peak = peak;
    for (uint64_t i = 0; i < count; ++i) {
        const int v = interleaved[i];
        const int magnitude = std::abs(v);
        sums.peak = magnitude > sums.peak ? magnitude : sums.peak;
        sums.clipped += magnitude >= 32760;
        // At most 32768 * 32768 = 2^30, so the product fits an int.
        sums.squares += static_cast<uint64_t>(v * v);
    }
    return sums;
}

#ifdef KEL_AVX_DISPATCH
// The same loop in AVX2's sixteen lanes.
[[gnu::target("avx2"), gnu::flatten]] CallSums sumCallAvx2(const int16_t* interleaved, uint64_t count, int peak) {
    return sumCall(interleaved, count, peak);
}
#endif

}  // namespace

void RenderStats::add(const int16_t* interleaved, uint64_t count) {
#ifdef KEL_AVX_DISPATCH
    const CallSums sums =
        kel::avx2Available() ? sumCallAvx2(interleaved, count, peak) : sumCall(interleaved, count, peak);
#else
    const CallSums sums = sumCall(interleaved, count, peak);
#endif
    // Runs before the totals below change: samples still counts only earlier calls, so 1000
    // earlier samples and i = 5 give index 1005. The search needs no bound, since sums.clipped > 0
    // means it finds one.
    if (sums.clipped > 0 && clipped == 0) {
        uint64_t i = 0;
        while (std::abs(interleaved[i]) < 32760) ++i;
        firstClipped = samples + i;
    }
    clipped += sums.clipped;
    peak = sums.peak;
    sumSquares += static_cast<double>(sums.squares);
    samples += count;
}

}  // namespace zul
