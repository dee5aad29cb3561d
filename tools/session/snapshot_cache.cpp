/*
 * Keeps saved engine states in a map ordered by song frame, shared between threads under one lock.
 * Points are computed from constants set at construction, so pointOf and pointAtOrAfter need no
 * lock and can be called while it is held. add() counts a state's bytes and then thins the map if
 * it is over the limit. States are shared pointers, so one handed out by atOrBefore outlives its
 * removal here.
 */
#include "tools/session/snapshot_cache.h"

#include <iterator>
#include <vector>

#include "engine/song_loader.h"

namespace zul {

namespace {

int32_t playerBlockFrames() {
    kel::PlayerState player;
    kel::deriveFrameCounts(player);
    return player.BlockFrames;
}

}  // namespace

SnapshotCache::SnapshotCache(const kel::SongHeader& header, size_t limitBytes)
    : positions_(header.orderLength),
      positionFrames_(uint64_t{kel::kPatternRows} * static_cast<uint64_t>(kel::rowFrames(kel::kSampleRate, header.tempo))),
      blockFrames_(static_cast<uint64_t>(playerBlockFrames())),
      limit_(limitBytes) {}

uint64_t SnapshotCache::pointOf(uint32_t position) const {
    // The division drops the part block: with 1000 frames a position and blocks of 256, position 3
    // starts at 3000 and its point is 11 * 256 = 2816.
    return position * positionFrames_ / blockFrames_ * blockFrames_;
}

uint64_t SnapshotCache::pointAtOrAfter(uint64_t frame) const {
    // A point lies less than a block before its position's start.
    uint64_t position = frame / positionFrames_;
    while (position < positions_ && pointOf(static_cast<uint32_t>(position)) < frame) ++position;
    return position < positions_ ? pointOf(static_cast<uint32_t>(position)) : UINT64_MAX;
}

std::shared_ptr<const kel::EngineSnapshot> SnapshotCache::atOrBefore(uint64_t frame) const {
    const std::lock_guard<std::mutex> hold(lock_);
    auto after = states_.upper_bound(frame);
    return after == states_.begin() ? nullptr : std::prev(after)->second;
}

bool SnapshotCache::has(uint64_t frame) const {
    const std::lock_guard<std::mutex> hold(lock_);
    return states_.count(frame) > 0;
}

uint64_t SnapshotCache::firstMissing(uint64_t frame) const {
    const std::lock_guard<std::mutex> hold(lock_);
    for (uint64_t point = pointAtOrAfter(frame); point != UINT64_MAX; point = pointAtOrAfter(point + 1))
        if (states_.count(point) == 0) return point;
    return UINT64_MAX;
}

void SnapshotCache::add(std::shared_ptr<const kel::EngineSnapshot> snapshot) {
    const std::lock_guard<std::mutex> hold(lock_);
    auto [at, added] = states_.emplace(snapshot->songFrame, snapshot);
    // The state already there stays, and its bytes are not counted twice.
    if (!added) return;
    bytes_ += snapshot->bytes();
    makeRoom();
}

void SnapshotCache::makeRoom() {
    // The last state stays even if it alone exceeds the limit.
    while (bytes_ > limit_ && states_.size() > 1) {
        // The state whose neighbours lie closest together; the first never goes.
        auto closest = states_.end();
        uint64_t closestGap = UINT64_MAX;
        for (auto it = std::next(states_.begin()); it != states_.end(); ++it) {
            const auto next = std::next(it);
            // The last state has no next one, so one is assumed as far after it as the previous
            // lies before. With states at 0, 100, 150 and 300 the gaps are 150, 200 and 300, so
            // 100 goes.
            const uint64_t end = next == states_.end() ? it->first + (it->first - std::prev(it)->first) : next->first;
            const uint64_t gap = end - std::prev(it)->first;
            if (gap < closestGap) {
                closestGap = gap;
                closest = it;
            }
        }
        bytes_ -= closest->second->bytes();
        states_.erase(closest);
    }
}

void SnapshotCache::dropAfter(uint64_t frame) {
    const std::lock_guard<std::mutex> hold(lock_);
    for (auto it = states_.upper_bound(frame); it != states_.end();) {
        bytes_ -= it->second->bytes();
        it = states_.erase(it);
    }
}

void SnapshotCache::adopt(const SnapshotCache& other, uint64_t frame) {
    std::vector<std::shared_ptr<const kel::EngineSnapshot>> kept;
    {
        // The other cache's lock is released before add() takes this one's, so the two are never
        // held together.
        const std::lock_guard<std::mutex> hold(other.lock_);
        for (auto it = other.states_.begin(); it != other.states_.end() && it->first <= frame; ++it) kept.push_back(it->second);
    }
    for (auto& snapshot : kept) add(std::move(snapshot));
}

size_t SnapshotCache::bytes() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return bytes_;
}

size_t SnapshotCache::count() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return states_.size();
}

}  // namespace zul
