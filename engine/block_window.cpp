#include "engine/block_window.h"

#include <algorithm>
#include <atomic>

#include "engine/block_renderer.h"
#include "engine/chunk_graph.h"
#include "engine/sequencer.h"
#include "engine/task_list.h"

namespace kel {

namespace {

// A piece is a chunk as renderBlock cuts it: a block's frames up to the next
// row. A window starts with the blocks whose pieces fit in kStartPieces:
// the more blocks, the longer the chunks that a row's pieces join into and
// the fewer tasks, but every module has a buffer for the window's frames,
// which costs cache. While the threads find no task ready (another thread
// holds what they wait for, perhaps one the machine is not running), the
// caller adds the next block, up to kPieces (even beyond the blocks asked
// for, see planNextBlock), and they go on with that.
constexpr int kStartPieces = 24;
constexpr int kPieces = 32;

// The window's unit of work: one piece or, planned before the threads
// start, the consecutive pieces of one row (its frames then span blocks).
// A module whose type joins calls renders it in one call, any other piece
// by piece, so each gets the calls it gets on one thread.
struct Chunk {
    int32_t frames = 0;
    int32_t first = 0;  // its first frame in the window's buffers
    int firstPiece = 0;
    int pieces = 0;
    // Its tasks: the modules it renders; then (task `tasks.count`) the
    // master mix and conversion.
    TaskList tasks;
    int16_t turn[kMaxModules] = {};  // renders of the module in earlier chunks of the window
    // Every module's flags as of the chunk: a muted one's by the planner, a
    // rendered one's by its task.
    uint8_t flags[kMaxModules] = {};
};

struct WindowState {
    PlayerState* player = nullptr;
    ParallelRunner runner;
    // Chunks planned; the threads see a chunk once it is counted here, and
    // the caller adds chunks while they work.
    std::atomic<int> chunkCount{0};
    Chunk chunk[kPieces];
    std::atomic<uint8_t> claimed[kPieces][kMaxModules + 1];
    std::atomic<uint8_t> done[kPieces][kMaxModules + 1];
    std::atomic<int> claimedInChunk[kPieces];
    std::atomic<int> doneInChunk[kPieces];
    // The pieces planned: their frames and where their PCM goes (or null).
    int pieceCount = 0;
    int32_t framesPlanned = 0;
    int32_t pieceFrames[kPieces] = {};
    uint8_t* pieceTarget[kPieces] = {};
    std::atomic<int> renders[kMaxModules];  // done in this window
    std::atomic<int> finished{0};
    std::atomic<int> total{0};  // tasks of the chunks planned

    // The caller's plan: blocks planned of those asked for, each module's
    // renders planned, and whether blocks are converted.
    int planned = 0;
    int wanted = 0;
    bool convert = false;
    int16_t rendersPlanned[kMaxModules] = {};

    // Rows that start in the window, in order; each module applies them
    // when it next renders, or when the window ends.
    std::atomic<int> rowCount{0};
    int32_t row[kPieces] = {};
    int rowChunk[kPieces] = {};
    int nextRow[kMaxModules] = {};
    // The tracks of each module, in track order: track[firstTrack[k] ..
    // firstTrack[k + 1]).
    int16_t firstTrack[kMaxModules + 1] = {};
    int16_t track[256] = {};

    uint8_t muted[kMaxModules] = {};  // the sequencer's mute states, as far as it has planned
    uint8_t own[kMaxModules] = {};    // each module's flags as of its last render
    std::atomic<float> nanosecondsPerFrame[kMaxModules] = {};  // by each render, for the plans
    std::atomic<int16_t> lastThread[kMaxModules] = {};  // the thread that rendered each last (a hint)

    std::unique_ptr<float[]> mono[kMaxModules];  // kPieces blocks' frames each
    std::unique_ptr<float[]> stereo[kMaxModules];
    std::unique_ptr<float[]> mix;
    RingRegion region[kPieces];
    bool locked[kPieces] = {};
};

// Module buffers and flags of chunk c of the window.
struct ChunkBuffers {
    const WindowState& w;
    int c;
    float* mono(int s) const { return w.mono[s].get() + w.chunk[c].first; }
    // Null for a module without stereo output, as the player's own.
    float* stereo(int s) const {
        float* buffers = w.stereo[s].get();
        return buffers ? buffers + 2 * static_cast<size_t>(w.chunk[c].first) : nullptr;
    }
    uint8_t flags(int s) const { return w.chunk[c].flags[s]; }
};

// How many pieces renderBlock would cut the next block into.
int piecesOfNextBlock(const PlayerState& player) {
    int32_t remaining = player.framesLeftInRow;
    int chunks = 0;
    for (int32_t done = 0; done < player.BlockFrames; ++chunks) {
        if (remaining == 0) remaining = player.RowFrames;
        const int32_t frames = std::min(remaining, player.BlockFrames - done);
        done += frames;
        remaining -= frames;
    }
    return chunks;
}

// The tasks of chunk c, as the sequencer's mute states have them, and each
// module's turn among the window's renders of it, none of them yet claimed.
void planChunk(WindowState& w, int c) {
    const PlayerState& player = *w.player;
    Chunk& chunk = w.chunk[c];
    float costs[kMaxModules];
    for (int k = 0; k < player.header.moduleCount; ++k) {
        chunk.flags[k] = w.muted[k] & ModuleFlags::Muted;
        costs[k] = w.nanosecondsPerFrame[k].load(std::memory_order_relaxed);
    }
    planTaskList(player, w.muted, costs, chunk.tasks);
    for (int i = 0; i < chunk.tasks.count; ++i) chunk.turn[i] = w.rendersPlanned[chunk.tasks.module[i]]++;
    for (int i = 0; i <= chunk.tasks.count; ++i) {
        w.claimed[c][i].store(0, std::memory_order_relaxed);
        w.done[c][i].store(0, std::memory_order_relaxed);
    }
    w.claimedInChunk[c].store(0, std::memory_order_relaxed);
    w.doneInChunk[c].store(0, std::memory_order_relaxed);
}

bool ready(const WindowState& w, int c, int i) {
    const Chunk& chunk = w.chunk[c];
    if (i == chunk.tasks.count) return w.doneInChunk[c].load(std::memory_order_acquire) == chunk.tasks.count;
    if (w.renders[chunk.tasks.module[i]].load(std::memory_order_acquire) != chunk.turn[i]) return false;
    for (int e = chunk.tasks.firstInput[i]; e < chunk.tasks.firstInput[i + 1]; ++e)
        if (!w.done[c][chunk.tasks.input[e]].load(std::memory_order_acquire)) return false;
    return true;
}

// The set calls for module k of the window's rows that start before chunk
// `end`, as far as the module has not had them yet.
void applyRows(WindowState& w, int k, int end) {
    uint8_t scratch[kRowScratchBytes];
    const int rows = w.rowCount.load(std::memory_order_acquire);
    for (; w.nextRow[k] < rows && w.rowChunk[w.nextRow[k]] < end; ++w.nextRow[k])
        for (int t = w.firstTrack[k]; t < w.firstTrack[k + 1]; ++t)
            setFromTrackRow(*w.player, w.track[t], w.row[w.nextRow[k]], scratch);
}

// Module task i of chunk c: the rows that started since the module's last
// render, then its render.
void renderTask(WindowState& w, int c, int i) {
    PlayerState& player = *w.player;
    Chunk& chunk = w.chunk[c];
    const int k = chunk.tasks.module[i];
    applyRows(w, k, c + 1);
    const double start = w.runner.nanoseconds ? w.runner.nanoseconds() : 0;
    uint8_t flags = w.own[k];
    chunk_graph::renderModule(player, ChunkBuffers{w, c}, k, chunk.frames, flags,
                              chunk_graph::Calls{&w.pieceFrames[chunk.firstPiece], chunk.pieces});
    chunk.flags[k] = flags;
    w.own[k] = flags;
    if (w.runner.nanoseconds)
        w.nanosecondsPerFrame[k].store(static_cast<float>((w.runner.nanoseconds() - start) / chunk.frames),
                                       std::memory_order_relaxed);
}

// The master mix of chunk c, converted to PCM piece by piece (each block
// has a region of its own).
void mixTask(WindowState& w, int c) {
    const Chunk& chunk = w.chunk[c];
    float* out = w.mix.get() + 2 * static_cast<size_t>(chunk.first);
    chunk_graph::mixRoutes(*w.player, ChunkBuffers{w, c}, out, 0, chunk.frames);
    for (int p = chunk.firstPiece; p < chunk.firstPiece + chunk.pieces; ++p) {
        if (w.pieceTarget[p]) convertFrames(out, w.player->masterGain, w.pieceTarget[p], w.pieceFrames[p]);
        out += 2 * static_cast<size_t>(w.pieceFrames[p]);
    }
}

void runTask(WindowState& w, int c, int i) {
    if (i == w.chunk[c].tasks.count) {
        mixTask(w, c);
    } else {
        renderTask(w, c, i);
        w.doneInChunk[c].fetch_add(1, std::memory_order_acq_rel);
        w.renders[w.chunk[c].tasks.module[i]].fetch_add(1, std::memory_order_release);
    }
    w.done[c][i].store(1, std::memory_order_release);
    w.finished.fetch_add(1, std::memory_order_acq_rel);
}

bool planNextBlock(WindowState& w, int pieceLimit, bool ahead);

// Each thread takes the earliest task that nobody has taken and that is
// ready, until every task is done: first among the modules it rendered
// last, whose state is in its cache, then among all. The others leave when
// they find none ready (the pool lets them in again), so the caller waits
// only for tasks under way, never for a thread that was waiting. When the
// caller finds none ready, it plans the next block into the window and
// takes its tasks, rather than wait for a task that another thread holds,
// perhaps one the machine is not running.
void work(void* arg, int thread) {
    WindowState& w = *static_cast<WindowState*>(arg);
    int from = 0;  // chunks before it have every task taken
    int idlePolls = 0;
    for (;;) {
        const int chunks = w.chunkCount.load(std::memory_order_acquire);
        if (w.finished.load(std::memory_order_acquire) == w.total.load(std::memory_order_acquire)) break;
        bool ran = false;
        for (int pass = 0; pass < 2 && !ran; ++pass) {
            for (int c = from; c < chunks && !ran; ++c) {
                const int tasks = w.chunk[c].tasks.count + 1;
                if (w.claimedInChunk[c].load(std::memory_order_relaxed) == tasks) {
                    if (c == from) ++from;
                    continue;
                }
                for (int i = 0; i < tasks && !ran; ++i) {
                    if (pass == 0 && i < tasks - 1 &&
                        w.lastThread[w.chunk[c].tasks.module[i]].load(std::memory_order_relaxed) != thread)
                        continue;
                    if (w.claimed[c][i].load(std::memory_order_relaxed) || !ready(w, c, i)) continue;
                    if (w.claimed[c][i].exchange(1, std::memory_order_acq_rel)) continue;
                    w.claimedInChunk[c].fetch_add(1, std::memory_order_relaxed);
                    if (i < tasks - 1)
                        w.lastThread[w.chunk[c].tasks.module[i]].store(static_cast<int16_t>(thread),
                                                                      std::memory_order_relaxed);
                    runTask(w, c, i);
                    ran = true;
                }
            }
        }
        if (!ran && thread != 0) return;
        if (!ran && planNextBlock(w, kPieces, true)) ran = true;
        idlePolls = ran ? 0 : idlePolls + 1;
        if (!ran) w.runner.idle(idlePolls);
    }
}

bool worthSharing(const WindowState& w, double minimumSaving) {
    double total = 0;
    for (int c = 0; c < w.chunkCount.load(std::memory_order_relaxed); ++c)
        for (int i = 0; i < w.chunk[c].tasks.count; ++i)
            total += w.nanosecondsPerFrame[w.chunk[c].tasks.module[i]].load(std::memory_order_relaxed) *
                     static_cast<double>(w.chunk[c].frames);
    return total * (1.0 - 1.0 / w.runner.threads) >= minimumSaving;
}

// Plans the window's next block when one more is wanted (or, `ahead`, when
// the blocks are converted) and its pieces fit in pieceLimit: the pieces of
// the next block as renderBlock cuts them, the rows that start in them and,
// from the rows' mute states, what each chunk renders; advances the
// player's sequencer and block counters past it. Each chunk goes to the
// threads once it is planned. Only the caller plans. Before the threads
// start (not `ahead`), no task is taken yet, so a block's first piece joins
// the chunk before it when no row starts between them.
bool planNextBlock(WindowState& w, int pieceLimit, bool ahead) {
    PlayerState& player = *w.player;
    int chunks = w.chunkCount.load(std::memory_order_relaxed);
    // Blocks beyond those asked for are handed out by the calls that follow:
    // only converted ones, and only to a caller that asks for several at a
    // time (one that asks for one block at a time keeps the device's pace).
    const bool more = w.planned < w.wanted || (ahead && w.convert && w.wanted > 1);
    if (!more || w.pieceCount + piecesOfNextBlock(player) > pieceLimit) return false;
    const int b = w.planned++;
    const uint32_t blockBytes = static_cast<uint32_t>(player.BlockFrames) * 4;
    uint8_t* target = nullptr;
    w.locked[b] = false;
    if (w.convert) {
        w.locked[b] = player.ring.lock(player.ring.context, static_cast<uint32_t>(player.nextBlock) * blockBytes,
                                       blockBytes, &w.region[b]);
        // Without a full writable region the block is still rendered, so
        // the song keeps its timing, but nothing is written.
        if (w.locked[b] && w.region[b].firstBytes >= blockBytes) target = w.region[b].first;
    }
    int32_t done = 0;
    int32_t remaining = player.framesLeftInRow;
    while (done < player.BlockFrames) {
        bool rowStarts = false;
        if (remaining == 0) {
            rowStarts = true;
            const int rows = w.rowCount.load(std::memory_order_relaxed);
            w.row[rows] = player.rowIndex;
            w.rowChunk[rows] = chunks;
            w.rowCount.store(rows + 1, std::memory_order_release);
            rowMutes(player, player.rowIndex, w.muted);
            advanceRow(player);
            remaining = player.RowFrames;
        }
        const int p = w.pieceCount++;
        const int32_t frames = std::min(remaining, player.BlockFrames - done);
        w.pieceFrames[p] = frames;
        w.pieceTarget[p] = target ? target + 4 * static_cast<size_t>(done) : nullptr;
        if (!ahead && !rowStarts && chunks > 0) {
            Chunk& last = w.chunk[chunks - 1];
            last.frames += frames;
            last.pieces += 1;
        } else {
            Chunk& chunk = w.chunk[chunks];
            chunk.frames = frames;
            chunk.first = w.framesPlanned;
            chunk.firstPiece = p;
            chunk.pieces = 1;
            planChunk(w, chunks);
            // Counted before it is seen, so that no thread takes the window for done.
            w.total.fetch_add(chunk.tasks.count + 1, std::memory_order_acq_rel);
            w.chunkCount.store(++chunks, std::memory_order_release);
        }
        w.framesPlanned += frames;
        done += frames;
        remaining -= frames;
    }
    player.framesLeftInRow = remaining;
    player.nextBlock += 1;
    if (player.nextBlock >= player.blockCount()) player.nextBlock = 0;
    return true;
}

}  // namespace

struct BlockWindow::Work : WindowState {};

BlockWindow::BlockWindow(PlayerState& player, const ParallelRunner& runner)
    : player_(player), runner_(runner), work_(std::make_unique<Work>()) {
    WindowState& w = *work_;
    w.player = &player;
    w.runner = runner;
    const int modules = player.header.moduleCount;
    const size_t frames = static_cast<size_t>(kPieces) * static_cast<size_t>(player.BlockFrames);
    for (int k = 0; k < modules; ++k) {
        if (!player.modules[k]) continue;
        w.mono[k] = std::make_unique<float[]>(frames);
        if (player.moduleFlags[k] & ModuleFlags::Stereo) w.stereo[k] = std::make_unique<float[]>(2 * frames);
    }
    w.mix = std::make_unique<float[]>(2 * frames);
    int16_t tracks = 0;
    for (int k = 0; k < modules; ++k) {
        w.firstTrack[k] = tracks;
        for (int t = 0; t < player.header.trackCount; ++t)
            if (player.image.trackModule(t) - 1 == k) w.track[tracks++] = static_cast<int16_t>(t);
    }
    w.firstTrack[modules] = tracks;
}

BlockWindow::~BlockWindow() = default;

int BlockWindow::renderBlocks(int blocks, bool convert) {
    WindowState& w = *work_;
    PlayerState& player = player_;
    for (int k = 0; k < player.header.moduleCount; ++k) {
        w.muted[k] = player.moduleFlags[k] & ModuleFlags::Muted;
        w.own[k] = player.moduleFlags[k] & static_cast<uint8_t>(~ModuleFlags::Muted);
        w.nextRow[k] = 0;
        w.renders[k].store(0, std::memory_order_relaxed);
    }
    std::fill(w.rendersPlanned, w.rendersPlanned + kMaxModules, int16_t{0});
    w.planned = 0;
    w.wanted = blocks;
    w.convert = convert;
    w.chunkCount.store(0, std::memory_order_relaxed);
    w.pieceCount = 0;
    w.framesPlanned = 0;
    w.rowCount.store(0, std::memory_order_relaxed);
    w.total.store(0, std::memory_order_relaxed);
    w.finished.store(0, std::memory_order_relaxed);
    while (planNextBlock(w, kStartPieces, false)) {
    }
    if (w.planned == 0) return 0;

    if (worthSharing(w, minimumSavingNanoseconds)) {
        w.runner.run(w.runner.context, work, &w);
    } else {
        for (int c = 0; c < w.chunkCount.load(std::memory_order_relaxed); ++c)
            for (int i = 0; i <= w.chunk[c].tasks.count; ++i) runTask(w, c, i);
    }

    for (int b = 0; b < w.planned; ++b)
        if (w.locked[b]) player.ring.unlock(player.ring.context, &w.region[b]);
    // The rows of the modules that rendered no more, and every module's
    // flags, as one thread would have left them.
    const int chunks = w.chunkCount.load(std::memory_order_relaxed);
    for (int k = 0; k < player.header.moduleCount; ++k) {
        applyRows(w, k, chunks);
        player.moduleFlags[k] = static_cast<uint8_t>((w.own[k] & ~ModuleFlags::Muted) | w.muted[k]);
    }
    return w.planned;
}

}  // namespace kel
