/*
 * Checks the vector mixing loops against plain one-sample loops, comparing the output bit for bit.
 * For each length, random input and a random starting output are drawn, and the reference loops
 * run on copies of that start. Each version under test then runs on the same start and must give
 * the same bytes. The loops add into their output, so it has to be reset to the start before every
 * call.
 */
#include "engine/mix_loops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace kel::mix {
namespace {

// Each loop, one sample at a time, as every version must compute it.
void referenceMono(float* out, const float* in, double right, double left, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) {
        // The double gain makes the product and the sum double, so the value is narrowed once, at
        // the end; float steps in between could change the last bit.
        out[2 * j] = toFloat(right * in[j] + out[2 * j]);
        out[2 * j + 1] = toFloat(left * in[j] + out[2 * j + 1]);
    }
}

void referenceStereo(float* out, const float* in, double right, double left, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) {
        out[2 * j] = toFloat(right * in[2 * j] + out[2 * j]);
        out[2 * j + 1] = toFloat(left * in[2 * j + 1] + out[2 * j + 1]);
    }
}

// Here the length counts single samples, so interleaved stereo passes twice its frames.
void referenceScaled(float* to, const float* from, double g, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) to[j] = toFloat(g * from[j] + to[j]);
}

std::vector<float> randomSamples(std::mt19937& random, size_t count) {
    std::uniform_real_distribution<float> sample(-40000.0f, 40000.0f);
    std::vector<float> v(count);
    for (float& x : v) x = sample(random);
    // Signed zeros and values whose sum rounds to a tie in float.
    if (count > 3) v[1] = -0.0f, v[2] = 0.0f, v[3] = 16777217.0f;
    return v;
}

// Comparing bytes tells -0.0 from 0.0, which == would call equal. The empty test keeps a possibly
// null data() out of memcmp at zero frames.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Every version of the loops (the pairs of lanes, and AVX where the processor
// has it) against the one-sample statement, bit for bit, for every length
// up to two vectors and their tails.
TEST(MixLoops, EveryVersionMatchesTheOneSampleStatement) {
    std::mt19937 random(7);
    // Unequal right and left gains make swapped channels show up as a mismatch.
    const double right = 0.3535533845424652, left = 0.7071067811865476, gain = -1.25;
    for (int32_t frames = 0; frames <= 19; ++frames) {
        // Sized for stereo; the mono loops read only the first half.
        const std::vector<float> in = randomSamples(random, 2 * static_cast<size_t>(frames));
        const std::vector<float> start = randomSamples(random, 2 * static_cast<size_t>(frames));

        std::vector<float> mono = start, stereo = start, scaled = start;
        referenceMono(mono.data(), in.data(), right, left, frames);
        referenceStereo(stereo.data(), in.data(), right, left, frames);
        referenceScaled(scaled.data(), in.data(), gain, 2 * frames);

        std::vector<float> out = start;
        lanes::mixMono(out.data(), in.data(), right, left, frames);
        EXPECT_TRUE(sameBits(out, mono)) << "pairs, mono, " << frames << " frames";
        out = start;
        lanes::mixStereo(out.data(), in.data(), right, left, frames);
        EXPECT_TRUE(sameBits(out, stereo)) << "pairs, stereo, " << frames << " frames";
        out = start;
        lanes::addScaled(out.data(), in.data(), gain, 2 * frames);
        EXPECT_TRUE(sameBits(out, scaled)) << "pairs, scaled, " << 2 * frames << " samples";
#ifdef KEL_AVX_DISPATCH
        // Without AVX these calls could fault; the pair versions have already been checked for
        // this length.
        if (!avxAvailable()) continue;
        out = start;
        avx::mixMono(out.data(), in.data(), right, left, frames);
        EXPECT_TRUE(sameBits(out, mono)) << "AVX, mono, " << frames << " frames";
        out = start;
        avx::mixStereo(out.data(), in.data(), right, left, frames);
        EXPECT_TRUE(sameBits(out, stereo)) << "AVX, stereo, " << frames << " frames";
        out = start;
        avx::addScaled(out.data(), in.data(), gain, 2 * frames);
        EXPECT_TRUE(sameBits(out, scaled)) << "AVX, scaled, " << 2 * frames << " samples";
#endif
    }
}

}  // namespace
}  // namespace kel::mix
