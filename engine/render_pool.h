// A fixed set of worker threads that run jobs together with the calling
// thread. It is made once for a render and kept until the render ends, so no
// thread is started or stopped while blocks are rendered. Between jobs the
// workers spin for a moment (the next chunk is usually that close), then sleep.
#pragma once
#include <memory>

#include "engine/parallel_runner.h"

namespace kel {

class RenderPool {
public:
    // threads in all, the caller's included; below 1 counts as 1.
    explicit RenderPool(int threads);
    ~RenderPool();
    RenderPool(const RenderPool&) = delete;
    RenderPool& operator=(const RenderPool&) = delete;

    int threads() const { return threads_; }
    // Runs job(arg, t) as ParallelRunner::run says: on the caller (t = 0) and
    // on the workers that are free in time.
    void run(void (*job)(void* arg, int thread), void* arg);
    ParallelRunner runner();

private:
    struct Workers;
    int threads_;
    std::unique_ptr<Workers> workers_;
};

// The number of threads the hardware runs at once (at least 1).
int hardwareThreads();

}  // namespace kel
