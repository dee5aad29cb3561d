/*
 * Plays a section by moving one cursor over the song's frames. The constructor saves the state
 * near the section's start if the section will repeat, then moves to where the first pass begins.
 * render() copies out what the pass has left and calls startPass() to put that state back when
 * another pass is due.
 */
#include "tools/session/section_stream.h"

#include <algorithm>

#include "tools/session/song_change.h"

namespace zul {

SectionStream::SectionStream(std::vector<uint8_t> image, SongSection section, uint64_t passes, int threads,
                             const SongCursor::Prepare& prepare, uint64_t startAt, std::shared_ptr<SnapshotCache> cache)
    : image_(std::move(image)),
      section_(section),
      passesLeft_(passes == 0 ? 0 : passes - 1),
      endless_(passes == 0) {
    // The cursor gets a pointer into image_, so that vector's storage must stay where it is.
    cursor_ = std::make_unique<SongCursor>(kel::SongImage{image_.data(), image_.size()}, threads, prepare, std::move(cache));
    if (section_.to != kEndless && (endless_ || passesLeft_ > 0)) {
        // The state is saved at a block's start, and startPass() skips the rest: with blocks of
        // 512 frames, a section from frame 1000 is saved at 512 and each later pass skips 488.
        const uint64_t blockFrames = static_cast<uint64_t>(cursor_->player().BlockFrames);
        cursor_->seek(section_.from / blockFrames * blockFrames);
        cursor_->save(start_);
    }
    cursor_->seek(std::max(startAt, section_.from));
}

void SectionStream::startPass() {
    cursor_->restore(start_);
    cursor_->skip(section_.from - cursor_->frame());
}

void SectionStream::changeImage(const std::vector<uint8_t>& bytes) {
    const kel::SongImage before{image_.data(), image_.size()};
    const kel::SongImage after{bytes.data(), bytes.size()};
    // Compared before the copy, because `before` views the bytes that the copy overwrites.
    if (firstChangedPosition(before, after) < before.header().orderLength) cursor_->leaveCache();
    std::copy(bytes.begin(), bytes.end(), image_.begin());
}

uint64_t SectionStream::render(int16_t* out, uint64_t frames) {
    uint64_t done = 0;
    for (;;) {
        // The next pass starts when asked for frames, or for none; never
        // after the last frame asked for, so that attachment() stays the
        // one of the pass that gave it.
        if (framesLeftInPass() == 0 && (done < frames || frames == 0)) {
            if (!endless_ && passesLeft_ == 0) break;
            if (!endless_) passesLeft_ -= 1;
            startPass();
        }
        if (done == frames) break;
        const uint64_t count = std::min(frames - done, framesLeftInPass());
        // Two samples a frame, hence the doubled offset.
        cursor_->render(out + 2 * done, count);
        done += count;
    }
    return done;
}

}  // namespace zul
