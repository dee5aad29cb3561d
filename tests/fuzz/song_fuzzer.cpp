// Feeds arbitrary bytes to the song check; whatever passes is loaded and
// rendered until its second row has started (at most 4 blocks), so that a
// row start and the chunks around it run. Neither may crash or misbehave.
//
// What an input costs is what it asks for: its modules' memory and its
// frames. The player record and the ring (a few blocks) are made once for
// every input, since fresh memory for them cost more than a small image's
// whole render under the sanitizers; loadSong starts each image afresh.
// Module memory is bounded low: zeroing large delay lines would otherwise
// take most of each run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/block_renderer.h"
#include "engine/memory_ring.h"
#include "engine/song_check.h"
#include "engine/song_loader.h"

namespace {

constexpr int kMostBlocks = 4;

struct Renderer {
    kel::PlayerState player;
    std::unique_ptr<kel::MemoryRing> ring;

    Renderer() {
        player.ringMilliseconds = kMostBlocks * player.blockMilliseconds;
        kel::deriveFrameCounts(player);
        ring = std::make_unique<kel::MemoryRing>(static_cast<uint32_t>(player.ringFrames) * 4);
        player.ring = ring->access();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kel::SongImage image{data, size};
    kel::SongCheckLimits limits;
    limits.maxModuleMemoryBytes = 4u << 20;
    if (kel::checkSong(image, kel::standardCatalog(), limits).found()) return 0;
    static Renderer* const renderer = new Renderer();
    kel::PlayerState& player = renderer->player;
    kel::loadSong(player, image);
    kel::rewindSong(player);
    const int32_t blocks = std::min(kMostBlocks, player.RowFrames / player.BlockFrames + 1);
    for (int32_t block = 0; block < blocks; ++block) kel::renderBlock(player);
    kel::unloadSong(player);
    return 0;
}
