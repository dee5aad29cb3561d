#include "audio/cursor_ring.h"

#include <cstring>

namespace kel {

CursorRing::CursorRing(uint32_t ringBytes, uint32_t blockBytes)
    : bytes_(std::make_unique<uint8_t[]>(ringBytes)),
      size_(ringBytes),
      blockBytes_(blockBytes),
      written_(std::make_unique<std::atomic<bool>[]>(blockBytes ? ringBytes / blockBytes : 0)) {}

RingAccess CursorRing::access() {
    RingAccess access;
    access.context = this;
    access.lock = [](void* context, uint32_t offset, uint32_t bytes, RingRegion* region) {
        return static_cast<CursorRing*>(context)->lock(offset, bytes, region);
    };
    access.unlock = [](void* context, const RingRegion*) { static_cast<CursorRing*>(context)->unlock(); };
    return access;
}

bool CursorRing::lock(uint32_t offset, uint32_t bytes, RingRegion* region) {
    // Only whole blocks inside the ring are handed out.
    if (blockBytes_ == 0 || offset % blockBytes_ != 0 || bytes != blockBytes_ || offset >= size_ ||
        bytes > size_ - offset)
        return false;
    const int64_t block = offset / blockBytes_;
    writingBlock_.store(block);
    if (reading_.load() && cursor_.load() / blockBytes_ == block) {
        writingBlock_.store(-1);
        return false;
    }
    *region = RingRegion{bytes_.get() + offset, bytes, nullptr, 0};
    return true;
}

void CursorRing::unlock() {
    const int64_t block = writingBlock_.load();
    if (block >= 0) written_[block].store(true);
    writingBlock_.store(-1);
}

void CursorRing::play(uint8_t* out, uint32_t bytes) {
    uint32_t position = cursor_.load();
    while (bytes > 0) {
        // One piece never crosses a block boundary or the end of the ring.
        const uint32_t block = position / blockBytes_;
        uint32_t piece = (block + 1) * blockBytes_ - position;
        if (piece > bytes) piece = bytes;
        cursor_.store(position);
        const bool entering = position % blockBytes_ == 0;
        const bool beingWritten = writingBlock_.load() == block;
        if (entering && (beingWritten || !written_[block].load())) lostBlocks_.fetch_add(1);
        if (beingWritten)
            std::memset(out, 0, piece);
        else
            std::memcpy(out, bytes_.get() + position, piece);
        out += piece;
        bytes -= piece;
        position += piece;
        // Left behind: stale until written again. Marked before the cursor
        // moves on, so that a writer who sees it gone marks it written after.
        if (position % blockBytes_ == 0) written_[block].store(false);
        if (position >= size_) position = 0;
    }
    cursor_.store(position);
}

}  // namespace kel
