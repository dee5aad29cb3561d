#include "modules/module_catalog.h"

#include <array>

// A build may keep only some module types: KELVATRY_MODULE_TYPES, a mask with
// bit t set for each type code t to keep, leaves the others out of the
// catalogue and so their code out of the program. The player keeps the types
// its song uses (cmake/SongModuleTypes.cmake).
#ifndef KELVATRY_MODULE_TYPES
#define KELVATRY_MODULE_TYPES 0xFFFFFFFFu
#endif

namespace kel {

#define KELVATRY_DECLARE_KIND(Name, code) extern const ModuleKind k##Name##Kind;
KELVATRY_FOR_EACH_MODULE_TYPE(KELVATRY_DECLARE_KIND)
#undef KELVATRY_DECLARE_KIND

namespace {

// Indexed by type code; evaluated by the compiler, so that no reference to a
// type left out remains.
constexpr std::array<const ModuleKind*, kModuleTypeLimit> kKinds = [] {
    std::array<const ModuleKind*, kModuleTypeLimit> kinds{};
#define KELVATRY_KEEP_KIND(Name, code) \
    if ((KELVATRY_MODULE_TYPES) >> (code) & 1) kinds[code] = &k##Name##Kind;
    KELVATRY_FOR_EACH_MODULE_TYPE(KELVATRY_KEEP_KIND)
#undef KELVATRY_KEEP_KIND
    return kinds;
}();

}  // namespace

const ModuleCatalog& standardCatalog() {
    static const ModuleCatalog catalog = {kKinds.data(), kKinds.size()};
    return catalog;
}

}  // namespace kel
