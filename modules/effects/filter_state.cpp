#include "engine/module_state.h"
#include "modules/effects/filter.h"

namespace kel {

namespace {

// The table pointer comes from the song's timing at init.
struct VisitFilter {
    template <typename F, typename Io>
    void operator()(F& f, Io& io) const {
        io.value(f.kind);
        io.value(f.frequencyIndex);
        io.value(f.resonanceIndex);
        io.value(f.x1);
        io.value(f.x2);
        io.value(f.y1);
        io.value(f.y2);
    }
};

}  // namespace

extern const ModuleStateOps kFilterState = visitedState<Filter, VisitFilter>(&kFilterKind);

}  // namespace kel
