// Feeds arbitrary bytes to zul's sound file reading (libsndfile, the mix
// down, the resampler and the rounding): it either refuses them with an
// InputError or returns a sound within the bound it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/session/sample_file.h"
#include "tools/session/input_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint64_t kMaxSamples = 1 << 22;
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        const std::vector<int16_t> samples = zul::decodeSampleFile("fuzz.snd", bytes, kMaxSamples);
        if (samples.empty() || samples.size() > kMaxSamples) std::abort();
    } catch (const zul::InputError&) {
    }
    return 0;
}
