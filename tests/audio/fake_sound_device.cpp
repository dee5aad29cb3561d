/*
 * Runs the audio code against a device without hardware: the table kFake maps each backend
 * operation onto a FakeDevice, which holds a CursorRing. Block locks pass through a wrapper that
 * notes the block number and then asks the ring, so a test can wait for and compare what was
 * locked. The cursor does not move by itself; the test moves it with FakeDevice::play. fakeScript
 * makes open or play fail and has to be set before those calls.
 */
#include "tests/audio/fake_sound_device.h"

#include <chrono>
#include <memory>
#include <thread>

namespace kel::test {

namespace {

// Device of the latest successful open. It is cleared only when that same device is closed, so
// closing an older one keeps it.
FakeDevice* last = nullptr;

FakeDevice& self(void* device) { return *static_cast<FakeDevice*>(device); }

void* open(const SoundFormat& format, ErrorText& error) {
    if (!fakeScript().openError.empty()) {
        error = fakeScript().openError.c_str();
        return nullptr;
    }
    last = new FakeDevice(format.ringBytes, static_cast<uint32_t>(format.blockFrames) * 4);
    return last;
}

// The ring's own access, with every lock recorded.
RingAccess ring(void* device) {
    RingAccess access;
    access.context = device;
    access.lock = [](void* context, uint32_t offset, uint32_t bytes, RingRegion* region) {
        FakeDevice& d = self(context);
        {
            // The mutex guards the list alone and is released before the ring is asked. The entry
            // is added first, so a lock the ring refuses is counted as well.
            std::lock_guard<std::mutex> hold(d.mutex);
            d.lockedBlocks.push_back(static_cast<int>(offset / d.blockBytes));
        }
        const RingAccess inner = d.ring.access();
        return inner.lock(inner.context, offset, bytes, region);
    };
    access.unlock = [](void* context, const RingRegion* region) {
        const RingAccess inner = self(context).ring.access();
        inner.unlock(inner.context, region);
    };
    return access;
}

bool play(void* device, ErrorText& error) {
    if (!fakeScript().playError.empty()) {
        error = fakeScript().playError.c_str();
        return false;
    }
    self(device).ring.start();
    self(device).playing = true;
    return true;
}

uint32_t playCursor(void* device) { return self(device).ring.playCursor(); }
uint64_t lostBlocks(void* device) { return self(device).ring.lostBlocks(); }

void stop(void* device) {
    self(device).ring.stop();
    self(device).playing = false;
    self(device).stops += 1;
}

void close(void* device) {
    if (last == device) last = nullptr;
    delete static_cast<FakeDevice*>(device);
}

const SoundBackend kFake{open, ring, play, playCursor, lostBlocks, stop, close};

}  // namespace

size_t FakeDevice::lockCount() {
    std::lock_guard<std::mutex> hold(mutex);
    return lockedBlocks.size();
}

std::vector<int> FakeDevice::locks() {
    std::lock_guard<std::mutex> hold(mutex);
    return lockedBlocks;
}

bool FakeDevice::waitForLocks(size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (lockCount() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void FakeDevice::play(uint32_t bytes, std::vector<uint8_t>& heard) {
    const size_t at = heard.size();
    // Appends after what was heard earlier. The resize may move the storage, so the pointer is
    // taken only after it.
    heard.resize(at + bytes);
    ring.play(heard.data() + at, bytes);
}

const SoundBackend& fakeBackend() { return kFake; }

FakeBackendScript& fakeScript() {
    static FakeBackendScript script;
    return script;
}

FakeDevice* lastFakeDevice() { return last; }

}  // namespace kel::test
