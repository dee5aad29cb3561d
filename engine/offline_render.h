// Renders a song to PCM without a sound device: the same start state and the
// same renderBlock calls as the player, read back block by block from an
// in-memory ring.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/block_window.h"
#include "engine/engine_snapshot.h"
#include "engine/memory_ring.h"
#include "engine/player_state.h"
#include "engine/render_pool.h"

namespace kel {

class OfflineRender {
public:
    // The image must stay valid for the renderer's lifetime. With threads
    // above 1 the renderer keeps a pool of that many threads (the caller's
    // included) for its whole life and renders the blocks a call needs
    // several at a time on them (see block_window.h); the output is the same
    // whatever the count.
    explicit OfflineRender(const SongImage& image, const ModuleCatalog& catalog = standardCatalog(), int threads = 1);
    ~OfflineRender();

    PlayerState& player() { return *player_; }
    // The window that renders blocks on the threads; null on one thread.
    BlockWindow* window() { return window_.get(); }

    // Writes the next `frames` stereo frames (left, right int16 pairs).
    void render(int16_t* out, uint64_t frames);

    // Moves past the next `frames` frames as render would, with the same
    // blocks and so the same state afterwards, but without converting the
    // whole blocks it passes to PCM.
    void skip(uint64_t frames);

    // Frames in one loop of the song.
    uint64_t loopFrames() const;

    // The song frame of the next frame render or skip gives, counted from
    // the song's start (a restored snapshot carries its own).
    uint64_t songFrame() const { return songFrame_; }
    // True when every block rendered has been handed out, so that the next
    // frame starts a block: where the song's state can be saved.
    bool betweenBlocks() const;
    // The song's state between blocks (false elsewhere, or for a module
    // type that cannot save its state).
    bool saveState(EngineSnapshot& out) const;
    // Puts the song back where a snapshot of the same song was taken; false,
    // with nothing changed, when the snapshot does not fit.
    bool restoreState(const EngineSnapshot& snapshot);

private:
    // Makes the next block the pending one, rendering it (and, with threads,
    // up to `wanted` - 1 blocks after it, which the same call hands out).
    void nextBlock(bool converted, uint64_t wanted);

    std::unique_ptr<PlayerState> player_;
    std::unique_ptr<MemoryRing> ring_;
    std::unique_ptr<RenderPool> pool_;
    std::unique_ptr<BlockWindow> window_;
    int32_t pendingBlock_ = -1;   // block whose frames are being handed out
    int32_t pendingFrame_ = 0;    // next frame of that block
    int32_t blocksAhead_ = 0;     // rendered after the pending one, not yet handed out
    uint64_t songFrame_ = 0;
};

}  // namespace kel
