/*
 * Decides whether AVX code may run by combining the processor's features, detected once on first
 * use, with a process-wide cap that allowVectorCode sets.
 */
#include "engine/avx_dispatch.h"

#ifdef KEL_AVX_DISPATCH
#include <atomic>

namespace kel {

namespace {

std::atomic<VectorCode> allowed{VectorCode::Avx512};

// Relies on VectorCode being declared narrowest first: a cap of Avx2 passes Avx2 and refuses
// Avx512.
bool allows(VectorCode code) { return allowed.load(std::memory_order_relaxed) >= code; }

struct Features {
    bool avx = false;
    bool avx2 = false;
    bool avx512 = false;
};

const Features& features() {
    static const Features found = [] {
        __builtin_cpu_init();
        return Features{__builtin_cpu_supports("avx") != 0, __builtin_cpu_supports("avx2") != 0,
                        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0};
    }();
    return found;
}

}  // namespace

// AVX has no level of its own, so a Baseline cap turns it off together with AVX2.
bool avxAvailable() { return features().avx && allows(VectorCode::Avx2); }
bool avx2Available() { return features().avx2 && allows(VectorCode::Avx2); }
bool avx512Available() { return features().avx512 && allows(VectorCode::Avx512); }
void allowVectorCode(VectorCode widest) { allowed.store(widest, std::memory_order_relaxed); }

}  // namespace kel
#endif
