// Validation of song images from outside: everything the format requires and
// everything the engine would otherwise read out of bounds. An image that
// passes loads and renders without undefined behaviour.
#pragma once
#include <cstdint>
#include <string>

#include "engine/module.h"
#include "engine/song_image.h"

namespace kel {

struct SongCheckLimits {
    // Module memory (envelopes, delay lines, rings) a song may ask for.
    uint64_t maxModuleMemoryBytes = uint64_t{1} << 30;
};

// An empty string when the image is valid, else one sentence naming the
// first problem: the field, where it is and its value.
std::string checkSong(const SongImage& image, const ModuleCatalog& catalog = standardCatalog(),
                      const SongCheckLimits& limits = SongCheckLimits{});

}  // namespace kel
