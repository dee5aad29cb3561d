// An in-memory ring of blocks for offline rendering and tests.
#pragma once
#include <cstdint>
#include <memory>

#include "engine/ring.h"

namespace kel {

class MemoryRing {
public:
    explicit MemoryRing(uint32_t bytes);
    RingAccess access();
    const uint8_t* data() const { return bytes_.get(); }
    uint32_t size() const { return size_; }
    uint32_t lockCount() const { return locks_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t size_;
    uint32_t locks_ = 0;
};

}  // namespace kel
