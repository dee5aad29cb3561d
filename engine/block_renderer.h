#pragma once
#include "engine/player_state.h"

namespace kel {

// Converts one mix sample to the 16-bit output: times masterGain, rounded
// half to even, saturated to +-32760.
int16_t convertSample(float mix, float masterGain);

// Renders block nextBlock into the ring (chunked at row starts) and advances
// nextBlock, wrapping after the last block of the ring.
void renderBlock(PlayerState& player);

}  // namespace kel
