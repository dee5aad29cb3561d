/*
 * Turns the module type list into an array of description pointers indexed by type code, and looks
 * descriptions up by code or by name. The array is made at compile time from addresses alone, so
 * it needs no set-up call.
 */
#include "modules/module_description.h"

#include <array>
#include <cctype>

#include "modules/module_catalog.h"

namespace kel {

#define KELVATRY_DECLARE_DESCRIPTION(Name, code) extern const ModuleDescription k##Name##Description;
KELVATRY_FOR_EACH_MODULE_TYPE(KELVATRY_DECLARE_DESCRIPTION)
#undef KELVATRY_DECLARE_DESCRIPTION

namespace {

// Indexed by type code, like the engine's catalogue.
constexpr std::array<const ModuleDescription*, kModuleTypeLimit> kDescriptions = [] {
    // Starts all null, so a code skipped in the list would stay null; the search by name tests for
    // that.
    std::array<const ModuleDescription*, kModuleTypeLimit> descriptions{};
#define KELVATRY_DESCRIPTION(Name, code) descriptions[code] = &k##Name##Description;
    KELVATRY_FOR_EACH_MODULE_TYPE(KELVATRY_DESCRIPTION)
#undef KELVATRY_DESCRIPTION
    return descriptions;
}();

// The casts matter: tolower is undefined for negative char values other than EOF.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

size_t moduleTypeLimit() { return kDescriptions.size(); }

const ModuleDescription* moduleDescription(uint8_t type) {
    // With codes 0 to 7 the limit is 8, so type 8 gives null instead of a read past the end.
    return type < moduleTypeLimit() ? kDescriptions[type] : nullptr;
}

const ModuleDescription* moduleDescriptionByName(std::string_view name) {
    for (const ModuleDescription* d : kDescriptions)
        if (d != nullptr && equalsIgnoringCase(name, d->name())) return d;
    return nullptr;
}

}  // namespace kel
