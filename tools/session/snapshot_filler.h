// Fills a snapshot cache ahead of the listener: a song cursor of its own
// renders silently from the last state saved to the next position without
// one, in steps, so that whoever runs it (a thread of zul's, a worker of
// the page's) decides when and how long.
#pragma once
#include <cstdint>
#include <memory>

#include "tools/session/song_cursor.h"

namespace zul {

class SnapshotFiller {
public:
    // The image must outlive the filler; `prepare` gives its renderer what
    // the listener's has (the same sounds).
    SnapshotFiller(const kel::SongImage& image, const SongCursor::Prepare& prepare, std::shared_ptr<SnapshotCache> cache);

    // Renders up to `frames` frames toward the next position after the last
    // one it reached without a state; false once it has passed them all.
    // A cache that must make room thins out behind it, so one walk through
    // the song leaves its states evenly spread.
    bool step(uint64_t frames);

private:
    std::shared_ptr<SnapshotCache> cache_;
    SongCursor cursor_;
    uint64_t reached_ = 0;  // the last point it has reached
};

}  // namespace zul
