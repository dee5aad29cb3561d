// The composer's session: one song with its sounds, heard as solo and mute
// choose, played as a section from any frame at once, and replaced by an
// edit of itself that keeps the song's states the edit did not touch.
//
// The states are kept per heard song (see snapshot_cache.h): a stream saves
// those it passes, and fillStep saves them ahead of the listener, on a
// thread of the caller's (zul) or in a worker's turns (the page). A change
// of solo or mute that reaches the song's state (routes into modules) starts
// a new set of states; one that only touches master routes keeps them.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/session/module_choice.h"
#include "tools/session/section_stream.h"
#include "tools/session/snapshot_cache.h"
#include "tools/session/snapshot_filler.h"
#include "tools/session/song_input.h"
#include "tools/session/song_samples.h"

namespace zul {

class Session {
public:
    Session(SongInput input, std::shared_ptr<const SongSamples> samples, ChosenModules chosen, int threads = 1,
            size_t snapshotBytes = kDefaultSnapshotBytes);
    ~Session();

    const SongInput& input() const { return input_; }
    const std::shared_ptr<const SongSamples>& samples() const { return samples_; }
    const ChosenModules& chosen() const { return chosen_; }
    const HeardSong& heard() const { return heard_; }

    // The heard song's section from song frame `startAt` (at or after its
    // start), `passes` times (0: without end), reached from the nearest state
    // saved at or before it.
    std::unique_ptr<SectionStream> stream(SongSection section, uint64_t passes, uint64_t startAt);

    // Hears the modules as `chosen` says from now on (for streams made after
    // it; a playing stream takes the heard image through changeImage).
    void choose(ChosenModules chosen);

    // Replaces the song with an edit of it, its modules chosen as `chosen`
    // says. Returns the first order position whose state the edit changes:
    // states saved before it carry over (0 when none do).
    uint32_t reload(SongInput input, std::shared_ptr<const SongSamples> samples, ChosenModules chosen);

    // Renders up to `frames` frames toward the next order position without
    // a saved state; false when every position has one (or the memory limit
    // is reached). Safe to call from another thread than the one that calls
    // the others.
    bool fillStep(uint64_t frames);

    // The states saved for the song as it is heard now.
    const std::shared_ptr<SnapshotCache>& cache() const { return now_.cache; }

private:
    // A heard song, its sounds and the states saved for it.
    struct Heard {
        std::shared_ptr<const std::vector<uint8_t>> image;
        std::shared_ptr<const SongSamples> samples;
        std::shared_ptr<SnapshotCache> cache;
    };
    // The states of `heard` (its cache still unset): the set of states an
    // earlier song shares with it everywhere, or a new one with those they
    // share up to the first order position whose state differs, returned.
    uint32_t findStates(Heard& heard) const;
    // Hears the song as input_, samples_ and chosen_ say now.
    uint32_t hear();

    SongInput input_;
    std::shared_ptr<const SongSamples> samples_;
    ChosenModules chosen_;
    HeardSong heard_;
    int threads_;
    size_t snapshotBytes_;
    Heard now_;
    Heard before_;  // heard before the last change: a change back finds its states again

    std::mutex fillLock_;  // the filler, used by fillStep and replaced by hear
    std::unique_ptr<SnapshotFiller> filler_;
    Heard filling_;  // what the filler renders, kept alive while it does
};

// Whether two songs' sounds are the same for every Sampler.
bool sameSounds(const SongSamples& a, const SongSamples& b);

}  // namespace zul
