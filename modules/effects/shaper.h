// The Shaper (type 1): a mono effect that bends each sample through one of
// five curves (gain, hard clip, fold, cubic, sample and hold), with a sine LFO
// on the gain.
#pragma once
#include "engine/module.h"

namespace kel {

extern const ModuleKind kShaperKind;

}  // namespace kel
