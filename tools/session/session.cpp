/*
 * Turns the song, its sounds and the chosen modules into what is heard, and hands that to streams
 * and to the background filler. Each change goes through hear(), which builds the new image, finds
 * the saved states that still hold for it, and replaces the filler. The previous song stays in
 * before_ so that its states can be found again. Only the filler and what it renders are guarded
 * by fillLock_.
 */
#include "tools/session/session.h"

#include <algorithm>

#include "tools/session/song_change.h"

namespace zul {

bool sameSounds(const SongSamples& a, const SongSamples& b) {
    if (a.modules.size() != b.modules.size()) return false;
    for (size_t k = 0; k < a.modules.size(); ++k) {
        const std::vector<SamplerSound>& x = a.modules[k];
        const std::vector<SamplerSound>& y = b.modules[k];
        if (x.size() != y.size()) return false;
        // Shared sample data is equal by its pointer; the contents are compared only when the
        // pointers differ.
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].key != y[i].key || (x[i].samples != y[i].samples && *x[i].samples != *y[i].samples)) return false;
    }
    return true;
}

namespace {

SongCursor::Prepare attaching(std::shared_ptr<const SongSamples> samples) {
    // The lambda's own shared pointer keeps the sounds alive for as long as the function is kept.
    return [samples](kel::OfflineRender& renderer) -> std::shared_ptr<void> {
        attachSongSamples(renderer.player(), *samples);
        return nullptr;
    };
}

}  // namespace

Session::Session(SongInput input, std::shared_ptr<const SongSamples> samples, ChosenModules chosen, int threads,
                 size_t snapshotBytes)
    : input_(std::move(input)),
      samples_(std::move(samples)),
      chosen_(std::move(chosen)),
      threads_(threads),
      snapshotBytes_(snapshotBytes) {
    hear();
}

Session::~Session() {
    // Waits for a fillStep under way on another thread.
    const std::lock_guard<std::mutex> hold(fillLock_);
    filler_.reset();
}

// With 40 positions, if now_ agrees up to 12 and before_ up to 30, the new cache adopts before_'s
// states up to the point of position 30. That one is included, as its state comes from the frames
// before it.
uint32_t Session::findStates(Heard& heard) const {
    const kel::SongImage image{heard.image->data(), heard.image->size()};
    const uint32_t positions = image.header().orderLength;
    const Heard* best = nullptr;
    uint32_t shared = 0;
    for (const Heard* earlier : {&now_, &before_}) {
        if (!earlier->cache) continue;
        const kel::SongImage earlierImage{earlier->image->data(), earlier->image->size()};
        const uint32_t kept = sameSounds(*earlier->samples, *heard.samples) ? firstChangedPosition(earlierImage, image) : 0;
        // A cache is laid out for its song's order length, so the lengths must agree too before it
        // is shared.
        if (kept == positions && earlierImage.header().orderLength == positions) {
            heard.cache = earlier->cache;  // the same states everywhere
            return kept;
        }
        if (!best || kept > shared) {
            best = earlier;
            shared = kept;
        }
    }
    heard.cache = std::make_shared<SnapshotCache>(image.header(), snapshotBytes_);
    if (best && shared > 0) heard.cache->adopt(*best->cache, heard.cache->pointOf(shared));
    return shared;
}

uint32_t Session::hear() {
    heard_ = heardSong(input_, chosen_);
    Heard next{std::make_shared<const std::vector<uint8_t>>(heard_.bytes), samples_, nullptr};
    const uint32_t kept = findStates(next);
    // A change that keeps the cache leaves before_ alone, so the older set of states can still be
    // found after it. On the first call now_ is empty, and findStates passes over an entry without
    // a cache.
    if (next.cache != now_.cache) before_ = now_;
    now_ = next;
    // The filler walks the new song, from its first position without a state.
    auto filler = std::make_unique<SnapshotFiller>(kel::SongImage{now_.image->data(), now_.image->size()},
                                                   attaching(now_.samples), now_.cache);
    const std::lock_guard<std::mutex> hold(fillLock_);
    // The old filler goes before filling_ is replaced, as filling_ may be the last owner of the
    // image it reads.
    filler_ = std::move(filler);
    filling_ = now_;
    return kept;
}

std::unique_ptr<SectionStream> Session::stream(SongSection section, uint64_t passes, uint64_t startAt) {
    // The stream gets its own copy of the image, so its changeImage does not touch the session's.
    return std::make_unique<SectionStream>(*now_.image, section, passes, threads_, attaching(now_.samples), startAt,
                                           now_.cache);
}

void Session::choose(ChosenModules chosen) {
    chosen_ = std::move(chosen);
    hear();
}

uint32_t Session::reload(SongInput input, std::shared_ptr<const SongSamples> samples, ChosenModules chosen) {
    input_ = std::move(input);
    samples_ = std::move(samples);
    chosen_ = std::move(chosen);
    return hear();
}

bool Session::fillStep(uint64_t frames) {
    const std::lock_guard<std::mutex> hold(fillLock_);
    // The lock is held for the whole step, so a large `frames` makes hear() wait longer.
    return filler_ && filler_->step(frames);
}

}  // namespace zul
