#include "engine/render_pool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kel {

namespace {

// How long an idle thread polls before it sleeps: longer than the gap between
// two chunks of one block, far shorter than a block. After the first few
// microseconds it polls with yields.
constexpr auto kSpinTime = std::chrono::microseconds(100);
constexpr int kPausedPolls = 256;

void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// A pause at first, then a yield, so that a thread that the machine's other
// work has pushed aside gets on.
void idle(int polls) {
    if (polls < kPausedPolls)
        relax();
    else
        std::this_thread::yield();
}

// Waits until value differs from old: polls for kSpinTime, then sleeps.
template <typename T>
T awaitChange(const std::atomic<T>& value, T old) {
    T now;
    const auto start = std::chrono::steady_clock::now();
    for (int polls = 0; (now = value.load(std::memory_order_acquire)) == old; ++polls) {
        if (polls < kPausedPolls || std::chrono::steady_clock::now() - start < kSpinTime) {
            idle(polls);
        } else {
            value.wait(old, std::memory_order_acquire);
        }
    }
    return now;
}

}  // namespace

struct RenderPool::Workers {
    std::atomic<uint32_t> generation{0};  // one step per job; the workers watch it
    std::atomic<int> running{0};          // workers still in the current job
    bool stopping = false;
    void (*job)(void*, int) = nullptr;
    void* arg = nullptr;
    std::vector<std::thread> threads;

    void loop(int index) {
        uint32_t seen = 0;
        for (;;) {
            seen = awaitChange(generation, seen);
            if (stopping) return;
            job(arg, index);
            if (running.fetch_sub(1, std::memory_order_acq_rel) == 1) running.notify_one();
        }
    }
};

RenderPool::RenderPool(int threads) : threads_(threads < 1 ? 1 : threads), workers_(std::make_unique<Workers>()) {
    for (int t = 1; t < threads_; ++t) workers_->threads.emplace_back([this, t] { workers_->loop(t); });
}

RenderPool::~RenderPool() {
    workers_->stopping = true;
    workers_->generation.fetch_add(1, std::memory_order_release);
    workers_->generation.notify_all();
    for (std::thread& thread : workers_->threads) thread.join();
}

void RenderPool::run(void (*job)(void* arg, int thread), void* arg) {
    Workers& w = *workers_;
    if (threads_ > 1) {
        w.job = job;
        w.arg = arg;
        w.running.store(threads_ - 1, std::memory_order_relaxed);
        w.generation.fetch_add(1, std::memory_order_release);
        w.generation.notify_all();
    }
    job(arg, 0);
    for (int left; threads_ > 1 && (left = w.running.load(std::memory_order_acquire)) != 0;) awaitChange(w.running, left);
}

ParallelRunner RenderPool::runner() {
    ParallelRunner r;
    r.context = this;
    r.threads = threads_;
    r.idle = idle;
    r.run = [](void* context, void (*job)(void*, int), void* arg) { static_cast<RenderPool*>(context)->run(job, arg); };
    return r;
}

int hardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace kel
