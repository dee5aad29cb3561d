#include "engine/module_state.h"
#include "modules/generator/generator.h"

namespace kel {

namespace {

// The envelopes are built from the data block at init. The caches (the last
// cosine and filter gain, the harmonic sums) only spare repeated work and
// give the same bits cold: a restored Generator starts them afresh. A
// slot's envelope pointer is found again from its selector at every render.
struct VisitGenerator {
    template <typename G, typename Io>
    void operator()(G& g, Io& io) const {
        io.value(g.firstSet);
        io.value(g.phase);
        io.value(g.osc1Wave);
        io.value(g.osc2Wave);
        io.value(g.noteFrequency);
        io.value(g.oscLevel);
        io.value(g.phaseStep);
        io.value(g.activeVoices);
        io.value(g.harmonics);
        io.value(g.cutoff);
        io.value(g.resonance);
        io.value(g.envelopeToCutoff);
        io.value(g.filterOut);
        io.value(g.filterVelocity);
        io.value(g.lastOutput);
        io.value(g.declickWeight);
        io.value(g.volumeByte);
        io.value(g.volume);
        for (auto& slot : g.slots) {
            io.value(slot.select);
            io.value(slot.position);
            io.value(slot.value);
        }
        io.value(g.slideActive);
        io.value(g.slidePending);
        io.value(g.glideFrom);
        io.value(g.lastFrequency);
        io.value(g.glideWeight);
        if constexpr (!Io::writing) {
            g.lastCosine = {};
            for (HarmonicSums& h : g.harmonicSums) h.table = h.lastTable = nullptr;
        }
    }
};

}  // namespace

extern const ModuleStateOps kGeneratorState = visitedState<Generator, VisitGenerator>(&kGeneratorKind);

}  // namespace kel
