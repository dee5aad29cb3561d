// Plays a SectionStream through the player's sound output. The output's
// feeder keeps its own pace and renders an empty song; the ring it writes
// through fills each block of the device with the stream's next frames
// instead, so a section, a loop or a changed song plays with the device
// handling of the player itself.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "tools/zul/section_stream.h"

namespace zul {

// What one block of the ring holds, published by the feeder for displays.
struct StreamBlock {
    std::atomic<uint64_t> songFrame{0};       // the song frame of its first frame
    std::atomic<uint32_t> frames{0};          // frames of the stream in it; fewer than a block at the end
    std::atomic<uint64_t> soundingTracks{0};  // bit t: track t's module neither muted nor silent
};

// Where the device is, read from the main thread while playing.
struct StreamPosition {
    uint64_t songFrame = 0;
    uint64_t soundingTracks = 0;
    bool ended = false;  // the stream has ended and the device has played all of it
};

class StreamPlayback {
public:
    explicit StreamPlayback(SectionStream& stream);
    ~StreamPlayback();

    // Opens the device and starts playing. Null, or what failed (the
    // device's own reason in error()).
    const char* start();
    StreamPosition position() const;
    // Stops the device; "N blocks played before they were rendered", or empty.
    std::string stop();
    std::string error() const { return output_.error.c_str(); }

private:
    static bool fill(void* context, uint32_t offset, uint32_t bytes, kel::RingRegion* region);

    SectionStream& stream_;
    std::unique_ptr<kel::PlayerState> pacer_;
    kel::AudioOutput output_;
    kel::RingAccess device_;
    std::vector<int16_t> frames_;
    std::unique_ptr<StreamBlock[]> blocks_;
    bool opened_ = false;
};

}  // namespace zul
