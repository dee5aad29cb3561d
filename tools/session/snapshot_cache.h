// The song's state at the start of every order position of its first loop,
// kept as renders reach them, within a memory limit, so that any position
// can be played at once. A state is saved between blocks: at the start of
// the block in which the position's first row starts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "engine/engine_snapshot.h"
#include "engine/song_image.h"

namespace zul {

// What a whole loop of the embedded song's states takes with room to spare
// (see the README); a composer's machine has it, and a longer song thins out.
constexpr size_t kDefaultSnapshotBytes = size_t{256} << 20;

class SnapshotCache {
public:
    // For a song of this header, rendered as the player renders it.
    explicit SnapshotCache(const kel::SongHeader& header, size_t limitBytes = kDefaultSnapshotBytes);

    // The song frame where the state for position p is saved.
    uint64_t pointOf(uint32_t position) const;
    // The first point at or after `frame` in the first loop, or UINT64_MAX.
    uint64_t pointAtOrAfter(uint64_t frame) const;

    // The saved state nearest at or before `frame`, or null.
    std::shared_ptr<const kel::EngineSnapshot> atOrBefore(uint64_t frame) const;
    bool has(uint64_t frame) const;
    // The first point at or after `frame` without a state, or UINT64_MAX.
    uint64_t firstMissing(uint64_t frame = 0) const;

    // Keeps a state saved at a point. Over the limit, states go where they
    // lie closest together (never the song's start), so that the rest stay
    // evenly spread.
    void add(std::shared_ptr<const kel::EngineSnapshot> snapshot);
    // Forgets the states saved after `frame`.
    void dropAfter(uint64_t frame);
    // Takes on the states of another cache saved up to `frame` (those an
    // edit of the song keeps).
    void adopt(const SnapshotCache& other, uint64_t frame);

    size_t bytes() const;
    size_t count() const;
    size_t limit() const { return limit_; }

private:
    void makeRoom();  // with lock_ held

    const uint32_t positions_;
    const uint64_t positionFrames_;
    const uint64_t blockFrames_;
    const size_t limit_;
    mutable std::mutex lock_;
    std::map<uint64_t, std::shared_ptr<const kel::EngineSnapshot>> states_;
    size_t bytes_ = 0;
};

}  // namespace zul
