// The sound device through SDL2: SDL's audio thread asks for bytes and gets
// them from the ring at the play cursor.
#include <SDL.h>
#include <dlfcn.h>

#include <memory>

#include "audio/cursor_ring.h"
#include "audio/sound_device.h"

namespace kel {

namespace {

struct SdlDevice {
    SDL_AudioSpec audioFormat{};
    SDL_AudioDeviceID id = 0;
    std::unique_ptr<CursorRing> ring;
};

void fill(void* user, Uint8* stream, int length) {
    static_cast<CursorRing*>(user)->play(stream, static_cast<uint32_t>(length));
}

// While SDL opens a device, what its drivers print on their own is noise
// before the one sentence our caller makes of SDL_GetError(): ALSA's library
// lines ("ALSA lib conf.c: … cannot find card '0'") through its error
// handler, which gets a silent one if SDL has loaded the library, and the
// disk driver's two CRITICAL lines, which SDL logs in its audio category.
class QuietDrivers {
public:
    QuietDrivers() : audioLog_(SDL_LogGetPriority(SDL_LOG_CATEGORY_AUDIO)) {
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
        alsa_ = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (alsa_ != nullptr) setHandler_ = reinterpret_cast<SetHandler>(dlsym(alsa_, "snd_lib_error_set_handler"));
        if (setHandler_ != nullptr) setHandler_(silent);
    }
    ~QuietDrivers() {
        if (setHandler_ != nullptr) setHandler_(nullptr);  // ALSA's own again
        if (alsa_ != nullptr) dlclose(alsa_);
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, audioLog_);
    }
    QuietDrivers(const QuietDrivers&) = delete;
    QuietDrivers& operator=(const QuietDrivers&) = delete;

private:
    // ALSA's snd_lib_error_handler_t and snd_lib_error_set_handler.
    using Handler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
    using SetHandler = int (*)(Handler);
    static void silent(const char*, int, const char*, int, const char*, ...) {}

    SDL_LogPriority audioLog_;
    void* alsa_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

// SDL's device thread runs from open to close and hands the device silence
// while paused. Opened only for playback, the device's stream is exactly the
// song from its first frame to the stop, with no silence before or after.
SDL_AudioDeviceID openDevice(SdlDevice& device, ErrorText& error) {
    const QuietDrivers quiet;
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &device.audioFormat, nullptr, 0);
    if (id == 0) error = SDL_GetError();
    return id;
}

void* open(const SoundFormat& format, ErrorText& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    auto device = std::make_unique<SdlDevice>();
    const uint32_t blockBytes = static_cast<uint32_t>(format.blockFrames) * 4;
    device->ring = std::make_unique<CursorRing>(format.ringBytes, blockBytes);
    device->audioFormat.freq = format.sampleRate;
    device->audioFormat.format = AUDIO_S16LSB;
    device->audioFormat.channels = 2;
    device->audioFormat.samples = static_cast<Uint16>(format.blockFrames);
    device->audioFormat.callback = fill;
    device->audioFormat.userdata = device->ring.get();
    // Opened once here to learn whether there is a device at all, and why not.
    const SDL_AudioDeviceID probe = openDevice(*device, error);
    if (probe == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_CloseAudioDevice(probe);
    return device.release();
}

SdlDevice& self(void* device) { return *static_cast<SdlDevice*>(device); }

RingAccess ring(void* device) { return self(device).ring->access(); }

bool play(void* device, ErrorText& error) {
    SdlDevice& d = self(device);
    if (d.id != 0) return true;
    d.ring->start();
    d.id = openDevice(d, error);
    if (d.id == 0) {
        d.ring->stop();
        return false;
    }
    SDL_PauseAudioDevice(d.id, 0);
    return true;
}

uint32_t playCursor(void* device) { return self(device).ring->playCursor(); }

uint64_t lostBlocks(void* device) { return self(device).ring->lostBlocks(); }

void stop(void* device) {
    SdlDevice& d = self(device);
    // Closing waits for SDL's thread, so the ring is not read afterwards.
    if (d.id != 0) SDL_CloseAudioDevice(d.id);
    d.id = 0;
    d.ring->stop();
}

void close(void* device) {
    stop(device);
    delete static_cast<SdlDevice*>(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const SoundBackend kSdlBackend{open, ring, play, playCursor, lostBlocks, stop, close};

}  // namespace

const SoundBackend& platformSoundBackend() { return kSdlBackend; }

}  // namespace kel
