/*
 * Plays a section through a chain of renderers, one for each pass. A new renderer is prepared,
 * skipped to the section's start and kept in next_ until render has used up the current pass and
 * swaps it in. That swap also starts work on the following pass, so at most one is made ahead.
 */
#include "tools/zul/section_stream.h"

#include <algorithm>

namespace zul {

SectionStream::SectionStream(const kel::SongImage& image, SongSection section, uint64_t passes, int threads,
                             Prepare prepare)
    : image_(image),
      section_(section),
      passesLeft_(passes == 0 ? 0 : passes - 1),
      endless_(passes == 0),
      threads_(threads),
      prepare_(std::move(prepare)) {
    current_ = startPass();
    prepareNextPass();
}

SectionStream::~SectionStream() {
    // The task reads image_, section_ and prepare_ through `this`, so it must end before they are
    // destroyed.
    if (next_.valid()) next_.wait();
}

SectionStream::Pass SectionStream::startPass() const {
    Pass pass;
    pass.renderer = std::make_unique<kel::OfflineRender>(image_, kel::standardCatalog(), threads_);
    // Comes before the skip, so that the attachment is in place for it. For later passes this runs
    // on another thread, possibly during a render call.
    if (prepare_) pass.attachment = prepare_(pass.renderer->player());
    pass.renderer->skip(section_.from);
    return pass;
}

void SectionStream::prepareNextPass() {
    if (section_.to == kEndless || (!endless_ && passesLeft_ == 0)) return;
    next_ = std::async(std::launch::async, [this] { return startPass(); });
}

uint64_t SectionStream::render(int16_t* out, uint64_t frames) {
    uint64_t done = 0;
    for (;;) {
        // The next pass starts when asked for frames, or for none; never
        // after the last frame asked for, so that attachment() stays the
        // one of the pass that gave it.
        if (framesLeftInPass() == 0 && (done < frames || frames == 0)) {
            if (!next_.valid()) break;
            // Waits if the pass is not ready yet, and rethrows what startPass threw.
            current_ = next_.get();
            passFrame_ = 0;
            // Lowered before prepareNextPass tests it: with `passes` 2 it drops from 1 to 0 here
            // and no third pass is made.
            if (!endless_) passesLeft_ -= 1;
            prepareNextPass();
        }
        if (done == frames) break;
        const uint64_t count = std::min(frames - done, framesLeftInPass());
        current_.renderer->render(out + 2 * done, count);
        done += count;
        passFrame_ += count;
    }
    return done;
}

}  // namespace zul
