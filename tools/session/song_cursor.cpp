/*
 * Moves a renderer through a song by restoring states and rendering on from them. Both render and
 * skip go through advance, which cuts the way into pieces at the cache's points and calls
 * saveAtPoint around each, so playing or skipping also fills the cache.
 */
#include "tools/session/song_cursor.h"

#include <algorithm>

namespace zul {

SongCursor::SongCursor(const kel::SongImage& image, int threads, const Prepare& prepare,
                       std::shared_ptr<SnapshotCache> cache)
    : renderer_(std::make_unique<kel::OfflineRender>(image, kel::standardCatalog(), threads)), cache_(std::move(cache)) {
    if (prepare) attachment_ = prepare(*renderer_);
    auto start = std::make_shared<kel::EngineSnapshot>();
    renderer_->saveState(*start);
    // Kept apart from the cache, so seek still has a state to go back to after leaveCache.
    start_ = std::move(start);
    if (cache_) cache_->add(start_);
}

// The attachment may refer to the renderer's player.
SongCursor::~SongCursor() { attachment_.reset(); }

void SongCursor::seek(uint64_t target) {
    std::shared_ptr<const kel::EngineSnapshot> nearest = cache_ ? cache_->atOrBefore(target) : nullptr;
    if (!nearest) nearest = start_;
    // At frame 500 with target 900, a state at 800 is restored and 100 frames skipped; with the
    // nearest at 400, the cursor just skips 400.
    const uint64_t here = frame();
    // Rendering on from here is no longer than from the nearest state.
    const bool onward = here <= target && nearest->songFrame <= here;
    if (!onward) restore(*nearest);
    skip(target - frame());
}

void SongCursor::saveAtPoint() {
    const uint64_t here = frame();
    if (!cache_ || cache_->pointAtOrAfter(here) != here || cache_->has(here) || !renderer_->betweenBlocks()) return;
    auto snapshot = std::make_shared<kel::EngineSnapshot>();
    if (renderer_->saveState(*snapshot)) cache_->add(std::move(snapshot));
}

void SongCursor::advance(int16_t* out, uint64_t frames) {
    while (frames > 0) {
        // Asking from frame() + 1 below keeps each piece from being empty at a point.
        saveAtPoint();
        // Each piece ends at the next point, where the state can be saved.
        const uint64_t point = cache_ ? cache_->pointAtOrAfter(frame() + 1) : UINT64_MAX;
        const uint64_t piece = std::min(frames, point - frame());
        if (out) {
            renderer_->render(out, piece);
            out += 2 * piece;
        } else {
            renderer_->skip(piece);
        }
        frames -= piece;
    }
    saveAtPoint();
}

void SongCursor::render(int16_t* out, uint64_t frames) { advance(out, frames); }

void SongCursor::skip(uint64_t frames) { advance(nullptr, frames); }

}  // namespace zul
