// How many frames `zul render` writes, from its --frames, --seconds or
// --loops option (at most one is given) or one loop of the song.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zul {

// Lengths beyond this (about twelve years of audio) are surely a typing error.
constexpr uint64_t kMaxRenderFrames = uint64_t{1} << 44;

struct RenderLength {
    std::optional<std::string> frames, seconds, loops;  // as typed
};

// Throws InputError, one sentence naming the option and its range, for a
// negative, fractional (except seconds), non-finite or too large value.
uint64_t renderFrames(const RenderLength& length, uint64_t loopFrames);

}  // namespace zul
