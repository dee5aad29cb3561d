// Level statistics of a rendered stream.
#pragma once
#include <cmath>
#include <cstdint>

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
    void add(const int16_t* interleaved, uint64_t count);
    static double dbfs(double level) { return level > 0 ? 20.0 * std::log10(level / 32768.0) : -INFINITY; }
    double peakDbfs() const { return dbfs(peak); }
    double rmsDbfs() const { return samples ? dbfs(std::sqrt(sumSquares / static_cast<double>(samples))) : -INFINITY; }
};

}  // namespace zul
