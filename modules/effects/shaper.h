// The Shaper (type 1): a mono effect that bends each sample through one of
// five curves (gain, hard clip, fold, cubic, sample and hold), with a sine LFO
// on the gain.
#pragma once
#include "engine/module.h"
#include "modules/module_description.h"

namespace kel {

extern const ModuleKind kShaperKind;
extern const ModuleDescription kShaperDescription;

enum ShaperByte : int { ShaperMode, ShaperGain, ShaperLfoRate, ShaperLfoDepth, ShaperByteCount };

// Single-precision conversion constants of the row bytes.
constexpr double kShaperGainUnit = 0.03125;
constexpr double kShaperLfoRate = 1013.2255249023438;
constexpr double kShaperLfoDepthUnit = 1.2017729034141666e-07;  // float nearest 1/(254 * 32760)

}  // namespace kel
