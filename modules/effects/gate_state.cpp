/*
 * Saves and restores a Gate through one visitor, whose field order is the order of the values in
 * the saved state.
 */
#include "engine/module_state.h"
#include "modules/effects/gate.h"

namespace kel {

namespace {

struct VisitGate {
    template <typename G, typename Io>
    void operator()(G& g, Io& io) const {
        io.value(g.periodByte);
        // Saved as derived values, because the Gate does not keep the switch and slew bytes.
        io.value(g.switchFrame);
        io.value(g.slewStep);
        io.value(g.lateLevel);
        io.value(g.earlyLevel);
        io.value(g.currentGain);
        io.value(g.framePosition);
    }
};

}  // namespace

extern const ModuleStateOps kGateState = visitedState<Gate, VisitGate>(&kGateKind);

}  // namespace kel
