/*
 * Drives the block renderer without a sound device and hands out its output as a continuous run of
 * frames. The constructor sizes a memory ring, loads the song into the player state and, above one
 * thread, adds a pool and a window. render and skip share one cursor (pendingBlock_,
 * pendingFrame_, blocksAhead_) and call nextBlock when a block is used up, so calls of odd lengths
 * join without a gap. A snapshot can be taken only when that cursor rests on a block boundary.
 */
#include "engine/offline_render.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/block_renderer.h"
#include "engine/graph_tasks.h"
#include "engine/song_loader.h"

namespace kel {

OfflineRender::OfflineRender(const SongImage& image, const ModuleCatalog& catalog, int threads)
    : player_(std::make_unique<PlayerState>()) {
    player_->catalog = &catalog;
    deriveFrameCounts(*player_);
    // Four bytes per stereo int16 frame, so the frame counts must be derived first: 88400 frames
    // give 353600 bytes.
    ring_ = std::make_unique<MemoryRing>(static_cast<uint32_t>(player_->ringFrames) * 4);
    player_->ring = ring_->access();
    loadSong(*player_, image);
    rewindSong(*player_);
    if (threads > 1) {
        pool_ = std::make_unique<RenderPool>(threads);
        useThreads(*player_, pool_->runner());
        window_ = std::make_unique<BlockWindow>(*player_, pool_->runner());
    }
}

OfflineRender::~OfflineRender() { unloadSong(*player_); }

uint64_t OfflineRender::loopFrames() const {
    return static_cast<uint64_t>(player_->header.orderLength) * kPatternRows * static_cast<uint64_t>(player_->RowFrames);
}

void OfflineRender::nextBlock(bool converted, uint64_t wanted) {
    pendingFrame_ = 0;
    // Blocks from an earlier window call are used up first, wrapping at the ring's end: with 100
    // blocks, 99 is followed by 0.
    if (blocksAhead_ > 0) {
        pendingBlock_ = pendingBlock_ + 1 < player_->blockCount() ? pendingBlock_ + 1 : 0;
        blocksAhead_ -= 1;
        return;
    }
    pendingBlock_ = player_->nextBlock;
    // A caller that looks at every chunk (zul's stems) sees them through
    // mixMaster, one block at a time.
    if (window_ && !player_->chunkMixed) {
        const int blocks = static_cast<int>(std::min<uint64_t>(wanted, INT32_MAX));
        const int rendered = window_->renderBlocks(blocks, converted);
        // When the window renders nothing, the single-block path below takes over.
        if (rendered > 0) {
            blocksAhead_ = rendered - 1;
            return;
        }
    }
    if (converted) {
        renderBlock(*player_);
        return;
    }
    // A ring that grants no region: renderBlock renders the block, keeping
    // the song's timing and state, and writes nothing.
    const RingAccess ring = player_->ring;
    player_->ring.lock = [](void*, uint32_t, uint32_t, RingRegion*) { return false; };
    renderBlock(*player_);
    player_->ring = ring;
}

// Whole blocks are rendered unconverted; a final partial block is converted, because a later
// render may read its rest. With 884-frame blocks, skipping 2000 frames from the start passes two
// blocks and 232 frames of a third.
void OfflineRender::skip(uint64_t frames) {
    const int32_t blockFrames = player_->BlockFrames;
    while (frames > 0) {
        if (pendingBlock_ < 0 || pendingFrame_ == blockFrames) {
            const bool wholeBlock = frames >= static_cast<uint64_t>(blockFrames);
            nextBlock(!wholeBlock, wholeBlock ? frames / static_cast<uint64_t>(blockFrames) : 1);
            if (wholeBlock) {
                pendingFrame_ = blockFrames;
                frames -= static_cast<uint64_t>(blockFrames);
                songFrame_ += static_cast<uint64_t>(blockFrames);
                continue;
            }
        }
        uint64_t take = static_cast<uint64_t>(blockFrames - pendingFrame_);
        if (take > frames) take = frames;
        frames -= take;
        pendingFrame_ += static_cast<int32_t>(take);
        songFrame_ += take;
    }
}

void OfflineRender::render(int16_t* out, uint64_t frames) {
    const int32_t blockFrames = player_->BlockFrames;
    while (frames > 0) {
        // The block count is rounded up, since a partly used block must still be rendered whole:
        // 2000 frames ask for 3 blocks of 884.
        if (pendingBlock_ < 0 || pendingFrame_ == blockFrames)
            nextBlock(true, (frames + static_cast<uint64_t>(blockFrames) - 1) / static_cast<uint64_t>(blockFrames));
        uint64_t take = static_cast<uint64_t>(blockFrames - pendingFrame_);
        if (take > frames) take = frames;
        // Block 2, frame 232 starts at byte (2 * 884 + 232) * 4 = 8000.
        const uint8_t* from = ring_->data() + (static_cast<size_t>(pendingBlock_) * blockFrames + pendingFrame_) * 4;
        std::memcpy(out, from, take * 4);
        out += take * 2;
        frames -= take;
        pendingFrame_ += static_cast<int32_t>(take);
        songFrame_ += take;
    }
}

bool OfflineRender::betweenBlocks() const {
    return blocksAhead_ == 0 && (pendingBlock_ < 0 || pendingFrame_ == player_->BlockFrames);
}

bool OfflineRender::saveState(EngineSnapshot& out) const {
    if (!betweenBlocks() || !saveEngineState(*player_, out)) return false;
    out.songFrame = songFrame_;
    return true;
}

bool OfflineRender::restoreState(const EngineSnapshot& snapshot) {
    // The engine state goes first, so a refusal leaves the cursor untouched.
    if (!restoreEngineState(*player_, snapshot)) return false;
    // Blocks rendered ahead belong to the state left behind.
    pendingBlock_ = -1;
    pendingFrame_ = 0;
    blocksAhead_ = 0;
    songFrame_ = snapshot.songFrame;
    return true;
}

}  // namespace kel
