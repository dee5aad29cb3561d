#include "engine/avx_dispatch.h"

#ifdef KEL_AVX_DISPATCH
#include <atomic>

namespace kel {

namespace {

std::atomic<bool> allowed{true};

struct Features {
    bool avx = false;
    bool avx2 = false;
};

const Features& features() {
    static const Features found = [] {
        __builtin_cpu_init();
        return Features{__builtin_cpu_supports("avx") != 0, __builtin_cpu_supports("avx2") != 0};
    }();
    return found;
}

}  // namespace

bool avxAvailable() { return features().avx && allowed.load(std::memory_order_relaxed); }
bool avx2Available() { return features().avx2 && allowed.load(std::memory_order_relaxed); }
void allowAvx(bool yes) { allowed.store(yes, std::memory_order_relaxed); }

}  // namespace kel
#endif
