// The Chorus (type 6): a mono effect mixing its input with one tap of a
// 4096-frame ring whose delay a sine LFO swings around a centre value.
// Feedback is applied where the ring is written, so it always spans the
// whole ring, whatever the tap's delay.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/module.h"
#include "modules/module_description.h"

namespace kel {

extern const ModuleKind kChorusKind;
extern const ModuleDescription kChorusDescription;

enum ChorusByte : int { ChorusRate, ChorusDepth, ChorusFeedback, ChorusDelay, ChorusDry, ChorusWet, ChorusByteCount };

// Single-precision conversion constants of the row bytes.
constexpr float kChorusRateFactor = 126.65319061279297f;
constexpr float kChorusDelayFactor = 7.901732444763184f;  // 0.98 x 2048 / 254
constexpr double kChorusSignedUnit = 0.015625;            // 1/64: byte 64 is 0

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
