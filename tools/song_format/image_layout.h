// How the blocks of a song image lie, as song source needs to say it: either
// where the usual layout puts them (then the source needs no offsets), or
// explicitly, with the bytes no block covers given raw.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/song_image.h"

namespace zul {

struct ImageLayout {
    // Every ModuleData block in module order, then every PatternBlock in
    // module order, back to back from the end of the order table to the end
    // of the image.
    bool usual = false;
    // Usual layout: each module's raw data bytes (a Generator's after its
    // envelope definitions, the whole block of other types).
    std::vector<std::vector<uint8_t>> dataBytes;
    // Explicit layout: bytes outside every block and not 0, at their offsets.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> rawBytes;
    // Explicit layout: the image size when it is not the end of the last
    // block or raw byte.
    std::optional<uint32_t> size;
};

// Bytes of a module's ModuleData block that have a meaning (a Generator's
// envelope definitions; nothing for other types).
uint32_t structuredDataBytes(const kel::SongImage& image, int module);

// `image` must pass the song check.
ImageLayout analyseLayout(const kel::SongImage& image);

}  // namespace zul
