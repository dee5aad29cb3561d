#include "engine/module.h"
#include "modules/effects/chorus.h"
#include "modules/effects/delay.h"
#include "modules/effects/filter.h"
#include "modules/effects/gate.h"
#include "modules/effects/reverb.h"
#include "modules/effects/sampler.h"
#include "modules/effects/shaper.h"
#include "modules/generator/generator.h"

// A build may keep only some module types: KELVATRY_MODULE_TYPES, a mask with
// bit t set for each type code t to keep, leaves the others out of the
// catalogue and so their code out of the program. The player keeps the types
// its song uses (cmake/SongModuleTypes.cmake).
#ifndef KELVATRY_MODULE_TYPES
#define KELVATRY_MODULE_TYPES 0xFF
#endif

namespace kel {

namespace {

// Evaluated by the compiler, so that no reference to a type left out remains.
constexpr ModuleCatalog keptTypes(ModuleCatalog all) {
    for (int type = 0; type < kModuleTypeCount; ++type)
        if ((KELVATRY_MODULE_TYPES >> type & 1) == 0) all.kinds[type] = nullptr;
    return all;
}

}  // namespace

const ModuleCatalog& standardCatalog() {
    static constexpr ModuleCatalog catalog = keptTypes({{&kGeneratorKind, &kShaperKind, &kFilterKind, &kDelayKind,
                                                         &kSamplerKind, &kReverbKind, &kChorusKind, &kGateKind}});
    return catalog;
}

}  // namespace kel
