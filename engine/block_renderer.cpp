#include "engine/block_renderer.h"

#include "engine/exact_math.h"
#include "engine/graph.h"
#include "engine/sequencer.h"

namespace kel {

int16_t convertSample(float mix, float masterGain) {
    // The product of two floats is exact in double.
    const double v = static_cast<double>(mix) * masterGain;
    if (v >= 32760.0) return 32760;
    if (v <= -32760.0) return -32760;
    if (v != v) return 0;
    return static_cast<int16_t>(roundHalfEvenLow32(v));
}

void renderBlock(PlayerState& player) {
    const uint32_t blockBytes = static_cast<uint32_t>(player.BlockFrames) * 4;
    RingRegion region;
    const bool locked =
        player.ring.lock(player.ring.context, static_cast<uint32_t>(player.nextBlock) * blockBytes, blockBytes, &region);
    // Without a full writable region the block is still rendered, so the song
    // keeps its timing, but nothing is written.
    uint8_t* target = (locked && region.firstBytes >= blockBytes) ? region.first : nullptr;

    float* mix = player.masterMix.get();
    int32_t done = 0;
    int32_t remaining = player.framesLeftInRow;
    while (done < player.BlockFrames) {
        if (remaining == 0) {
            processRow(player);
            remaining = player.RowFrames;
        }
        const int32_t chunk = remaining < player.BlockFrames - done ? remaining : player.BlockFrames - done;
        mixMaster(player, mix, chunk);
        if (target) {
            for (int32_t j = 0; j < chunk; ++j) {
                const uint16_t right = static_cast<uint16_t>(convertSample(mix[2 * j], player.masterGain));
                const uint16_t left = static_cast<uint16_t>(convertSample(mix[2 * j + 1], player.masterGain));
                uint8_t* frame = target + 4 * static_cast<size_t>(done + j);
                frame[0] = static_cast<uint8_t>(left);
                frame[1] = static_cast<uint8_t>(left >> 8);
                frame[2] = static_cast<uint8_t>(right);
                frame[3] = static_cast<uint8_t>(right >> 8);
            }
        }
        done += chunk;
        remaining -= chunk;
    }
    player.framesLeftInRow = remaining;
    if (locked) player.ring.unlock(player.ring.context, &region);

    player.nextBlock += 1;
    if (player.nextBlock >= player.blockCount()) player.nextBlock = 0;
}

}  // namespace kel
