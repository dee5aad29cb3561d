// What the block renderer needs from the output ring: a writable region for a
// byte range, and its release. Sound devices and the offline renderer each
// provide one.
#pragma once
#include <cstdint>

namespace kel {

struct RingRegion {
    uint8_t* first = nullptr;
    uint32_t firstBytes = 0;
    uint8_t* second = nullptr;  // handed back untouched if a platform reports one
    uint32_t secondBytes = 0;
};

struct RingAccess {
    void* context = nullptr;
    bool (*lock)(void* context, uint32_t offset, uint32_t bytes, RingRegion* region) = nullptr;
    void (*unlock)(void* context, const RingRegion* region) = nullptr;
};

}  // namespace kel
