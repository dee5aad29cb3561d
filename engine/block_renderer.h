#pragma once
#include "engine/player_state.h"

namespace kel {

// Converts one mix sample to the 16-bit output: times masterGain, rounded
// half to even, saturated to +-32760.
int16_t convertSample(float mix, float masterGain);

// Converts `frames` frames of the mix (channel 0 right, channel 1 left) to
// the output's 4-byte frames: left, then right, each 16 bits little-endian.
// Every sample as convertSample converts it.
void convertFrames(const float* mix, float masterGain, uint8_t* target, int32_t frames);

// Renders block nextBlock into the ring (chunked at row starts) and advances
// nextBlock, wrapping after the last block of the ring.
void renderBlock(PlayerState& player);

}  // namespace kel
