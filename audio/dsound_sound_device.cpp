// The sound device through DirectSound 8: the ring is a looping secondary
// buffer that the device plays round and round; the renderer locks one block
// of it at a time, and the play cursor comes from the buffer itself.
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include "audio/sound_device.h"
#include "audio/windows_error.h"

namespace kel {

namespace {

// DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLFX |
// DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2: audible whichever
// program has the focus, with an accurate play cursor.
constexpr DWORD kRingBufferFlags = 0x18320;
static_assert(kRingBufferFlags == (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLFX |
                                   DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2));
#if !defined(_WIN64)
static_assert(sizeof(DSBUFFERDESC) == 36);
#endif

struct DirectSoundDevice {
    IDirectSound8* device = nullptr;
    IDirectSoundBuffer* primaryBuffer = nullptr;
    IDirectSoundBuffer* ringBuffer = nullptr;
    DSBUFFERDESC description{};  // one record, used for both buffers
    WAVEFORMATEX format{};
};

DirectSoundDevice& self(void* device) { return *static_cast<DirectSoundDevice*>(device); }

void release(DirectSoundDevice* d) {
    if (d->ringBuffer) d->ringBuffer->Release();
    if (d->primaryBuffer) d->primaryBuffer->Release();
    if (d->device) d->device->Release();
    delete d;
}

void describeFailure(const char* call, HRESULT result, ErrorText& error) {
    error = call;
    error += " failed with error ";
    appendWindowsErrorCode(error, static_cast<uint32_t>(result));
}

// The device and both buffers, or null with the call that failed. The
// results of SetCooperativeLevel and SetFormat are not checked: without them
// the device still plays the ring, converting it to its own format.
void* open(const SoundFormat& format, ErrorText& error) {
    auto* d = new DirectSoundDevice();
    HRESULT result = DirectSoundCreate8(nullptr, &d->device, nullptr);
    if (FAILED(result)) {
        d->device = nullptr;
        describeFailure("DirectSoundCreate8", result, error);
        release(d);
        return nullptr;
    }
    // A program started with nothing in the foreground (no desktop session
    // yet) cooperates through the desktop window instead of a null one.
    HWND window = GetForegroundWindow();
    if (window == nullptr) window = GetDesktopWindow();
    d->device->SetCooperativeLevel(window, DSSCL_PRIORITY);

    d->description.dwSize = sizeof(DSBUFFERDESC);
    d->description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    result = d->device->CreateSoundBuffer(&d->description, &d->primaryBuffer, nullptr);
    if (FAILED(result)) {
        d->primaryBuffer = nullptr;
        describeFailure("CreateSoundBuffer (primary buffer)", result, error);
        release(d);
        return nullptr;
    }

    d->format.wFormatTag = WAVE_FORMAT_PCM;
    d->format.nChannels = 2;
    d->format.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    d->format.nAvgBytesPerSec = static_cast<DWORD>(format.sampleRate) * 4;
    d->format.nBlockAlign = 4;
    d->format.wBitsPerSample = 16;
    d->format.cbSize = 0;
    d->primaryBuffer->SetFormat(&d->format);

    d->description.dwBufferBytes = format.ringBytes;
    d->description.dwFlags = kRingBufferFlags;
    d->description.lpwfxFormat = &d->format;
    result = d->device->CreateSoundBuffer(&d->description, &d->ringBuffer, nullptr);
    if (FAILED(result)) {
        d->ringBuffer = nullptr;
        describeFailure("CreateSoundBuffer (ring buffer)", result, error);
        release(d);
        return nullptr;
    }
    return d;
}

bool lock(void* device, uint32_t offset, uint32_t bytes, RingRegion* region) {
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    if (FAILED(self(device).ringBuffer->Lock(offset, bytes, &first, &firstBytes, &second, &secondBytes, 0)))
        return false;
    region->first = static_cast<uint8_t*>(first);
    region->firstBytes = firstBytes;
    region->second = static_cast<uint8_t*>(second);
    region->secondBytes = secondBytes;
    return true;
}

void unlock(void* device, const RingRegion* region) {
    self(device).ringBuffer->Unlock(region->first, region->firstBytes, region->second, region->secondBytes);
}

RingAccess ring(void* device) { return RingAccess{device, lock, unlock}; }

bool play(void* device, ErrorText& error) {
    DirectSoundDevice& d = self(device);
    d.ringBuffer->SetCurrentPosition(0);
    const HRESULT result = d.ringBuffer->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(result)) {
        describeFailure("Play", result, error);
        return false;
    }
    return true;
}

uint32_t playCursor(void* device) {
    IDirectSoundBuffer* buffer = self(device).ringBuffer;
    // A lost buffer gets its memory back; the feeder rewrites its blocks as
    // the cursor passes them.
    buffer->Restore();
    DWORD position = 0;
    buffer->GetCurrentPosition(&position, nullptr);
    return position;
}

// The hardware plays at its own pace and reports no underruns; the cursor
// alone cannot tell a block played stale from one played in time.
uint64_t lostBlocks(void*) { return 0; }

void stop(void* device) { self(device).ringBuffer->Stop(); }

void close(void* device) { release(static_cast<DirectSoundDevice*>(device)); }

const SoundBackend kDirectSoundBackend{open, ring, play, playCursor, lostBlocks, stop, close};

}  // namespace

const SoundBackend& platformSoundBackend() { return kDirectSoundBackend; }

}  // namespace kel
