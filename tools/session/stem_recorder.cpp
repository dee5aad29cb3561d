/*
 * Records each master route of a playing song as a track of its own. The recorder hooks into the
 * player, and after each mixed chunk record mixes the chosen routes again, one by one, from a
 * private copy of the song's tables. The converted samples wait in one queue per stem until take
 * hands them out. All queues cover the same frames, from keptFrom_ to keptEnd_.
 */
#include "tools/session/stem_recorder.h"

#include <algorithm>
#include <cstdio>

#include "engine/block_renderer.h"
#include "engine/graph.h"

namespace zul {

namespace {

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
        // Numbers count master routes only, so the first stem is "01-" and its module's name,
        // whatever its route index.
        std::snprintf(number, sizeof number, "%02zu-", stems.size() + 1);
        stems.push_back({r, number + moduleNames[route.source - 1u]});
    }
    return stems;
}

StemRecorder::StemRecorder(kel::OfflineRender& renderer, const std::vector<Stem>& stems, uint64_t keepFrom)
    : renderer_(renderer), player_(renderer.player()), kept_(stems.size()), keepFrom_(keepFrom) {
    const kel::SongImage image = player_.image;
    // The copy ends where the order table begins, so it serves for mixing routes but not for
    // playing.
    tables_.assign(image.bytes, image.bytes + image.orderTableOffset());
    for (const Stem& stem : stems) {
        routes_.push_back(stem.route);
        uint8_t* gain = tables_.data() + gainOffset(image, stem.route);
        // Each route may be listed only once: its two bytes are saved here and then zeroed, so a
        // second visit would save zeros.
        gains_.insert(gains_.end(), gain, gain + 2);
        gain[0] = gain[1] = 0;
    }
    share_.resize(2 * static_cast<size_t>(player_.BlockFrames));
    player_.chunkMixedContext = this;
    player_.chunkMixed = chunkMixed;
}

// The player must outlive the recorder, and must not call a recorder that is gone.
StemRecorder::~StemRecorder() {
    player_.chunkMixed = nullptr;
    player_.chunkMixedContext = nullptr;
}

void StemRecorder::chunkMixed(void* self, kel::PlayerState&, int32_t frames) { static_cast<StemRecorder*>(self)->record(frames); }

void StemRecorder::record(int32_t frames) {
    // Blocks render one at a time while a recorder looks on, each from where
    // the frames handed out end.
    const uint64_t blockStart = renderer_.songFrame();
    // A new block start, or a full block behind it, begins the count again; the second test
    // catches a block rendered twice from the same frame.
    if (blockStart != blockStart_ || inBlock_ >= player_.BlockFrames) {
        blockStart_ = blockStart;
        inBlock_ = 0;
    }
    const uint64_t start = blockStart + static_cast<uint64_t>(inBlock_);
    inBlock_ += frames;
    const uint64_t end = start + static_cast<uint64_t>(frames);
    if (end <= keepFrom_) return;
    // After the renderer went back, what was kept beyond is mixed again.
    const uint64_t from = std::max(start, keepFrom_);
    // A gap or a step back would break the run of frames, so the queues start afresh at `from`.
    if (from != keptEnd_) {
        for (std::deque<int16_t>& kept : kept_) kept.clear();
        keptFrom_ = from;
    }
    keptEnd_ = end;
    // With keepFrom_ at 1000, a chunk from 900 to 1100 is kept from its frame 100 on.
    const int32_t first = static_cast<int32_t>(from - start);
    const kel::SongImage song = player_.image;
    player_.image = kel::SongImage{tables_.data(), tables_.size()};
    for (size_t s = 0; s < routes_.size(); ++s) {
        uint8_t* gain = tables_.data() + gainOffset(player_.image, routes_[s]);
        // Only this route has its gain while it is mixed; the others listed stay at zero.
        gain[0] = gains_[2 * s];
        gain[1] = gains_[2 * s + 1];
        kel::mixRoutes(player_, share_.data(), first, frames);
        gain[0] = gain[1] = 0;
        for (int32_t j = first; j < frames; ++j) {
            kept_[s].push_back(kel::convertSample(share_[2 * j + 1], player_.masterGain));
            kept_[s].push_back(kel::convertSample(share_[2 * j], player_.masterGain));
        }
    }
    // The engine needs its full image again before it renders on.
    player_.image = song;
}

// The frames asked for must still be kept. With keptFrom_ at 1000, taking 50 frames from 1100
// drops 200 values per stem, copies 100 and leaves keptFrom_ at 1150.
void StemRecorder::take(uint64_t first, uint64_t count, std::vector<std::vector<int16_t>>& out) {
    out.resize(kept_.size());
    for (size_t s = 0; s < kept_.size(); ++s) {
        std::deque<int16_t>& kept = kept_[s];
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(2 * (first - keptFrom_)));
        out[s].assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(2 * count));
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(2 * count));
    }
    keptFrom_ = first + count;
}

}  // namespace zul
