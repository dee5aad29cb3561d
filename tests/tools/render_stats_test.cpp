#include "tools/session/render_stats.h"

#include <gtest/gtest.h>

#include <vector>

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
