/*
 * Serves ranges of one zero-filled heap buffer, each as a single region that never wraps.
 */
#include "engine/memory_ring.h"

namespace kel {

MemoryRing::MemoryRing(uint32_t bytes) : bytes_(std::make_unique<uint8_t[]>(bytes)), size_(bytes) {}

RingAccess MemoryRing::access() {
    RingAccess access;
    // The ring must stay at this address while the access is in use.
    access.context = this;
    access.lock = [](void* context, uint32_t offset, uint32_t bytes, RingRegion* region) {
        auto* ring = static_cast<MemoryRing*>(context);
        // Subtracts because offset + bytes could wrap: 8 + 0xFFFFFFFF gives 7.
        if (offset > ring->size_ || bytes > ring->size_ - offset) return false;
        ring->locks_ += 1;
        *region = RingRegion{ring->bytes_.get() + offset, bytes, nullptr, 0};
        return true;
    };
    access.unlock = [](void*, const RingRegion*) {};
    return access;
}

}  // namespace kel
