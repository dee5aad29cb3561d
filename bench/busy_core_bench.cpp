// A render beside another program that keeps one core busy: the embedded
// song's loop on one and on two threads, with and without a child process
// spinning for the whole measured render (real time). Two threads must never
// take longer than one, busy core or not. Compare the medians of alternating
// runs, e.g.
//   for i in 1 2 3; do kelvatry_bench --benchmark_filter=BesideABusyCore; done
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/embedded_song.h"
#include "engine/offline_render.h"

namespace {

// A child process that spins until killed, or -1.
pid_t startBusyCore() {
    const pid_t child = fork();
    if (child == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
    }
    return child;
}

void stopBusyCore(pid_t child) {
    if (child <= 0) return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

void BM_EmbeddedSongBesideABusyCore(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const bool busy = state.range(1) != 0;
    std::vector<int16_t> out(2 * 16384);
    double frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const pid_t hog = busy ? startBusyCore() : 0;
        if (hog < 0) state.SkipWithError("cannot start the busy process");
        kel::OfflineRender renderer(kel::embeddedSong(), kel::standardCatalog(), threads);
        const uint64_t loop = renderer.loopFrames();
        state.ResumeTiming();
        for (uint64_t done = 0; done < loop; done += 16384) renderer.render(out.data(), std::min<uint64_t>(16384, loop - done));
        state.PauseTiming();
        stopBusyCore(hog);
        state.ResumeTiming();
        frames += static_cast<double>(loop);
    }
    state.counters["ns_per_frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// threads 1 and 2, each without (busy 0) and with (busy 1) the busy core.
BENCHMARK(BM_EmbeddedSongBesideABusyCore)
    ->ArgNames({"threads", "busy"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
