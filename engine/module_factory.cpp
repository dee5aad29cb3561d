/*
 * Creates and destroys modules through the catalogue entry for their type byte.
 */
#include "engine/module.h"

namespace kel {

Module* createModule(const ModuleCatalog& catalog, uint8_t type) {
    const ModuleKind* kind = catalog.kind(type);
    if (kind == nullptr) return nullptr;
    Module* module = kind->create();
    module->type = type;
    module->data = nullptr;
    return module;
}

// Expects the creating catalogue, since the type byte picks the destroy function.
void destroyModule(const ModuleCatalog& catalog, Module* module) {
    catalog.kind(module->type)->destroy(module);
}

}  // namespace kel
