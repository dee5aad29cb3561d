// Renders a song from any frame: the nearest state saved at or before it is
// put back and the song renders on from there, as the whole song renders it,
// byte for byte. On its way it saves the song's state at every order
// position it passes into the cache it shares with others (see
// snapshot_cache.h).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/offline_render.h"
#include "tools/session/snapshot_cache.h"

namespace zul {

class SongCursor {
public:
    // Run on the renderer before it renders (attaches sounds, a stem
    // recorder, say); what it returns lives as long as the renderer.
    using Prepare = std::function<std::shared_ptr<void>(kel::OfflineRender&)>;

    // The image must outlive the cursor. Without a cache the cursor keeps
    // only the song's start and reaches other frames by rendering from there.
    SongCursor(const kel::SongImage& image, int threads, const Prepare& prepare,
               std::shared_ptr<SnapshotCache> cache = nullptr);
    ~SongCursor();

    // The song frame of the next frame render gives.
    uint64_t frame() const { return renderer_->songFrame(); }
    // Moves to `frame`, the quickest way there.
    void seek(uint64_t frame);
    void render(int16_t* out, uint64_t frames);
    // As render, without converting the whole blocks it passes.
    void skip(uint64_t frames);

    // Puts back a state of this song (a section's start, say).
    bool restore(const kel::EngineSnapshot& snapshot) { return renderer_->restoreState(snapshot); }
    bool save(kel::EngineSnapshot& out) const { return renderer_->saveState(out); }

    // From now on the cursor neither saves states into its cache nor takes
    // them from it: its song has become another than the cache's.
    void leaveCache() { cache_.reset(); }

    kel::PlayerState& player() { return renderer_->player(); }
    kel::OfflineRender& renderer() { return *renderer_; }
    void* attachment() const { return attachment_.get(); }
    const std::shared_ptr<SnapshotCache>& cache() const { return cache_; }

private:
    void advance(int16_t* out, uint64_t frames);
    void saveAtPoint();

    std::unique_ptr<kel::OfflineRender> renderer_;
    std::shared_ptr<void> attachment_;
    std::shared_ptr<SnapshotCache> cache_;
    std::shared_ptr<const kel::EngineSnapshot> start_;
};

}  // namespace zul
