#include "engine/module_state.h"
#include "modules/module_types.h"

namespace kel {

#define KELVATRY_DECLARE_STATE(Name, code) extern const ModuleStateOps k##Name##State;
KELVATRY_FOR_EACH_MODULE_TYPE(KELVATRY_DECLARE_STATE)
#undef KELVATRY_DECLARE_STATE

// Found by kind, so that a catalogue of other kinds (a test's) finds none.
const ModuleStateOps* moduleStateOps(const ModuleKind* kind) {
#define KELVATRY_STATE_OF(Name, code) \
    if (kind == k##Name##State.kind) return &k##Name##State;
    KELVATRY_FOR_EACH_MODULE_TYPE(KELVATRY_STATE_OF)
#undef KELVATRY_STATE_OF
    return nullptr;
}

}  // namespace kel
