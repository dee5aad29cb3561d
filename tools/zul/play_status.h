// The status line of zul play: where the song is and which tracks sound.
#pragma once
#include <cstdint>
#include <string>

#include "audio/audio_output.h"

namespace zul {

// Timing of the loaded song, copied before the feeder starts so that the
// status line never reads the engine.
struct SongClock {
    int32_t sampleRate;
    int32_t rowFrames;
    int orderLength;
    int trackCount;

    uint64_t loopFrames() const { return static_cast<uint64_t>(orderLength) * 16 * static_cast<uint64_t>(rowFrames); }
};

// "0:12.3 / 1:05.2  order 3/12  row 07  tracks 12-4": tracks sounding show
// their number's last digit, the others a dash.
std::string statusLine(const SongClock& clock, const kel::PlayingNow& now);

}  // namespace zul
