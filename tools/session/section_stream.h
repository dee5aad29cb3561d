// The frames of one section of a song, played once, a number of times or
// without end. Every pass starts from the state the whole song has reached
// at the section's start, so each sounds the same and equals that stretch of
// a render from the song's start, byte for byte: the state there is saved
// once and put back for every pass.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine_snapshot.h"
#include "tools/session/song_section.h"
#include "tools/session/song_cursor.h"

namespace zul {

class SectionStream {
public:
    // `passes` 0 repeats the section without end. The first pass may start
    // later than the section, at song frame `startAt`. With a cache the
    // stream reaches its start from the nearest state saved there, and saves
    // the states it passes into it.
    SectionStream(std::vector<uint8_t> image, SongSection section, uint64_t passes, int threads,
                  const SongCursor::Prepare& prepare = {}, uint64_t startAt = 0,
                  std::shared_ptr<SnapshotCache> cache = nullptr);

    // Writes up to `frames` frames; fewer only when the last pass has ended.
    // A pass that has ended gives way to the next one here, so a call for 0
    // frames turns to it.
    uint64_t render(int16_t* out, uint64_t frames);

    // The song frame the next frame comes from.
    uint64_t songFrame() const { return cursor_->frame(); }
    const SongSection& section() const { return section_; }
    kel::PlayerState& player() { return cursor_->player(); }
    void* attachment() const { return cursor_->attachment(); }
    // Frames until the pass under way ends (kEndless: never).
    uint64_t framesLeftInPass() const {
        return section_.to == kEndless ? kEndless : section_.to - cursor_->frame();
    }
    // Replaces the image's bytes, of the same size (route gains), between
    // renders: the song's state runs on. Where the change reaches the state
    // (any route but a master route), the stream stops saving states for
    // the song it was made for.
    void changeImage(const std::vector<uint8_t>& bytes);

private:
    void startPass();

    std::vector<uint8_t> image_;  // the cursor's renderer reads it in place
    SongSection section_;
    uint64_t passesLeft_;         // after the current one; unused when endless
    bool endless_;
    std::unique_ptr<SongCursor> cursor_;
    kel::EngineSnapshot start_;  // the state at the block where the section starts
};

}  // namespace zul
