#include "engine/module.h"
#include "modules/effects/chorus.h"
#include "modules/effects/delay.h"
#include "modules/effects/filter.h"
#include "modules/effects/gate.h"
#include "modules/effects/reverb.h"
#include "modules/effects/sampler.h"
#include "modules/effects/shaper.h"
#include "modules/generator/generator.h"

namespace kel {

const ModuleCatalog& standardCatalog() {
    static const ModuleCatalog catalog = {{&kGeneratorKind, &kShaperKind, &kFilterKind, &kDelayKind, &kSamplerKind,
                                           &kReverbKind, &kChorusKind, &kGateKind}};
    return catalog;
}

}  // namespace kel
