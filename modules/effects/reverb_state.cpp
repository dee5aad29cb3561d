#include "engine/module_state.h"
#include "modules/effects/reverb.h"

namespace kel {

namespace {

// Positions stay inside their lines as rebuild and render move them; restored
// ones are checked, since render reads the lines at them unchecked.
struct VisitReverb {
    template <typename R, typename Io>
    void operator()(R& r, Io& io) const {
        io.value(r.storedBytes);
        io.line(&r.stageLines[0][0][0], sizeof r.stageLines / sizeof(float));
        io.line(&r.preDelayLine[0][0], sizeof r.preDelayLine / sizeof(float));
        io.value(r.preDelayRead);
        io.value(r.preDelayWrite);
        io.value(r.stageWrite);
        io.value(r.stageRead);
        io.value(r.lowpassState);
        if constexpr (!Io::writing) {
            for (int c = 0; c < 2; ++c) {
                if (!within(r.preDelayRead[c], kReverbPreDelayFrames) || !within(r.preDelayWrite[c], kReverbPreDelayFrames))
                    io.fail();
                for (int k = 0; k < kReverbStages; ++k)
                    if (!within(r.stageRead[k][c], kReverbStageFrames) || !within(r.stageWrite[k][c], kReverbStageFrames))
                        io.fail();
            }
        }
    }
    static bool within(int32_t position, int32_t frames) { return position >= 0 && position < frames; }
};

}  // namespace

extern const ModuleStateOps kReverbState = visitedState<Reverb, VisitReverb>(&kReverbKind);

}  // namespace kel
