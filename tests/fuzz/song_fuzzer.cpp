// Feeds arbitrary bytes to the song check; whatever passes is loaded and
// rendered for a few blocks. Neither may crash or misbehave.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/offline_render.h"
#include "engine/song_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kel::SongImage image{data, size};
    kel::SongCheckLimits limits;
    limits.maxModuleMemoryBytes = 64u << 20;  // keeps each run quick
    if (!kel::checkSong(image, kel::standardCatalog(), limits).text.empty()) return 0;
    kel::OfflineRender renderer(image);
    std::vector<int16_t> out(2 * 3000);
    renderer.render(out.data(), 3000);
    return 0;
}
