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
    // Run on every new renderer before it renders (attaches sample files,
    // say); what it returns lives as long as that renderer.
    using Prepare = std::function<std::shared_ptr<void>(kel::PlayerState&)>;

    // `passes` 0 repeats the section without end. The image must outlive the
    // stream. Each pass after the first is made ready on another thread
    // while the one before plays.
    SectionStream(const kel::SongImage& image, SongSection section, uint64_t passes, int threads, Prepare prepare = {});
    ~SectionStream();

    // Writes up to `frames` frames; fewer only when the last pass has ended.
    // A pass that has ended gives way to the next one here, so a call for 0
    // frames turns to it.
    uint64_t render(int16_t* out, uint64_t frames);

    // The song frame the next frame comes from.
    uint64_t songFrame() const { return section_.from + passFrame_; }
    const SongSection& section() const { return section_; }
    // The renderer of the pass under way, between render calls, and what
    // Prepare returned for it.
    kel::PlayerState& player() { return current_.renderer->player(); }
    void* attachment() const { return current_.attachment.get(); }
    // Frames until the pass under way ends (kEndless: never).
    uint64_t framesLeftInPass() const {
        return section_.to == kEndless ? kEndless : section_.to - section_.from - passFrame_;
    }

private:
    // The attachment may refer to the renderer's player: it goes first,
    // when a pass is replaced (members are assigned in order) and at its end.
    struct Pass {
        std::shared_ptr<void> attachment;
        std::unique_ptr<kel::OfflineRender> renderer;

        Pass() = default;
        Pass(Pass&&) = default;
        Pass& operator=(Pass&&) = default;
        ~Pass() { attachment.reset(); }
    };
    Pass startPass() const;
    void prepareNextPass();

    kel::SongImage image_;
    SongSection section_;
    uint64_t passesLeft_;  // after the current one; unused when endless
    bool endless_;
    int threads_;
    Prepare prepare_;
    Pass current_;
    std::future<Pass> next_;
    uint64_t passFrame_ = 0;
};

}  // namespace zul
