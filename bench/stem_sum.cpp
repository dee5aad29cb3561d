// How far the stems of zul render --stems sum from the mix, in 16-bit steps,
// over the samples where the mix does not clip: the largest and the RMS
// difference. Usage: stem_sum MIX.wav STEM.wav...
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<int16_t> samplesOf(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Skips a 44-byte header without parsing it and drops an odd last byte: 49 bytes give 2
    // samples, 44 or fewer give none.
    std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    // Low byte first; the casts to uint8_t keep a negative char from sign-extending over the high
    // byte.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[44 + 2 * i]) | (static_cast<uint8_t>(bytes[45 + 2 * i]) << 8));
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: stem_sum MIX.wav STEM.wav...\n");
        return 2;
    }
    const std::vector<int16_t> mix = samplesOf(argv[1]);
    // Wider than the samples, since a partial sum can leave 16 bits where the mix does not: 30000
    // + 10000 - 20000 passes through 40000.
    std::vector<int64_t> sum(mix.size(), 0);
    for (int i = 2; i < argc; ++i) {
        const std::vector<int16_t> stem = samplesOf(argv[i]);
        if (stem.size() != mix.size()) {
            std::fprintf(stderr, "%s: %zu samples, the mix has %zu\n", argv[i], stem.size(), mix.size());
            return 1;
        }
        for (size_t j = 0; j < mix.size(); ++j) sum[j] += stem[j];
    }
    int64_t largest = 0;
    double squares = 0;
    uint64_t counted = 0;
    for (size_t j = 0; j < mix.size(); ++j) {
        // convertSample saturates at 32760 either way, so a mix sample there may have lost level
        // that the stems still carry.
        if (mix[j] >= 32760 || mix[j] <= -32760) continue;
        const int64_t difference = sum[j] - mix[j];
        largest = std::max(largest, difference < 0 ? -difference : difference);
        squares += static_cast<double>(difference) * static_cast<double>(difference);
        ++counted;
    }
    // The bound is half a rounding step per stem, so 3 stems print 1.5; with no sample counted the
    // RMS prints as 0 instead of dividing by zero.
    std::printf("%d stems, %llu samples not clipped: largest difference %lld steps, RMS %.4f steps (bound %.1f)\n", argc - 2,
                static_cast<unsigned long long>(counted), static_cast<long long>(largest),
                counted ? std::sqrt(squares / static_cast<double>(counted)) : 0.0, (argc - 2) / 2.0);
    return 0;
}
