// What the graph needs to spread a chunk over several threads: a way to run
// one job on all of them at once. The render pool provides one; without it
// the graph renders everything on the calling thread.
#pragma once

namespace kel {

struct ParallelRunner {
    void* context = nullptr;
    int threads = 1;
    // Runs job(arg, 0) on the calling thread and job(arg, t), t = 1 ..
    // threads - 1, on every other thread that is free while the caller's call
    // runs; returns when all of these calls have returned. The job must get
    // its work done even if the caller runs it alone. A call with t >= 1 may
    // return as soon as it finds nothing to do for now: it is made again
    // while the caller's call lasts, and in between the thread waits outside
    // the job, where the caller does not wait for it.
    void (*run)(void* context, void (*job)(void* arg, int thread), void* arg) = nullptr;
    // Called by a thread of a job that waits for another one, with the number
    // of times it has found nothing to do in a row.
    void (*idle)(int polls) = nullptr;
    // A steady clock in nanoseconds, to weigh the modules' costs. It lives
    // with the pool so that a one-thread player links no clock of its own.
    double (*nanoseconds)() = nullptr;
};

}  // namespace kel
