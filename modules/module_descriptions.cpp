#include "modules/module_description.h"

#include <cctype>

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

// Indexed by type code, like the engine's catalogue.
constexpr const ModuleDescription* kDescriptions[] = {
    &kGeneratorDescription, &kShaperDescription, &kFilterDescription, &kDelayDescription,
    &kSamplerDescription,   &kReverbDescription, &kChorusDescription, &kGateDescription};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

size_t moduleTypeLimit() { return sizeof kDescriptions / sizeof kDescriptions[0]; }

const ModuleDescription* moduleDescription(uint8_t type) {
    return type < moduleTypeLimit() ? kDescriptions[type] : nullptr;
}

const ModuleDescription* moduleDescriptionByName(std::string_view name) {
    for (const ModuleDescription* d : kDescriptions)
        if (d != nullptr && equalsIgnoringCase(name, d->name())) return d;
    return nullptr;
}

}  // namespace kel
