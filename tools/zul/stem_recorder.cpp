/*
 * Takes over a player's mixing hook to record stems beside the normal mix. For each chunk, mix
 * finds the recorder of that player and lets the usual mix run; record then mixes each stem's
 * route again, using a private copy of the song's tables in which the other stems have gain 0. The
 * samples queue up per stem until take hands them out. The player must outlive its recorder, whose
 * destructor puts the earlier hook back.
 */
#include "tools/zul/stem_recorder.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "engine/block_renderer.h"
#include "engine/graph.h"

namespace zul {

namespace {

// The renderer calls its mixing hook with the player alone; the recorders
// find themselves here (passes may be prepared on other threads).
std::mutex registryLock;
std::vector<StemRecorder*> registry;

// Where a route's two gain bytes start: byte 2 of its record.
size_t gainOffset(const kel::SongImage& image, int route) {
    return image.routeTableOffset() + kel::kRouteRecordBytes * static_cast<size_t>(route) + 2;
}

}  // namespace

std::vector<Stem> masterStems(const kel::SongImage& image, const std::vector<std::string>& moduleNames) {
    std::vector<Stem> stems;
    const kel::SongHeader header = image.header();
    for (int r = 0; r < header.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        if (route.destination != 0) continue;
        char number[16];
        // The number counts stems, not routes: if only routes 1 and 4 lead to the master mix, they
        // become 01- and 02-.
        std::snprintf(number, sizeof number, "%02zu-", stems.size() + 1);
        stems.push_back({r, number + moduleNames[route.source - 1u]});
    }
    return stems;
}

StemRecorder::StemRecorder(kel::PlayerState& player, const std::vector<Stem>& stems, uint64_t keepFrom)
    : player_(player), mixBefore_(player.mixThroughTasks), kept_(stems.size()), keptFrom_(keepFrom) {
    const kel::SongImage image = player.image;
    tables_.assign(image.bytes, image.bytes + image.orderTableOffset());
    for (const Stem& stem : stems) {
        routes_.push_back(stem.route);
        // The gains are saved and then set to 0, so every stem starts out silent in the copy. A
        // route listed twice would have zeros saved the second time.
        uint8_t* gain = tables_.data() + gainOffset(image, stem.route);
        gains_.insert(gains_.end(), gain, gain + 2);
        gain[0] = gain[1] = 0;
    }
    share_.resize(2 * static_cast<size_t>(player.BlockFrames));
    const std::lock_guard<std::mutex> hold(registryLock);
    registry.push_back(this);
    // Set last, because mix uses the registry entry without checking that it found one. The
    // destructor undoes the two steps in reverse for the same reason.
    player.mixThroughTasks = mix;
}

StemRecorder::~StemRecorder() {
    player_.mixThroughTasks = mixBefore_;
    const std::lock_guard<std::mutex> hold(registryLock);
    registry.erase(std::find(registry.begin(), registry.end(), this));
}

void StemRecorder::mix(kel::PlayerState& player, float* out, int32_t frames) {
    StemRecorder* self = nullptr;
    {
        // The lock covers the search alone, so recorders of other players can mix at the same
        // time.
        const std::lock_guard<std::mutex> hold(registryLock);
        for (StemRecorder* each : registry)
            if (&each->player_ == &player) self = each;
    }
    // The chunk is mixed as it would be without stems, then each share.
    player.mixThroughTasks = self->mixBefore_;
    // With the earlier hook back for this call, a use of the hook inside mixMaster cannot lead
    // into mix again.
    kel::mixMaster(player, out, frames);
    player.mixThroughTasks = mix;
    self->record(frames);
}

void StemRecorder::record(int32_t frames) {
    const uint64_t end = mixed_ + static_cast<uint64_t>(frames);
    if (end > keptFrom_) {
        // The first frame of the chunk to keep. With mixed_ 1000, keptFrom_ 1100 and 256 frames,
        // it is 100, and frames 100 to 255 are kept.
        const int32_t first = mixed_ >= keptFrom_ ? 0 : static_cast<int32_t>(keptFrom_ - mixed_);
        const kel::SongImage song = player_.image;
        player_.image = kel::SongImage{tables_.data(), tables_.size()};
        for (size_t s = 0; s < routes_.size(); ++s) {
            uint8_t* gain = tables_.data() + gainOffset(player_.image, routes_[s]);
            gain[0] = gains_[2 * s];
            gain[1] = gains_[2 * s + 1];
            kel::mixRoutes(player_, share_.data(), first, frames);
            gain[0] = gain[1] = 0;
            for (int32_t j = first; j < frames; ++j) {
                kept_[s].push_back(kel::convertSample(share_[2 * j + 1], player_.masterGain));
                kept_[s].push_back(kel::convertSample(share_[2 * j], player_.masterGain));
            }
        }
        // The player must have its own image back before it renders on, or it would go on with the
        // stems' gains.
        player_.image = song;
    }
    mixed_ = end;
}

void StemRecorder::take(uint64_t first, uint64_t count, std::vector<std::vector<int16_t>>& out) {
    out.resize(kept_.size());
    for (size_t s = 0; s < kept_.size(); ++s) {
        std::deque<int16_t>& kept = kept_[s];
        // Each frame is two samples. With keptFrom_ 100, first 150 and count 50, 100 samples are
        // dropped, the next 100 are handed out, and keptFrom_ becomes 200. A first below keptFrom_
        // would wrap around in the unsigned subtraction.
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(2 * (first - keptFrom_)));
        out[s].assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(2 * count));
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(2 * count));
    }
    keptFrom_ = first + count;
}

}  // namespace zul
