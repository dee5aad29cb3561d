#include "engine/block_renderer.h"

#include <cstring>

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

namespace {

void storeFrame(uint8_t* frame, uint16_t left, uint16_t right) {
    frame[0] = static_cast<uint8_t>(left);
    frame[1] = static_cast<uint8_t>(left >> 8);
    frame[2] = static_cast<uint8_t>(right);
    frame[3] = static_cast<uint8_t>(right >> 8);
}

}  // namespace

// Built for speed, both samples of a frame at once: each lane does what
// convertSample does (the clamps first, NaN to 0, then the rounding add,
// exact below 2^51); built for size (the Windows player), one at a time.
#ifdef __OPTIMIZE_SIZE__

void convertFrames(const float* mix, float masterGain, uint8_t* target, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j)
        storeFrame(target + 4 * static_cast<size_t>(j), static_cast<uint16_t>(convertSample(mix[2 * j + 1], masterGain)),
                   static_cast<uint16_t>(convertSample(mix[2 * j], masterGain)));
}

#else

void convertFrames(const float* mix, float masterGain, uint8_t* target, int32_t frames) {
    using Float2 = float __attribute__((vector_size(8)));
    using Double2 = double __attribute__((vector_size(16)));
    using Bits2 = uint64_t __attribute__((vector_size(16)));
    const Double2 gain = {masterGain, masterGain};
    const Double2 high = {32760.0, 32760.0};
    const Double2 zero = {0.0, 0.0};
    const Double2 rounding = {6755399441055744.0, 6755399441055744.0};  // 1.5 * 2^52
    for (int32_t j = 0; j < frames; ++j) {
        Float2 pair;
        std::memcpy(&pair, mix + 2 * j, sizeof pair);
        Double2 v = __builtin_convertvector(pair, Double2) * gain;
        v = v >= high ? high : v;
        v = v <= -high ? -high : v;
        v = v == v ? v : zero;
        const Double2 shifted = v + rounding;
        Bits2 bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        storeFrame(target + 4 * static_cast<size_t>(j), static_cast<uint16_t>(bits[1]), static_cast<uint16_t>(bits[0]));
    }
}

#endif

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
        if (target) convertFrames(mix, player.masterGain, target + 4 * static_cast<size_t>(done), chunk);
        done += chunk;
        remaining -= chunk;
    }
    player.framesLeftInRow = remaining;
    if (locked) player.ring.unlock(player.ring.context, &region);

    player.nextBlock += 1;
    if (player.nextBlock >= player.blockCount()) player.nextBlock = 0;
}

}  // namespace kel
