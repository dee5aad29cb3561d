#include "engine/module_state.h"
#include "modules/effects/sampler.h"

namespace kel {

namespace {

constexpr uint8_t kNoEntry = 0xFF;

// The cursor points into an attached sound: it is kept as the entry it plays
// and the samples played, and restored into the same sounds attached again.
struct VisitSampler {
    template <typename S, typename Io>
    void operator()(S& s, Io& io) const {
        io.value(s.skipNextSet);
        io.value(s.samplesLeft);
        uint8_t entry = kNoEntry;
        int32_t played = 0;
        if constexpr (Io::writing) {
            for (int e = 0; s.samplesLeft > 0 && e < s.entryCount && entry == kNoEntry; ++e) {
                const SampleEntry& sound = s.sampleTable[e];
                if (s.sampleCursor >= sound.entrySamples && s.sampleCursor <= sound.entrySamples + sound.entryLength) {
                    entry = static_cast<uint8_t>(e);
                    played = static_cast<int32_t>(s.sampleCursor - sound.entrySamples);
                }
            }
        }
        io.value(entry);
        io.value(played);
        if constexpr (!Io::writing) {
            s.sampleCursor = nullptr;
            if (s.samplesLeft <= 0) return;
            const bool fits = entry < s.entryCount && played >= 0 &&
                              int64_t{played} + s.samplesLeft <= s.sampleTable[entry].entryLength;
            if (!fits) return io.fail();
            s.sampleCursor = s.sampleTable[entry].entrySamples + played;
        }
    }
};

}  // namespace

extern const ModuleStateOps kSamplerState = visitedState<Sampler, VisitSampler>(&kSamplerKind);

}  // namespace kel
