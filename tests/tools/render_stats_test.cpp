#include "tools/session/render_stats.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/avx_dispatch.h"

namespace zul {
namespace {

// Statistics gathered over several calls equal those of one pass over all
// the samples: the peak, the clipped samples and where the first one is, and
// the exact sum of squares.
TEST(RenderStats, CallsAddUpToOnePassOverTheSamples) {
    RenderStats stats;
    const std::vector<int16_t> first{3, -4, 100, -200};
    const std::vector<int16_t> second{-32760, 5, 32760, -32767};
    stats.add(first.data(), first.size());
    stats.add(second.data(), second.size());
    EXPECT_EQ(stats.samples, 8u);
    EXPECT_EQ(stats.peak, 32767);
    EXPECT_EQ(stats.clipped, 3u);
    EXPECT_EQ(stats.firstClipped, 4u);
    const double squares = 9 + 16 + 10000 + 40000 + 2.0 * 32760 * 32760 + 25 + 32767.0 * 32767;
    EXPECT_EQ(stats.sumSquares, squares);
    EXPECT_DOUBLE_EQ(stats.rmsDbfs(), RenderStats::dbfs(std::sqrt(squares / 8)));
}

// Every sample value, -32768 included, over a length that leaves a tail
// after the vector loop, by the vector code and the baseline code alike.
TEST(RenderStats, LongCallsMatchASampleBySampleSum) {
    std::vector<int16_t> samples;
    for (int v = -32768; v <= 32767; v += 7) samples.push_back(static_cast<int16_t>(v));
    samples.push_back(-32768);
    double squares = 0;
    uint64_t clipped = 0;
    for (const int16_t v : samples) {
        squares += static_cast<double>(v) * v;
        clipped += std::abs(v) >= 32760;
    }
    auto stats = [&] {
        RenderStats s;
        s.add(samples.data(), samples.size());
        return s;
    };
    std::vector<RenderStats> runs{stats()};
#ifdef KEL_AVX_DISPATCH
    kel::allowVectorCode(kel::VectorCode::Baseline);
    runs.push_back(stats());
    kel::allowVectorCode(kel::VectorCode::Avx512);
#endif
    for (const RenderStats& s : runs) {
        EXPECT_EQ(s.peak, 32768);
        EXPECT_EQ(s.clipped, clipped);
        EXPECT_EQ(s.firstClipped, 0u);
        EXPECT_EQ(s.sumSquares, squares);
    }
}

TEST(RenderStats, SilenceHasNoLevel) {
    RenderStats stats;
    const std::vector<int16_t> silence(1000, 0);
    stats.add(silence.data(), silence.size());
    EXPECT_EQ(stats.peak, 0);
    EXPECT_EQ(stats.clipped, 0u);
    EXPECT_EQ(stats.peakDbfs(), -INFINITY);
    EXPECT_EQ(stats.rmsDbfs(), -INFINITY);
}

}  // namespace
}  // namespace zul
