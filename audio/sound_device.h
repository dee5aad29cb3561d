// What the player needs from a sound device, and nothing more: a looping ring
// of 16-bit stereo frames written one block at a time, the play position in
// bytes, playback from byte 0 round and round, and stop. Each platform
// provides one backend (chosen at build time); tests bring their own.
#pragma once
#include <cstdint>

#include "audio/error_text.h"
#include "engine/ring.h"

namespace kel {

struct SoundFormat {
    int32_t sampleRate = 0;
    int32_t blockFrames = 0;  // frames in one block of the ring
    uint32_t ringBytes = 0;   // a whole number of blocks, 4 bytes per frame
};

struct SoundBackend {
    // Opens the default output for the format. Null on failure, with the
    // platform's reason in `error`.
    void* (*open)(const SoundFormat& format, ErrorText& error);
    // The renderer's access to the ring; valid until close.
    RingAccess (*ring)(void* device);
    // Starts looping playback at byte 0. False, with the reason, if the
    // device is no longer available.
    bool (*play)(void* device, ErrorText& error);
    // Byte offset into the ring of the next frame the device plays.
    uint32_t (*playCursor)(void* device);
    // Blocks the device played before the renderer had written them again,
    // since play: the count of underruns.
    uint64_t (*lostBlocks)(void* device);
    // Halts playback; once it returns the device reads the ring no more.
    void (*stop)(void* device);
    void (*close)(void* device);
};

// The backend of this build.
const SoundBackend& platformSoundBackend();

}  // namespace kel
