// The looping ring of a sound device that pulls its samples (a callback
// asking for the next bytes): the device reads at the play cursor and moves
// it on; the renderer writes whole blocks behind it.
//
// The two sides never touch the same block at once. The writer announces the
// block it locks and then looks at the cursor; the reader publishes the cursor
// and then looks at the writer's block. With both steps sequentially
// consistent, at least one side sees the other: a lock of the block under the
// cursor is refused (the renderer then writes nothing), and a block that is
// being written when the cursor reaches it is played as silence. Both happen
// only when the writer has fallen a whole ring behind.
//
// Every block entered before it was written again since the cursor last left
// it (played stale, or as silence) is counted as lost: a writer that falls
// behind, however far, is seen.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/ring.h"

namespace kel {

class CursorRing {
public:
    // ringBytes: a whole number (at least one) of blocks of blockBytes > 0.
    CursorRing(uint32_t ringBytes, uint32_t blockBytes);

    RingAccess access();

    // Around the device's playback: start moves the cursor to byte 0. While
    // stopped, every block may be written (the pre-fill writes block 0).
    void start() {
        cursor_.store(0);
        lostBlocks_.store(0);
        reading_.store(true);
    }
    void stop() { reading_.store(false); }
    uint32_t playCursor() const { return cursor_.load(); }

    // The device side: copies `bytes` from the cursor on into `out`, wrapping
    // at the end of the ring, and advances the cursor.
    void play(uint8_t* out, uint32_t bytes);

    uint32_t size() const { return size_; }

    // Blocks the cursor entered before they were written, since start.
    uint64_t lostBlocks() const { return lostBlocks_.load(); }

private:
    bool lock(uint32_t offset, uint32_t bytes, RingRegion* region);
    void unlock();

    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t size_;
    uint32_t blockBytes_;
    std::atomic<uint32_t> cursor_{0};
    std::atomic<bool> reading_{false};
    std::atomic<int64_t> writingBlock_{-1};  // -1: none
    // Per block: written since the cursor last left it.
    std::unique_ptr<std::atomic<bool>[]> written_;
    std::atomic<uint64_t> lostBlocks_{0};
};

}  // namespace kel
