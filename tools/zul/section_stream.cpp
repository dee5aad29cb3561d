#include "tools/zul/section_stream.h"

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
    if (next_.valid()) next_.wait();
}

std::unique_ptr<kel::OfflineRender> SectionStream::startPass() const {
    auto renderer = std::make_unique<kel::OfflineRender>(image_, kel::standardCatalog(), threads_);
    if (prepare_) prepare_(renderer->player());
    renderer->skip(section_.from);
    return renderer;
}

void SectionStream::prepareNextPass() {
    if (section_.to == kEndless || (!endless_ && passesLeft_ == 0)) return;
    next_ = std::async(std::launch::async, [this] { return startPass(); });
}

uint64_t SectionStream::render(int16_t* out, uint64_t frames) {
    uint64_t done = 0;
    while (done < frames) {
        if (section_.from + passFrame_ == section_.to) {
            if (!next_.valid()) break;
            current_ = next_.get();
            passFrame_ = 0;
            if (!endless_) passesLeft_ -= 1;
            prepareNextPass();
        }
        const uint64_t left = section_.to - section_.from - passFrame_;
        const uint64_t count = frames - done < left ? frames - done : left;
        current_->render(out + 2 * done, count);
        done += count;
        passFrame_ += count;
    }
    return done;
}

}  // namespace zul
