/*
 * Saves and restores a Chorus through one list of fields, so both directions share the same order;
 * the ring must already have been allocated by init.
 */
#include "engine/module_state.h"
#include "modules/effects/chorus.h"

namespace kel {

namespace {

struct VisitChorus {
    template <typename C, typename Io>
    void operator()(C& c, Io& io) const {
        io.line(c.delayRing.get(), kChorusRingFrames);
        io.value(c.writeIndex);
        io.value(c.lfoStep);
        io.value(c.lfoPhase);
        io.value(c.baseDelay);
        io.value(c.modDepth);
        io.value(c.depthByte);
        io.value(c.feedbackGain);
        io.value(c.dryGain);
        io.value(c.wetGain);
        // Checked on restoring only: render leaves the index within 0 to 4095.
        if constexpr (!Io::writing)
            if (c.writeIndex < 0 || c.writeIndex >= kChorusRingFrames) io.fail();
    }
};

}  // namespace

extern const ModuleStateOps kChorusState = visitedState<Chorus, VisitChorus>(&kChorusKind);

}  // namespace kel
