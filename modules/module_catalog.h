// The module types there are: their codes and the catalogue the engine
// creates them from, both made from the list in module_types.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/module.h"
#include "modules/module_types.h"

namespace kel {

enum class ModuleType : uint8_t {
#define KELVATRY_TYPE_CODE(Name, code) Name = code,
    KELVATRY_FOR_EACH_MODULE_TYPE(KELVATRY_TYPE_CODE)
#undef KELVATRY_TYPE_CODE
};

// One past the highest type code.
constexpr size_t kModuleTypeLimit = [] {
    size_t limit = 0;
#define KELVATRY_TYPE_LIMIT(Name, code) limit = limit > size_t{code} + 1 ? limit : size_t{code} + 1;
    KELVATRY_FOR_EACH_MODULE_TYPE(KELVATRY_TYPE_LIMIT)
#undef KELVATRY_TYPE_LIMIT
    return limit;
}();

}  // namespace kel
