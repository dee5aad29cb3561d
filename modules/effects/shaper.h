#pragma once
#include "engine/module.h"

namespace kel {

extern const ModuleKind kShaperKind;

}  // namespace kel
