#include "engine/player_state.h"

namespace kel {

void deriveFrameCounts(PlayerState& player) {
    // A block is blockMilliseconds of audio rounded up to a multiple of 4
    // frames; the ring holds twice ringMilliseconds / blockMilliseconds blocks.
    player.BlockFrames = (player.sampleRate * player.blockMilliseconds / 1000 + 3) & ~3;
    player.ringFrames = (player.ringMilliseconds / player.blockMilliseconds) * player.BlockFrames * 2;
}

}  // namespace kel
