// Level statistics of a rendered stream.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace zul {

struct RenderStats {
    uint64_t samples = 0;
    uint64_t clipped = 0;  // samples at the +-32760 clamp
    uint64_t firstClipped = 0;  // index of the first of them, when there is one
    int peak = 0;
    double sumSquares = 0;

    // The squares of one call are summed exactly in integers (a call holds
    // far fewer than 2^33 samples), which also keeps the loop free of a
    // floating-point chain from sample to sample.
    void add(const int16_t* interleaved, uint64_t count) {
        uint64_t squares = 0;
        uint64_t clippedHere = 0;
        int callPeak = peak;
        for (uint64_t i = 0; i < count; ++i) {
            const int v = interleaved[i];
            const int magnitude = std::abs(v);
            callPeak = magnitude > callPeak ? magnitude : callPeak;
            clippedHere += magnitude >= 32760;
            squares += static_cast<uint64_t>(v * v);
        }
        if (clippedHere > 0 && clipped == 0) {
            uint64_t i = 0;
            while (std::abs(interleaved[i]) < 32760) ++i;
            firstClipped = samples + i;
        }
        clipped += clippedHere;
        peak = callPeak;
        sumSquares += static_cast<double>(squares);
        samples += count;
    }
    static double dbfs(double level) { return level > 0 ? 20.0 * std::log10(level / 32768.0) : -INFINITY; }
    double peakDbfs() const { return dbfs(peak); }
    double rmsDbfs() const { return samples ? dbfs(std::sqrt(sumSquares / static_cast<double>(samples))) : -INFINITY; }
};

}  // namespace zul
