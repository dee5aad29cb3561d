// The Shaper (type 1): a mono effect that bends each sample through one of
// five curves (gain, hard clip, fold, cubic, sample and hold), with a sine LFO
// on the gain.
#pragma once
#include <cstdint>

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

// A byte that no row has set keeps its created value, 0: mode 0 passes the
// input through, gain 0, LFO stopped with zero step and depth.
struct Shaper : Module {
    uint8_t mode = 0;
    float gain = 0;
    float lfoPhase = 0;
    uint8_t lfoOn = 0;
    float lfoDepth = 0;
    float lfoStep = 0;
    float heldSample = 0;
    float holdPhase = 0;
};

}  // namespace kel
