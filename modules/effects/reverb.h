// The Reverb (type 5), the only stereo effect: a stereo pre-delay in which
// channel 1 lags channel 0, up to 12 all-pass stages per channel, a one-pole
// low-pass per channel, then wet plus dry. The delay memory (about 1.5 MB)
// lives inside the object, so render never allocates.
#pragma once
#include <cstdint>

#include "engine/module.h"
#include "modules/module_description.h"

namespace kel {

extern const ModuleKind kReverbKind;
extern const ModuleDescription kReverbDescription;

enum ReverbByte : int {
    ReverbPreDelay,
    ReverbChannelLag,
    ReverbStageStep,
    ReverbAllPass,
    ReverbLowPass,
    ReverbStageCount,
    ReverbDry,
    ReverbWet,
    ReverbByteCount
};
// The bytes that move the delay positions when they change.
constexpr int kReverbPositionBytes = ReverbLowPass;

// Delays in frames derived from the bytes: the products are formed in double
// and truncated with no rounding to float in between.
int32_t reverbChannelLag(uint8_t b1);
int32_t reverbStageStep(uint8_t b2);

constexpr int kReverbStages = 12;
constexpr int32_t kReverbStageFrames = 8192;  // a power of two: stage positions wrap by mask
constexpr int32_t kReverbPreDelayFrames = 88200;

struct Reverb : Module {
    uint8_t storedBytes[ReverbByteCount];  // last accepted row bytes; never 0xFF
    float stageLines[kReverbStages][kReverbStageFrames][2];
    float preDelayLine[kReverbPreDelayFrames][2];
    int32_t preDelayRead[2];
    int32_t preDelayWrite[2];
    int32_t stageWrite[kReverbStages][2];
    int32_t stageRead[kReverbStages][2];
    float lowpassState[2];
};

}  // namespace kel
