// The frames of one section of a song, played once, a number of times or
// without end. Every pass starts from the state the whole song has reached
// at the section's start, so each sounds the same and equals that stretch of
// a render from the song's start, byte for byte.
#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include "engine/offline_render.h"
#include "tools/zul/song_section.h"

namespace zul {

// A section's `to` that is never reached: the song plays on through its loops.
constexpr uint64_t kEndless = UINT64_MAX;

class SectionStream {
public:
    // Run on every new renderer before it renders (attaches sample files, say).
    using Prepare = std::function<void(kel::PlayerState&)>;

    // `passes` 0 repeats the section without end. The image must outlive the
    // stream. Each pass after the first is made ready on another thread
    // while the one before plays.
    SectionStream(const kel::SongImage& image, SongSection section, uint64_t passes, int threads, Prepare prepare = {});
    ~SectionStream();

    // Writes up to `frames` frames; fewer only when the last pass has ended.
    uint64_t render(int16_t* out, uint64_t frames);

    // The song frame the next frame comes from.
    uint64_t songFrame() const { return section_.from + passFrame_; }
    const SongSection& section() const { return section_; }
    // The renderer of the pass under way, between render calls.
    kel::PlayerState& player() { return current_->player(); }

private:
    std::unique_ptr<kel::OfflineRender> startPass() const;
    void prepareNextPass();

    kel::SongImage image_;
    SongSection section_;
    uint64_t passesLeft_;  // after the current one; unused when endless
    bool endless_;
    int threads_;
    Prepare prepare_;
    std::unique_ptr<kel::OfflineRender> current_;
    std::future<std::unique_ptr<kel::OfflineRender>> next_;
    uint64_t passFrame_ = 0;
};

}  // namespace zul
