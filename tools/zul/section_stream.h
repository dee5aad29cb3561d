// The frames of one section of a song, played once, a number of times or
// without end. Every pass starts from the state the whole song has reached
// at the section's start, so each sounds the same and equals that stretch of
// a render from the song's start, byte for byte.
#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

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

    // `passes` 0 repeats the section without end. Each pass renders its own
    // copy of the image, made ready on another thread while the one before
    // plays.
    // The first pass may start later than the section, at song frame `startAt`.
    SectionStream(std::vector<uint8_t> image, SongSection section, uint64_t passes, int threads, Prepare prepare = {},
                  uint64_t startAt = 0);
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
    // Replaces the image's bytes, of the same size, for the pass under way
    // (by the thread that renders) and the passes to come; used to change
    // route gains while playing.
    void changeImage(const std::vector<uint8_t>& bytes);
    void* attachment() const { return current_.attachment.get(); }
    // Frames until the pass under way ends (kEndless: never).
    uint64_t framesLeftInPass() const {
        return section_.to == kEndless ? kEndless : section_.to - section_.from - passFrame_;
    }

private:
    // The attachment may refer to the renderer's player and the renderer to
    // the image: they go in that order when a pass is replaced (members are
    // assigned in order) and at its end. A moved image keeps its bytes in place.
    struct Pass {
        std::shared_ptr<void> attachment;
        std::unique_ptr<kel::OfflineRender> renderer;
        std::vector<uint8_t> image;

        Pass() = default;
        Pass(Pass&&) = default;
        Pass& operator=(Pass&&) = default;
        ~Pass() {
            attachment.reset();
            renderer.reset();
        }
    };
    Pass startPass(uint64_t at) const;
    void prepareNextPass();

    mutable std::mutex imageLock_;  // the image is read by the thread preparing a pass
    std::vector<uint8_t> image_;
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
