// Only a zul with the player links the sound output.
#ifdef ZUL_WITH_PLAYER
#include "tools/zul/stream_playback.h"

#include <cstring>

#include "engine/song_loader.h"

namespace zul {

namespace {

// A song of no module and no track: one order position at tempo 580.
constexpr uint8_t kEmptySong[kel::kHeaderBytes] = {'Z', 'U', 'L', ' ', 0, 0, 0, 1, 0, 0x44, 0x02, 0, 0};

// One bit per track, so tracks past the 64th are not reported. Tracks 0 and 2 sounding give 5.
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

StreamPlayback::StreamPlayback(SectionStream& stream) : stream_(stream), pacer_(std::make_unique<kel::PlayerState>()) {}

StreamPlayback::~StreamPlayback() {
    if (opened_) kel::closeAudio(*pacer_, output_);
    kel::unloadSong(*pacer_);
}

const char* StreamPlayback::start() {
    if (!kel::openAudio(*pacer_, output_)) return "no audio device could be opened";
    opened_ = true;
    frames_.assign(2 * static_cast<size_t>(pacer_->BlockFrames), 0);
    blocks_ = std::make_unique<StreamBlock[]>(static_cast<size_t>(pacer_->blockCount()));
    // The device's own ring access is saved before fill takes its place, as fill needs it to reach
    // the device. Buffers and access are all set before startSong. The new access has no unlock
    // function, since fill unlocks the region itself and returns false every time.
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
    // Only a region whose first part holds the whole block is filled. Otherwise the stream does
    // not advance and the block's published status stays as it was.
    if (region.firstBytes >= bytes) {
        StreamBlock& block = self->blocks_[offset / bytes];
        // Read before render moves the stream on, so that it is the position of the block's first
        // frame.
        block.songFrame.store(self->stream_.songFrame(), std::memory_order_relaxed);
        const uint64_t got = self->stream_.render(self->frames_.data(), bytes / 4);
        // A frame is 4 bytes. If 1000 of 1024 frames came, the last 96 bytes are cleared, so the
        // end of the stream is followed by silence and not by samples of an earlier block.
        std::memset(self->frames_.data() + 2 * got, 0, bytes - 4 * got);
        std::memcpy(region.first, self->frames_.data(), bytes);
        block.frames.store(static_cast<uint32_t>(got), std::memory_order_relaxed);
        block.soundingTracks.store(got > 0 ? soundingTracks(self->stream_.player()) : 0, std::memory_order_relaxed);
    }
    self->device_.unlock(self->device_.context, &region);
    return false;
}

StreamPosition StreamPlayback::position() const {
    if (!opened_) return {};
    const kel::PlayerState& pacer = *pacer_;
    // The cursor is in bytes; the remainder keeps the block index inside blocks_ even if the
    // cursor stands at the very end of the ring.
    const uint32_t cursorFrame = (output_.backend->playCursor(output_.device) / 4) % static_cast<uint32_t>(pacer.ringFrames);
    const uint32_t block = cursorFrame / static_cast<uint32_t>(pacer.BlockFrames);
    // With blocks of 1024 frames, cursor frame 2500 is frame 452 of block 2.
    const uint32_t inBlock = cursorFrame - block * static_cast<uint32_t>(pacer.BlockFrames);
    const StreamBlock& status = blocks_[block];
    StreamPosition now;
    now.songFrame = status.songFrame.load(std::memory_order_relaxed) + inBlock;
    now.soundingTracks = status.soundingTracks.load(std::memory_order_relaxed);
    // A full block never counts as ended, as inBlock stays below its frame count. One with 1000 of
    // 1024 frames does from frame 1000 on, and an empty one at once.
    now.ended = inBlock >= status.frames.load(std::memory_order_relaxed);
    return now;
}

std::string StreamPlayback::stop() {
    // Stopped before the text is made, so that it covers the playback up to the stop.
    kel::stopAudio(*pacer_, output_);
    return kel::lostBlocksText(output_);
}

}  // namespace zul

#endif
