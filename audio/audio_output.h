// The player's sound output: the device and its ring, the song start with the
// pre-fill of the whole ring, the feeder thread that re-renders every block
// the play cursor has left behind, and the stop.
//
// Threads: the main thread calls openAudio, startSong, stopAudio and
// closeAudio. Between the end of startSong and stopAudio the feeder thread is
// the only caller of the engine; the two share the flags `playing` and
// `feederRunning` of PlayerState and, read-only for the main thread, the
// block status the feeder publishes.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/feeder_thread.h"
#include "audio/sound_device.h"
#include "engine/player_state.h"

namespace kel {

// What was rendered into one block of the ring, published for displays.
struct BlockStatus {
    std::atomic<uint64_t> firstFrame{0};      // song frames rendered before the block
    std::atomic<uint64_t> soundingTracks{0};  // bit t: track t's module neither muted nor silent
};

struct AudioOutput {
    const SoundBackend* backend = &platformSoundBackend();
    void* device = nullptr;
    ErrorText error;  // why openAudio or startSong failed
    FeederThread feeder;
    PlayerState* player = nullptr;  // the song the feeder plays, set by startSong
    uint64_t framesRendered = 0;                  // owned by the thread that renders
    std::unique_ptr<BlockStatus[]> blockStatus;   // one per block of the ring
    uint64_t lostBlocks = 0;  // of the last playback, taken from the device when it stops
};

// Tables, frame counts, device and ring. False, with output.error, if no
// device opens.
bool openAudio(PlayerState& player, AudioOutput& output);

// After loadSong: start-of-song state, all blocks of the ring rendered, the
// device playing from byte 0, the feeder running. False, with output.error,
// if the device or the feeder thread fails to start (nothing is left running
// then).
bool startSong(PlayerState& player, AudioOutput& output);

// The feeder thread's body.
void feederLoop(PlayerState& player, AudioOutput& output);

// Ends the feeder (joined: it never touches the ring afterwards) and stops the
// device. Safe to call again, or without a start.
void stopAudio(PlayerState& player, AudioOutput& output);

// After stopAudio: "2,410 blocks played before they were rendered", or empty
// when every block was rendered in time.
std::string lostBlocksText(const AudioOutput& output);

// stopAudio, then releases the device and the ring.
void closeAudio(PlayerState& player, AudioOutput& output);

// What the device is playing now: the song frame at the play cursor and the
// tracks sounding in that block (tracks past the 64th are not reported).
// Reads only published values; safe from the main thread while playing.
struct PlayingNow {
    uint64_t frame = 0;
    uint64_t soundingTracks = 0;
};
PlayingNow playingNow(const PlayerState& player, const AudioOutput& output);

}  // namespace kel
