// Several blocks rendered at once on a pool's threads. Each block is cut at
// rows exactly as renderBlock cuts it, and every module gets the same set
// calls in the same order as on one thread, and the same render calls, or
// (a type that joins calls) fewer, longer ones over the same frames of a
// row, so the bytes are the same. But a module may run some chunks ahead of
// another, and each chunk's master mix and conversion run beside later
// chunks' modules, so the threads wait for each other far less than when
// they share one chunk at a time. Each module renders into a buffer that
// holds the window's frames.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/parallel_runner.h"
#include "engine/player_state.h"

namespace kel {

class BlockWindow {
public:
    // For the song loaded in `player` and rewound, for as long as it stays
    // loaded; the runner's threads share the work.
    BlockWindow(PlayerState& player, const ParallelRunner& runner);
    ~BlockWindow();
    BlockWindow(const BlockWindow&) = delete;
    BlockWindow& operator=(const BlockWindow&) = delete;

    // Renders up to `blocks` blocks (see below) from player.nextBlock on, as
    // that many renderBlock calls would, converted into the ring or, when
    // `convert` is false, not written at all. Returns how many it rendered:
    // 0 when even the first block has more chunks than a window holds (rows
    // far shorter than a block), which renderBlock must then render.
    // Converting, it may render more than `blocks` when `blocks` is above 1:
    // while a thread holds what the others wait for, they go on with the
    // next blocks.
    int renderBlocks(int blocks, bool convert);

    // A window is shared only when the threads would save this much of its
    // time, by the costs its modules had last: waking them and waiting for
    // the last task costs a few microseconds. Tests set 0 to share every one.
    double minimumSavingNanoseconds = 20000;

private:
    struct Work;
    PlayerState& player_;
    ParallelRunner runner_;
    std::unique_ptr<Work> work_;
};

}  // namespace kel
