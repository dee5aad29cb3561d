#include "engine/graph_tasks.h"

#include <algorithm>
#include <cstring>

#include "engine/graph.h"


namespace kel {

namespace {

bool isEffect(const PlayerState& player, int k) { return !(player.moduleFlags[k] & ModuleFlags::Source); }

// Depth first from module k along the routes into it, as pullModule goes;
// appends every module it would render, each after its inputs.
void visit(PlayerState& player, GraphTasks& t, int k) {
    if (player.renderedFlags[k]) return;
    player.renderedFlags[k] = 1;
    const uint8_t flags = player.moduleFlags[k];
    if (flags & ModuleFlags::Muted) return;  // dealt with by doing nothing
    if (!(flags & ModuleFlags::Source)) {
        for (int r = 0; r < player.header.routeCount; ++r) {
            const RouteRecord route = player.image.route(r);
            if (route.destination == k + 1) visit(player, t, route.source - 1);
        }
    }
    t.module[t.count++] = static_cast<int16_t>(k);
}

// The tasks of this chunk: sources first, the costliest first, then the
// effects in depth-first order; each effect's inputs are tasks before it.
void planTasks(PlayerState& player, GraphTasks& t) {
    t.count = 0;
    for (int r = 0; r < player.header.routeCount; ++r) {
        const RouteRecord route = player.image.route(r);
        if (route.destination == 0) visit(player, t, route.source - 1);
    }
    // Sources to the front, keeping their order, then each one moved up past
    // the cheaper ones before it (an insertion sort: nothing is allocated).
    int16_t effects[kMaxModules];
    int sources = 0, effectCount = 0;
    for (int i = 0; i < t.count; ++i) {
        const int16_t k = t.module[i];
        if (isEffect(player, k))
            effects[effectCount++] = k;
        else
            t.module[sources++] = k;
    }
    std::copy(effects, effects + effectCount, t.module + sources);
    for (int i = 1; i < sources; ++i) {
        const int16_t k = t.module[i];
        int j = i;
        for (; j > 0 && t.nanosecondsPerFrame[t.module[j - 1]] < t.nanosecondsPerFrame[k]; --j) t.module[j] = t.module[j - 1];
        t.module[j] = k;
    }

    std::fill(t.taskOf, t.taskOf + kMaxModules, int16_t{-1});
    int16_t edges = 0;
    for (int i = 0; i < t.count; ++i) {
        const int k = t.module[i];
        t.firstInput[i] = edges;
        if (isEffect(player, k)) {
            for (int r = 0; r < player.header.routeCount; ++r) {
                const RouteRecord route = player.image.route(r);
                // A module not yet listed could only be reached through a cycle of routes.
                if (route.destination == k + 1 && t.taskOf[route.source - 1] >= 0)
                    t.input[edges++] = t.taskOf[route.source - 1];
            }
        }
        t.taskOf[k] = static_cast<int16_t>(i);
        t.claimed[i].store(0, std::memory_order_relaxed);
        t.done[i].store(0, std::memory_order_relaxed);
    }
    t.firstInput[t.count] = edges;
    t.finished.store(0, std::memory_order_relaxed);
    t.mixPieces = player.parallel.threads;
    t.nextMixPiece.store(0, std::memory_order_relaxed);
    t.mixedPieces.store(0, std::memory_order_relaxed);
}

void runTask(GraphTasks& t, int i) {
    const int k = t.module[i];
    double (*const nanoseconds)() = t.player->parallel.nanoseconds;
    const double start = nanoseconds();
    renderModule(*t.player, k, t.frames);
    t.nanosecondsPerFrame[k] = static_cast<float>((nanoseconds() - start) / t.frames);
}

bool inputsDone(const GraphTasks& t, int i) {
    for (int e = t.firstInput[i]; e < t.firstInput[i + 1]; ++e)
        if (!t.done[t.input[e]].load(std::memory_order_acquire)) return false;
    return true;
}

// Each thread takes the first task that nobody has taken and whose inputs
// are done, until every task is done; then the pieces of the master mix. The
// calling thread (0) stays until every piece is mixed.
void work(void* arg, int thread) {
    GraphTasks& t = *static_cast<GraphTasks*>(arg);
    int idlePolls = 0;
    while (t.finished.load(std::memory_order_acquire) < t.count) {
        bool ran = false;
        for (int i = 0; i < t.count && !ran; ++i) {
            if (t.claimed[i].load(std::memory_order_relaxed) || !inputsDone(t, i)) continue;
            if (t.claimed[i].exchange(1, std::memory_order_acq_rel)) continue;
            runTask(t, i);
            t.done[i].store(1, std::memory_order_release);
            t.finished.fetch_add(1, std::memory_order_acq_rel);
            ran = true;
        }
        idlePolls = ran ? 0 : idlePolls + 1;
        if (!ran) t.player->parallel.idle(idlePolls);
    }
    const int64_t pieces = t.mixPieces;
    for (int64_t p; (p = t.nextMixPiece.fetch_add(1, std::memory_order_acq_rel)) < pieces;) {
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
    for (int i = 0; i < t.count; ++i) {
        const double cost = t.nanosecondsPerFrame[t.module[i]] * static_cast<double>(t.frames);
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
        for (int i = 0; i < t.count; ++i) runTask(t, i);
        mixRoutes(player, out, 0, frames);
    }
}

}  // namespace kel
