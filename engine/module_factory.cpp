#include "engine/module.h"

namespace kel {

Module* createModule(const ModuleCatalog& catalog, uint8_t type) {
    if (type >= kModuleTypeCount || catalog.kinds[type] == nullptr) return nullptr;
    Module* module = catalog.kinds[type]->create();
    module->type = type;
    module->data = nullptr;
    return module;
}

void destroyModule(const ModuleCatalog& catalog, Module* module) {
    catalog.kinds[module->type]->destroy(module);
}

}  // namespace kel
