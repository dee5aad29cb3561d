// Only a zul with the player links the sound output.
#ifdef ZUL_WITH_PLAYER
#include "tools/zul/stream_playback.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/song_loader.h"

namespace zul {

namespace {

// A song of no module and no track: one order position at tempo 580.
constexpr uint8_t kEmptySong[kel::kHeaderBytes] = {'Z', 'U', 'L', ' ', 0, 0, 0, 1, 0, 0x44, 0x02, 0, 0};

uint64_t soundingTracks(const kel::PlayerState& player) {
    uint64_t mask = 0;
    const int tracks = player.header.trackCount < 64 ? player.header.trackCount : 64;
    for (int t = 0; t < tracks; ++t) {
        const int k = player.image.trackModule(t) - 1;
        if ((player.moduleFlags[k] & (kel::ModuleFlags::Muted | kel::ModuleFlags::Silent)) == 0) mask |= uint64_t{1} << t;
    }
    return mask;
}

}  // namespace

StreamPlayback::StreamPlayback(std::unique_ptr<SectionStream> stream)
    : stream_(std::move(stream)), pacer_(std::make_unique<kel::PlayerState>()) {}

StreamPlayback::~StreamPlayback() {
    if (opened_) kel::closeAudio(*pacer_, output_);
    kel::unloadSong(*pacer_);
}

const char* StreamPlayback::start() {
    if (!kel::openAudio(*pacer_, output_)) return "no audio device could be opened";
    opened_ = true;
    frames_.assign(2 * static_cast<size_t>(pacer_->BlockFrames), 0);
    blocks_ = std::make_unique<StreamBlock[]>(static_cast<size_t>(pacer_->blockCount()));
    device_ = pacer_->ring;
    pacer_->ring = kel::RingAccess{this, fill, nullptr};
    kel::loadSong(*pacer_, kel::SongImage{kEmptySong, sizeof kEmptySong});
    return kel::startSong(*pacer_, output_) ? nullptr : "the audio device could not start playing";
}

// Called by the feeder for each block: the stream's frames go straight into
// the device's region, and the empty song gets none to write.
bool StreamPlayback::fill(void* context, uint32_t offset, uint32_t bytes, kel::RingRegion*) {
    auto* self = static_cast<StreamPlayback*>(context);
    kel::RingRegion region;
    if (!self->device_.lock(self->device_.context, offset, bytes, &region)) return false;
    if (region.firstBytes >= bytes) {
        const bool flush = self->takeChanges();
        SectionStream& stream = *self->stream_;
        StreamBlock& block = self->blocks_[offset / bytes];
        block.songFrame.store(stream.songFrame(), std::memory_order_relaxed);
        if (flush) self->refillFromCursor();
        // Paused, the stream waits and the device plays silence; so does a
        // block that the refill will write again.
        const uint64_t got = self->pausedNow_ || flush ? 0 : stream.render(self->frames_.data(), bytes / 4);
        std::memset(self->frames_.data() + 2 * got, 0, bytes - 4 * got);
        std::memcpy(region.first, self->frames_.data(), bytes);
        int32_t peak = 0;
        for (uint64_t i = 0; i < 2 * got; ++i) peak = std::max(peak, std::abs(static_cast<int32_t>(self->frames_[i])));
        block.peak.store(peak, std::memory_order_relaxed);
        block.frames.store(self->pausedNow_ || flush ? bytes / 4 : static_cast<uint32_t>(got), std::memory_order_relaxed);
        block.soundingTracks.store(got > 0 ? soundingTracks(stream.player()) : 0, std::memory_order_relaxed);
    }
    self->device_.unlock(self->device_.context, &region);
    return false;
}

// The blocks already written ahead of the cursor still hold the old stream:
// the feeder goes on two blocks after the cursor, so that it writes them all
// again (renderBlock steps past the block it is rendering now).
void StreamPlayback::refillFromCursor() {
    kel::PlayerState& pacer = *pacer_;
    const uint32_t cursorFrame = (output_.backend->playCursor(output_.device) / 4) % static_cast<uint32_t>(pacer.ringFrames);
    const int32_t blocks = pacer.blockCount();
    const int32_t cursorBlock = static_cast<int32_t>(cursorFrame / static_cast<uint32_t>(pacer.BlockFrames));
    pacer.nextBlock = (cursorBlock + 1) % blocks;
}

bool StreamPlayback::takeChanges() {
    const std::lock_guard<std::mutex> hold(changesLock_);
    const bool flush = flush_;
    flush_ = false;
    pausedNow_ = paused_;
    if (nextStream_) {
        oldStreams_.push_back(std::move(stream_));
        stream_ = std::move(nextStream_);
    }
    if (!nextImage_.empty()) {
        stream_->changeImage(nextImage_);
        nextImage_.clear();
    }
    return flush;
}

void StreamPlayback::replace(std::unique_ptr<SectionStream> stream) {
    const std::lock_guard<std::mutex> hold(changesLock_);
    if (nextStream_) oldStreams_.push_back(std::move(nextStream_));
    nextStream_ = std::move(stream);
    nextImage_.clear();  // made for the stream replaced
    flush_ = true;
}

void StreamPlayback::changeImage(const std::vector<uint8_t>& bytes) {
    const std::lock_guard<std::mutex> hold(changesLock_);
    if (nextStream_)
        nextStream_->changeImage(bytes);  // not yet rendering: safe from here
    else
        nextImage_ = bytes;
}

void StreamPlayback::setPaused(bool paused) {
    const std::lock_guard<std::mutex> hold(changesLock_);
    flush_ = flush_ || (paused && !paused_);
    paused_ = paused;
}

void StreamPlayback::releaseOldStreams() {
    std::vector<std::unique_ptr<SectionStream>> old;
    {
        const std::lock_guard<std::mutex> hold(changesLock_);
        old.swap(oldStreams_);
    }
}

StreamPosition StreamPlayback::position() const {
    if (!opened_) return {};
    const kel::PlayerState& pacer = *pacer_;
    const uint32_t cursorFrame = (output_.backend->playCursor(output_.device) / 4) % static_cast<uint32_t>(pacer.ringFrames);
    const uint32_t block = cursorFrame / static_cast<uint32_t>(pacer.BlockFrames);
    const uint32_t inBlock = cursorFrame - block * static_cast<uint32_t>(pacer.BlockFrames);
    const StreamBlock& status = blocks_[block];
    StreamPosition now;
    now.songFrame = status.songFrame.load(std::memory_order_relaxed) + inBlock;
    now.soundingTracks = status.soundingTracks.load(std::memory_order_relaxed);
    now.peak = status.peak.load(std::memory_order_relaxed);
    now.ended = inBlock >= status.frames.load(std::memory_order_relaxed);
    return now;
}

std::string StreamPlayback::stop() {
    kel::stopAudio(*pacer_, output_);
    return kel::lostBlocksText(output_);
}

}  // namespace zul

#endif
