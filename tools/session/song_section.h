// Where in a song to start and stop: order positions and rows counted from 0,
// as the source counts them, turned into song frames.
#pragma once
#include <cstdint>
#include <string>

#include "engine/song_image.h"

namespace zul {

// A section's `to` that is never reached: the song plays on through its loops.
constexpr uint64_t kEndless = UINT64_MAX;

// The stretch of the song between two row starts, in frames from its start.
struct SongSection {
    uint64_t from = 0;
    uint64_t to = 0;  // the end of the song's loop unless --to says otherwise

    uint64_t frames() const { return to - from; }
};

struct SectionBounds {
    std::string from, to;  // "POS" or "POS:ROW" as typed; empty when not given
};

// Throws InputError, naming the option and the song's range, for a position
// that is not in the song or a --to that does not come after --from. --to
// may name the end of the song: its position count, row 0.
SongSection songSection(const SectionBounds& bounds, const kel::SongHeader& header, int32_t rowFrames);

}  // namespace zul
