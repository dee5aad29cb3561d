#include "engine/render_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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

// Sleeping until an atomic value changes, on a mutex and a condition
// variable. std::atomic::wait would do, but where the C++ library has no
// futex to build it on (MinGW's, for zul.exe) it can miss a notification
// and leave a thread asleep for good. A sleeper also looks again every
// kLongestSleep, so that a notification missed all the same, by any
// library's condition variable, costs that long and not the rest of the run.
constexpr auto kLongestSleep = std::chrono::milliseconds(2);

class Sleepers {
public:
    template <typename T>
    void sleepWhile(const std::atomic<T>& value, T old) {
        count_.fetch_add(1);
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (value.load() == old) wake_.wait_for(lock, kLongestSleep);
        }
        count_.fetch_sub(1);
    }

    // After a change to a value that a thread may sleep on. A sleeper counts
    // itself before it looks at the value, so when none is counted here, any
    // that comes later sees the change and does not sleep.
    void wakeAll() {
        if (count_.load() == 0) return;
        // Taken and let go, so that a sleeper between its look at the value
        // and its wait is waiting before the notification.
        { std::lock_guard<std::mutex> lock(mutex_); }
        wake_.notify_all();
    }

private:
    std::atomic<int> count_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
};

// Waits until value differs from old: polls for kSpinTime, then sleeps.
template <typename T>
T awaitChange(const std::atomic<T>& value, T old, Sleepers& sleepers) {
    T now;
    const auto start = std::chrono::steady_clock::now();
    for (int polls = 0; (now = value.load(std::memory_order_acquire)) == old; ++polls) {
        if (polls < kPausedPolls || std::chrono::steady_clock::now() - start < kSpinTime) {
            idle(polls);
        } else {
            sleepers.sleepWhile(value, old);
        }
    }
    return now;
}

}  // namespace

// A job is open from its start until the caller's own call returns. A
// worker joins it only if it wakes while the job is open, so a worker that
// the machine's other work keeps waiting costs the job nothing: the caller
// waits only for workers inside the job. A worker that finds nothing to do
// leaves the job and waits outside it, joining again while it is open: the
// caller never waits for a thread that was only waiting, however long the
// machine leaves it aside.
struct RenderPool::Workers {
    std::atomic<uint32_t> generation{0};  // one step per job (and one to stop)
    std::atomic<bool> open{false};
    std::atomic<int> inside{0};  // workers inside the current job
    Sleepers sleepers;           // on either value
    std::atomic<bool> stopping{false};
    void (*job)(void*, int) = nullptr;
    void* arg = nullptr;
    std::vector<std::thread> threads;

    void loop(int index) {
        uint32_t seen = 0;
        for (;;) {
            seen = awaitChange(generation, seen, sleepers);
            if (stopping) return;
            for (int polls = 0;; ++polls) {
                inside.fetch_add(1);
                const bool current = open.load() && generation.load() == seen;
                if (current) job(arg, index);
                if (inside.fetch_sub(1) == 1) sleepers.wakeAll();
                if (!current) break;
                idle(polls);
            }
        }
    }
};

RenderPool::RenderPool(int threads) : threads_(threads < 1 ? 1 : threads), workers_(std::make_unique<Workers>()) {
    for (int t = 1; t < threads_; ++t) workers_->threads.emplace_back([this, t] { workers_->loop(t); });
}

RenderPool::~RenderPool() {
    workers_->stopping = true;
    workers_->generation.fetch_add(1);
    workers_->sleepers.wakeAll();
    for (std::thread& thread : workers_->threads) thread.join();
}

void RenderPool::run(void (*job)(void* arg, int thread), void* arg) {
    Workers& w = *workers_;
    if (threads_ > 1) {
        w.job = job;
        w.arg = arg;
        w.open.store(true);
        w.generation.fetch_add(1);
        w.sleepers.wakeAll();
    }
    job(arg, 0);
    if (threads_ > 1) {
        w.open.store(false);
        for (int in; (in = w.inside.load()) != 0;) awaitChange(w.inside, in, w.sleepers);
    }
}

ParallelRunner RenderPool::runner() {
    ParallelRunner r;
    r.context = this;
    r.threads = threads_;
    r.idle = idle;
    r.nanoseconds = [] {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    r.run = [](void* context, void (*job)(void*, int), void* arg) { static_cast<RenderPool*>(context)->run(job, arg); };
    return r;
}

int hardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

}  // namespace kel
