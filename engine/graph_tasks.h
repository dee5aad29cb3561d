// The graph of one chunk as a list of tasks that several threads can share:
// every module that pullModule would deal with, each once its inputs are done.
// The tasks do what pullModule does to each module, in an order that keeps
// every module after its inputs, so the bytes are those of one thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "engine/player_state.h"
#include "engine/task_list.h"

namespace kel {

struct GraphTasks {
    PlayerState* player = nullptr;
    float* out = nullptr;  // the chunk's mix
    int32_t frames = 0;
    TaskList list;                              // in the order threads take them
    std::atomic<uint8_t> claimed[kMaxModules];  // by the thread that runs it
    std::atomic<uint8_t> done[kMaxModules];
    std::atomic<int> finished{0};
    // The master mix in pieces of the chunk's frames, once every task is done.
    int mixPieces = 1;
    std::atomic<int> nextMixPiece{0};
    std::atomic<int> mixedPieces{0};
    // Each module's cost in its last render, for the order of the sources and
    // for deciding whether a chunk is worth sharing at all.
    float nanosecondsPerFrame[kMaxModules] = {};
    // A chunk is shared only when the threads would save this much of its
    // time: waking them and waiting for the last one costs a few microseconds.
    double minimumSavingNanoseconds = 20000;
};

// Lets the graph of `player` use the runner's threads (one thread: none).
void useThreads(PlayerState& player, const ParallelRunner& runner);

// mixMaster through the tasks: on the runner's threads when the chunk's work
// is large enough to gain from them, else on this thread. Shared, the threads
// then mix the master routes in pieces of the chunk's frames.
void renderGraphTasks(PlayerState& player, float* out, int32_t frames);

}  // namespace kel
