#include "engine/module_state.h"
#include "modules/effects/delay.h"

namespace kel {

namespace {

// The line's capacity comes from the song's timing at init; a restored
// length or position beyond it is not a state of this song.
struct VisitDelay {
    template <typename D, typename Io>
    void operator()(D& d, Io& io) const {
        io.value(d.length);
        io.value(d.feedback);
        io.value(d.readPos);
        io.line(d.buffer.get(), static_cast<size_t>(d.capacity));
        if constexpr (!Io::writing)
            if (d.length < 1 || d.length > d.capacity || d.readPos < 0 || d.readPos >= d.capacity) io.fail();
    }
};

}  // namespace

extern const ModuleStateOps kDelayState = visitedState<Delay, VisitDelay>(&kDelayKind);

}  // namespace kel
