#include "modules/module_catalog.h"

#include "modules/effects/chorus.h"
#include "modules/effects/delay.h"
#include "modules/effects/filter.h"
#include "modules/effects/gate.h"
#include "modules/effects/reverb.h"
#include "modules/effects/sampler.h"
#include "modules/effects/shaper.h"
#include "modules/generator/generator.h"

namespace kel {

namespace {

// Indexed by type code. A build may leave out a type by putting null in its place.
constexpr const ModuleKind* kKinds[] = {&kGeneratorKind, &kShaperKind, &kFilterKind, &kDelayKind,
                                        &kSamplerKind,   &kReverbKind, &kChorusKind, &kGateKind};

}  // namespace

const ModuleCatalog& standardCatalog() {
    static const ModuleCatalog catalog = {kKinds, sizeof kKinds / sizeof kKinds[0]};
    return catalog;
}

}  // namespace kel
