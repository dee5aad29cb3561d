// Plays a SectionStream through the player's sound output. The output's
// feeder keeps its own pace and renders an empty song; the ring it writes
// through fills each block of the device with the stream's next frames
// instead, so a section, a loop or a changed song plays with the device
// handling of the player itself.
//
// The main thread may pause, change the stream's image (route gains) or hand
// over another stream; the feeder takes each change before its next block.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_output.h"
#include "tools/session/section_stream.h"

namespace zul {

// What one block of the ring holds, published by the feeder for displays.
struct StreamBlock {
    std::atomic<uint64_t> songFrame{0};       // the song frame of its first frame
    std::atomic<uint32_t> frames{0};          // frames of the stream in it; fewer than a block at the end
    std::atomic<uint64_t> soundingTracks{0};  // bit t: track t's module neither muted nor silent
    std::atomic<int32_t> peak{0};             // the largest sample magnitude in it
};

// Where the device is, read from the main thread while playing.
struct StreamPosition {
    uint64_t songFrame = 0;
    uint64_t soundingTracks = 0;
    int32_t peak = 0;    // of the block playing
    bool ended = false;  // the stream has ended and the device has played all of it
};

class StreamPlayback {
public:
    explicit StreamPlayback(std::unique_ptr<SectionStream> stream);
    ~StreamPlayback();

    // Opens the device and starts playing. Null, or what failed (the
    // device's own reason in error()).
    const char* start();
    StreamPosition position() const;
    // Stops the device; "N blocks played before they were rendered", or empty.
    std::string stop();
    std::string error() const { return output_.error.c_str(); }

    // From the main thread, taken by the feeder before its next block. A new
    // stream and a pause are heard within a few blocks: the blocks written
    // ahead are written again. A changed image (route gains) is heard once
    // the blocks ahead have played, as the stream's state runs on.
    void replace(std::unique_ptr<SectionStream> stream);
    void changeImage(const std::vector<uint8_t>& bytes);
    void setPaused(bool paused);
    // Frees the streams the feeder has let go of (they may wait for a pass
    // being prepared, which the feeder must not).
    void releaseOldStreams();

private:
    static bool fill(void* context, uint32_t offset, uint32_t bytes, kel::RingRegion* region);
    bool takeChanges();  // true when the blocks ahead are to be written again
    void refillFromCursor();

    std::unique_ptr<SectionStream> stream_;  // the feeder's
    std::unique_ptr<kel::PlayerState> pacer_;
    kel::AudioOutput output_;
    kel::RingAccess device_;
    std::vector<int16_t> frames_;
    std::unique_ptr<StreamBlock[]> blocks_;
    bool opened_ = false;
    bool pausedNow_ = false;  // the feeder's copy of paused_

    std::mutex changesLock_;
    std::unique_ptr<SectionStream> nextStream_;
    std::vector<uint8_t> nextImage_;
    bool paused_ = false;
    bool flush_ = false;
    std::vector<std::unique_ptr<SectionStream>> oldStreams_;
};

}  // namespace zul
