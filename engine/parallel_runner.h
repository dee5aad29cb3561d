// What the graph needs to spread a chunk over several threads: a way to run
// one job on all of them at once. The render pool provides one; without it
// the graph renders everything on the calling thread.
#pragma once

namespace kel {

struct ParallelRunner {
    void* context = nullptr;
    int threads = 1;
    // Runs job(arg, t) for t = 0 .. threads - 1 at the same time, t = 0 on the
    // calling thread, and returns when every call has returned.
    void (*run)(void* context, void (*job)(void* arg, int thread), void* arg) = nullptr;
    // Called by a thread of a job that waits for another one, with the number
    // of times it has found nothing to do in a row.
    void (*idle)(int polls) = nullptr;
};

}  // namespace kel
