/*
 * Passes the Shaper's row settings and its running phases and held sample through one visitor, so
 * that writing and reading a state keep the same field order.
 */
#include "engine/module_state.h"
#include "modules/effects/shaper.h"

namespace kel {

namespace {

struct VisitShaper {
    template <typename S, typename Io>
    void operator()(S& s, Io& io) const {
        io.value(s.mode);
        io.value(s.gain);
        io.value(s.lfoPhase);
        io.value(s.lfoOn);
        io.value(s.lfoDepth);
        io.value(s.lfoStep);
        io.value(s.heldSample);
        io.value(s.holdPhase);
    }
};

}  // namespace

extern const ModuleStateOps kShaperState = visitedState<Shaper, VisitShaper>(&kShaperKind);

}  // namespace kel
