#pragma once
#include "engine/module.h"

namespace kel {

extern const ModuleKind kGeneratorKind;

}  // namespace kel
