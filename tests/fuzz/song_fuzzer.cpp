// Feeds arbitrary bytes to the song check; whatever passes is loaded and
// rendered for a few blocks. Neither may crash or misbehave. The ring is a
// few blocks long and module memory is bounded low: zeroing a two-second
// ring or large delay lines would otherwise take most of each run.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/block_renderer.h"
#include "engine/memory_ring.h"
#include "engine/song_check.h"
#include "engine/song_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kel::SongImage image{data, size};
    kel::SongCheckLimits limits;
<<<<<<< HEAD
    limits.maxModuleMemoryBytes = 64u << 20;  // keeps each run quick
    if (!kel::checkSong(image, kel::standardCatalog(), limits).text.empty()) return 0;
    kel::OfflineRender renderer(image);
    std::vector<int16_t> out(2 * 3000);
    renderer.render(out.data(), 3000);
=======
    limits.maxModuleMemoryBytes = 4u << 20;
    if (kel::checkSong(image, kel::standardCatalog(), limits).found()) return 0;
    auto player = std::make_unique<kel::PlayerState>();
    player->ringMilliseconds = 2 * player->blockMilliseconds;
    kel::deriveFrameCounts(*player);
    kel::MemoryRing ring(static_cast<uint32_t>(player->ringFrames) * 4);
    player->ring = ring.access();
    kel::loadSong(*player, image);
    kel::rewindSong(*player);
    for (int block = 0; block < 4; ++block) kel::renderBlock(*player);
    kel::unloadSong(*player);
>>>>>>> main
    return 0;
}
