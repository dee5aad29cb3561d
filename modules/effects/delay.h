// The Delay (type 3): a mono feedback delay line whose length is set in rows
// or in frames; its output is the delayed signal only.
#pragma once
#include "engine/module.h"

namespace kel {

extern const ModuleKind kDelayKind;

}  // namespace kel
