#include "engine/graph_tasks.h"

#include <algorithm>
#include <cstring>

#include "engine/graph.h"


namespace kel {

namespace {

// The tasks of this chunk, with none of them claimed or done yet.
void planTasks(PlayerState& player, GraphTasks& t) {
    planTaskList(player, player.moduleFlags, t.nanosecondsPerFrame, t.list);
    for (int i = 0; i < t.list.count; ++i) {
        t.claimed[i].store(0, std::memory_order_relaxed);
        t.done[i].store(0, std::memory_order_relaxed);
    }
    t.finished.store(0, std::memory_order_relaxed);
    t.mixPieces = player.parallel.threads;
    t.nextMixPiece.store(0, std::memory_order_relaxed);
    t.mixedPieces.store(0, std::memory_order_relaxed);
}

void runTask(GraphTasks& t, int i) {
    const int k = t.list.module[i];
    double (*const nanoseconds)() = t.player->parallel.nanoseconds;
    const double start = nanoseconds();
    renderModule(*t.player, k, t.frames);
    t.nanosecondsPerFrame[k] = static_cast<float>((nanoseconds() - start) / t.frames);
}

bool inputsDone(const GraphTasks& t, int i) {
    for (int e = t.list.firstInput[i]; e < t.list.firstInput[i + 1]; ++e)
        if (!t.done[t.list.input[e]].load(std::memory_order_acquire)) return false;
    return true;
}

// Each thread takes the first task that nobody has taken and whose inputs
// are done, until every task is done; then the pieces of the master mix. The
// calling thread (0) stays until every piece is mixed; the others leave when
// they find nothing ready (the pool lets them in again).
void work(void* arg, int thread) {
    GraphTasks& t = *static_cast<GraphTasks*>(arg);
    int idlePolls = 0;
    while (t.finished.load(std::memory_order_acquire) < t.list.count) {
        bool ran = false;
        for (int i = 0; i < t.list.count && !ran; ++i) {
            if (t.claimed[i].load(std::memory_order_relaxed) || !inputsDone(t, i)) continue;
            if (t.claimed[i].exchange(1, std::memory_order_acq_rel)) continue;
            runTask(t, i);
            t.done[i].store(1, std::memory_order_release);
            t.finished.fetch_add(1, std::memory_order_acq_rel);
            ran = true;
        }
        if (!ran && thread != 0) return;
        idlePolls = ran ? 0 : idlePolls + 1;
        if (!ran) t.player->parallel.idle(idlePolls);
    }
    const int64_t pieces = t.mixPieces;
    // Looked at first: a thread that comes back for more takes no number.
    for (int64_t p; t.nextMixPiece.load(std::memory_order_relaxed) < pieces &&
                    (p = t.nextMixPiece.fetch_add(1, std::memory_order_acq_rel)) < pieces;) {
        const auto first = static_cast<int32_t>(t.frames * p / pieces);
        const auto end = static_cast<int32_t>(t.frames * (p + 1) / pieces);
        if (first < end) mixRoutes(*t.player, t.out, first, end);
        t.mixedPieces.fetch_add(1, std::memory_order_acq_rel);
    }
    for (int polls = 0; thread == 0 && t.mixedPieces.load(std::memory_order_acquire) < pieces; ++polls)
        t.player->parallel.idle(polls);
}

bool worthSharing(const GraphTasks& t, int threads) {
    double total = 0, largest = 0;
    for (int i = 0; i < t.list.count; ++i) {
        const double cost = t.nanosecondsPerFrame[t.list.module[i]] * static_cast<double>(t.frames);
        total += cost;
        largest = std::max(largest, cost);
    }
    return total - std::max(largest, total / threads) >= t.minimumSavingNanoseconds;
}

}  // namespace

void GraphTasksDeleter::operator()(GraphTasks* tasks) const { delete tasks; }

void useThreads(PlayerState& player, const ParallelRunner& runner) {
    player.parallel = runner;
    const bool shared = runner.threads > 1;
    player.graphTasks.reset(shared ? new GraphTasks() : nullptr);
    player.mixThroughTasks = shared ? renderGraphTasks : nullptr;
}

void renderGraphTasks(PlayerState& player, float* out, int32_t frames) {
    GraphTasks& t = *player.graphTasks;
    t.player = &player;
    t.out = out;
    t.frames = frames;
    planTasks(player, t);
    if (worthSharing(t, player.parallel.threads)) {
        player.parallel.run(player.parallel.context, work, &t);
    } else {
        for (int i = 0; i < t.list.count; ++i) runTask(t, i);
        mixRoutes(player, out, 0, frames);
    }
}

}  // namespace kel
