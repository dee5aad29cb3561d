// Feeds arbitrary bytes to the WAV reader: it either refuses them with an
// InputError or returns the samples of a data chunk that lies in the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/session/wav_reader.h"
#include "tools/session/input_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        const std::vector<int16_t> samples = zul::parseMonoWav("fuzz.wav", bytes);
        if (44 + 2 * samples.size() > size) std::abort();  // more samples than the file holds
    } catch (const zul::InputError&) {
    }
    return 0;
}
