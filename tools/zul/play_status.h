// The status line of zul play: where the song is, its tracks and the level.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

struct PlayingState {
    uint64_t songFrame = 0;       // the frame playing, from the song's start
    uint64_t sectionFrom = 0;     // the section played, in song frames
    uint64_t sectionFrames = 0;   // 0 when the song plays on through its loops
    uint64_t soundingTracks = 0;  // bit t: track t's module neither muted nor silent
    uint64_t unheard = 0;         // bit t: the module of track t muted or left out by a solo, by option or key
    int32_t peak = 0;             // largest sample magnitude of the moment
    bool paused = false;
};

// "0:05.6 / 0:19.8  pos 3 row 07  0:lead 1:(bass) 2:[kick]  -6.0 dBFS":
// time into the section (or the song's loop) against its length, order
// position and row from 0, each track by name after the key that toggles it
// (none past the keys), in parentheses when silent or muted by the song, in
// brackets when --mute, --solo or its key leaves it unheard, and the peak
// level, with CLIP when it reached full scale.
std::string statusLine(const SongClock& clock, const std::vector<std::string>& trackNames, const PlayingState& now);

}  // namespace zul
