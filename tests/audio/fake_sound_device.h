// A sound device driven by the test: the test plays bytes from the ring (as a
// device callback would) and sees every block the renderer locks.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "audio/cursor_ring.h"
#include "audio/sound_device.h"

namespace kel::test {

struct FakeDevice {
    FakeDevice(uint32_t ringBytes, uint32_t blockBytes) : ring(ringBytes, blockBytes), blockBytes(blockBytes) {}

    CursorRing ring;
    uint32_t blockBytes;
    std::atomic<bool> playing{false};
    std::atomic<int> stops{0};

    std::mutex mutex;
    std::vector<int> lockedBlocks;  // every block the renderer locked, in order

    size_t lockCount();
    std::vector<int> locks();
    // Waits (at most a second) until `count` blocks have been locked.
    bool waitForLocks(size_t count);
    // Plays `bytes` from the ring into `heard`.
    void play(uint32_t bytes, std::vector<uint8_t>& heard);
};

// How the next open and play of the fake backend end.
struct FakeBackendScript {
    std::string openError;  // non-empty: open fails with it
    std::string playError;  // non-empty: play fails with it
};

// The fake backend; `device` after open is the FakeDevice it made.
const SoundBackend& fakeBackend();
FakeBackendScript& fakeScript();
FakeDevice* lastFakeDevice();

}  // namespace kel::test
