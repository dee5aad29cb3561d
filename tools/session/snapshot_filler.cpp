/*
 * Walks the song in slices of limited length, heading for the next point without a state.
 */
#include "tools/session/snapshot_filler.h"

#include <algorithm>

namespace zul {

SnapshotFiller::SnapshotFiller(const kel::SongImage& image, const SongCursor::Prepare& prepare,
                               std::shared_ptr<SnapshotCache> cache)
    : cache_(cache), cursor_(image, 1, prepare, std::move(cache)) {}

bool SnapshotFiller::step(uint64_t frames) {
    // Searching past the last point reached keeps the walk from going back to states that the
    // memory limit has dropped, which might never end.
    const uint64_t missing = cache_->firstMissing(reached_ + 1);
    if (missing == UINT64_MAX) return false;
    // From the latest state before the gap, unless already on the way there.
    const std::shared_ptr<const kel::EngineSnapshot> from = cache_->atOrBefore(missing);
    const uint64_t here = cursor_.frame();
    if (here > missing || (from && from->songFrame > here)) cursor_.restore(*from);
    // The frame is read again, since restore() may have moved the cursor.
    cursor_.skip(std::min(frames, missing - cursor_.frame()));
    if (cursor_.frame() == missing) reached_ = missing;
    return true;
}

}  // namespace zul
