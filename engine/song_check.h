// Validation of song images from outside: everything the format requires and
// everything the engine would otherwise read out of bounds. An image that
// passes loads and renders without undefined behaviour.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/module.h"
#include "engine/song_image.h"

namespace kel {

struct SongCheckLimits {
    // Module memory (envelopes, delay lines, rings) a song may ask for.
    uint64_t maxModuleMemoryBytes = uint64_t{1} << 30;
};

// The first problem of an image: what kind of record it lies in, which one,
// which byte of the image, and a sentence naming the field, where it is and
// its value.
struct SongProblem {
    enum class Place : uint8_t { None, Image, Header, Module, Route, Track, OrderEntry };
    static constexpr size_t kNoByte = SIZE_MAX;

    Place place = Place::None;
    int record = 0;    // 1-based module, route or track number
    int position = 0;  // order position (OrderEntry)
    size_t byte = kNoByte;  // offset in the image of the byte at fault, where one is
    std::string text;

    bool found() const { return place != Place::None; }
};

SongProblem checkSong(const SongImage& image, const ModuleCatalog& catalog = standardCatalog(),
                      const SongCheckLimits& limits = SongCheckLimits{});

}  // namespace kel
