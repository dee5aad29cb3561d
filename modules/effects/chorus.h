// The Chorus (type 6): a mono effect mixing its input with one tap of a
// 4096-frame ring whose delay a sine LFO swings around a centre value.
// Feedback is applied where the ring is written, so it always spans the
// whole ring, whatever the tap's delay.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/module.h"

namespace kel {

extern const ModuleKind kChorusKind;

constexpr int32_t kChorusRingFrames = 4096;  // a power of two: positions wrap by mask

// Fields that no row has set start as a plain pass-through: no LFO, no
// delay, no feedback, dry 1.0, wet 0 (see init).
struct Chorus : Module {
    std::unique_ptr<float[]> delayRing;  // allocated by init
    int32_t writeIndex;
    float lfoStep;   // wave-table entries per frame
    float lfoPhase;  // wave-table entries, 0 <= phase < 2048 between calls
    float baseDelay;  // frames
    float modDepth;   // frames
    uint8_t depthByte;
    float feedbackGain;
    float dryGain;
    float wetGain;
};

}  // namespace kel
