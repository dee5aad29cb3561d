#include "modules/module_catalog.h"

#include <array>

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

// Indexed by type code; evaluated by the compiler, so that no reference to a
// type left out remains.
constexpr std::array<const ModuleKind*, 8> keptTypes(std::array<const ModuleKind*, 8> all) {
    for (size_t type = 0; type < all.size(); ++type)
        if ((KELVATRY_MODULE_TYPES >> type & 1) == 0) all[type] = nullptr;
    return all;
}
constexpr std::array<const ModuleKind*, 8> kKinds = keptTypes({&kGeneratorKind, &kShaperKind, &kFilterKind, &kDelayKind,
                                                               &kSamplerKind, &kReverbKind, &kChorusKind, &kGateKind});

}  // namespace

const ModuleCatalog& standardCatalog() {
    static const ModuleCatalog catalog = {kKinds.data(), kKinds.size()};
    return catalog;
}

}  // namespace kel
