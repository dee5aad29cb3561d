// Building envelope definitions into per-sample tables at init.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "modules/generator/generator_envelope.h"
#include "tests/modules/generator/generator_fixture.h"

namespace kel::test {
namespace {

using GeneratorEnvelopes = GeneratorTest;

// A segment's length is truncated to whole frames per row before it is multiplied by the row
// count, and one sample is then added. For the first envelope 4562 * 30/127 = 1077.6 gives 1077 +
// 1 = 1078. For the 64-row one 4562 * 63/127 = 2263.04 gives 2263 * 64 + 1 = 144833, which is why
// index 144833 is already the first sample of its second segment.
TEST_F(GeneratorEnvelopes, EmbeddedModuleOneBuildsBothEnvelopes) {
    std::vector<uint8_t> block = moduleOneData();
    ASSERT_EQ(block.size(), 33u);
    start(block, rowWith({}));
    const Envelope& decay = g().envelopes[0];
    const Envelope& swell = g().envelopes[1];
    EXPECT_EQ(decay.sampleCount, 1078 + 3485);
    EXPECT_EQ(swell.sampleCount, 144833 + 147073);
    EXPECT_EQ(decay.capacity, 4562 + 256);
    EXPECT_EQ(swell.capacity, 64 * 4562 + 256);
    EXPECT_EQ(decay.samples[0], 1.0f);
    // The inner point is stored twice: last of one segment, first of the next.
    EXPECT_EQ(decay.samples[1077], decay.samples[1078]);
    EXPECT_NEAR(decay.samples[1078], 35 / 127.0, 1e-6);
    EXPECT_NEAR(decay.samples[4562], 0.0, 1e-6);
    EXPECT_NEAR(swell.samples[0], 63 / 127.0, 1e-6);
    EXPECT_NEAR(swell.samples[144833], 124 / 127.0, 1e-6);
    for (int j = 2; j < kEnvelopeCount; ++j) {
        EXPECT_EQ(g().envelopes[j].samples, nullptr);
        EXPECT_EQ(g().envelopes[j].sampleCount, 0);
    }
}

// The first sample is compared exactly, the last within the tolerance, because it is reached by
// accumulated steps.
struct TwoPointCase {
    const char* name;
    int index;
    uint8_t bipolar;
    int32_t expectedCount;
    float first;
    float last;
    double tolerance;
};

TEST_F(GeneratorEnvelopes, FullSpanRunsFromFirstToLastLevel) {
    const TwoPointCase cases[] = {
        {"one row, unipolar", 0, 0, 4562, 1.0f, 0.0f, 1e-13},
        {"one row, bipolar", 3, 127, 4562, 1.0f, -1.0f, 1e-6},
        {"custom wave", 15, 0, 2048, 32760.0f, -32760.0f, 0.01},
    };
    for (const TwoPointCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Envelope 15 maps levels upside down and to both signs even with the bipolar byte 0:
        // level 0 becomes 32760 and level 127 becomes -32760. Swapping the levels makes all three
        // cases fall.
        const uint8_t top = c.index == 15 ? 0 : 127;
        const uint8_t bottom = c.index == 15 ? 127 : 0;
        Envelope envelope;
        const std::vector<uint8_t> block = envelopeData({{c.index, 1, c.bipolar, {{0, top}, {127, bottom}}}});
        buildEnvelope(envelope, c.index, envelopeLayout(block.data()).definitions[c.index], kRowFrames);
        ASSERT_EQ(envelope.sampleCount, c.expectedCount);
        EXPECT_EQ(envelope.samples[0], c.first);
        EXPECT_NEAR(envelope.samples[c.expectedCount - 1], c.last, c.tolerance);
        if (c.index == 0) {
            EXPECT_NE(envelope.samples[c.expectedCount - 1], 0.0f);  // the running sum misses 0
        }
    }
}

TEST_F(GeneratorEnvelopes, OnePointHasAnEmptyTableAndNoPointsNoTable) {
    // One point forms no segment, so the count is 0 although a table is allocated. Code that plays
    // an envelope must therefore check the count, not just the pointer.
    start(envelopeData({{2, 1, 0, {{10, 100}}}}), rowWith({}));
    EXPECT_NE(g().envelopes[2].samples, nullptr);
    EXPECT_EQ(g().envelopes[2].sampleCount, 0);
    EXPECT_EQ(g().envelopes[3].samples, nullptr);
}

TEST_F(GeneratorEnvelopes, ZeroRowsGiveOneSamplePerSegment) {
    // With 0 rows the scaled length vanishes and only the extra sample of a segment remains,
    // holding its starting level. The last point's level 64 is never stored.
    start(envelopeData({{0, 0, 0, {{0, 127}, {64, 0}, {127, 64}}}}), rowWith({}));
    ASSERT_EQ(g().envelopes[0].sampleCount, 2);
    EXPECT_EQ(g().envelopes[0].samples[0], 1.0f);
    EXPECT_EQ(g().envelopes[0].samples[1], 0.0f);
}

// Ordered times within 0..127 never need more than the nominal length plus
// the spare samples, so no segment is ever cut short; the worst case is 255
// points, 254 of them at one time.
TEST_F(GeneratorEnvelopes, OrderedDefinitionsFitTheirCapacity) {
    // The fixed seed makes a failing trial number reproducible.
    std::mt19937 random(1234);
    for (int trial = 0; trial < 300; ++trial) {
        const int j = trial % 16;
        const int count = trial < 16 ? 255 : 1 + static_cast<int>(random() % 255);
        std::vector<std::pair<uint8_t, uint8_t>> points;
        for (int p = 0; p < count; ++p) {
            const uint8_t time = trial < 16 ? (p + 1 == count ? 127 : 0) : static_cast<uint8_t>(random() % 128);
            points.push_back({time, static_cast<uint8_t>(random() % 256)});
        }
        // Only times are ordered, since levels do not affect the count. Unsorted times would
        // produce backward segments, which the expected sum below does not model.
        std::sort(points.begin(), points.end(), [](auto a, auto b) { return a.first < b.first; });
        const uint8_t rows = static_cast<uint8_t>(random() % 8);
        // A 40-frame row makes short gaps truncate to nothing: 40 * 3/127 = 0.94 leaves just the
        // extra sample.
        const int32_t rowFrames = trial % 3 == 0 ? 40 : trial % 3 == 1 ? 4562 : 44100;
        const std::vector<uint8_t> block = envelopeData({{j, rows, static_cast<uint8_t>(random() % 256), points}});
        Envelope envelope;
        buildEnvelope(envelope, j, envelopeLayout(block.data()).definitions[j], rowFrames);
        int64_t segments = 0;
        for (int p = 0; p + 1 < count; ++p) {
            const double dt = points[p + 1].first - points[p].first;
            // Slightly less than 1/127, so a full span of 4562 frames truncates to 4561 and the
            // extra sample brings it to 4562.
            const double k = 0.007874015718698502;
            // Envelope 15 ignores rows and row length, and adds its 1 before truncating.
            segments += j == 15 ? static_cast<int64_t>(dt * k * 2048 + 1)
                                : static_cast<int64_t>(rowFrames * (dt * k)) * rows + 1;
        }
        // A segment cut short by the capacity would make the count fall below this sum.
        ASSERT_EQ(envelope.sampleCount, segments) << "trial " << trial;
        ASSERT_LE(envelope.sampleCount, envelope.capacity) << "trial " << trial;
    }
}

// Times out of order break the format; the builder still stays inside its
// table: a backward segment adds nothing.
TEST_F(GeneratorEnvelopes, BackwardTimesAddNothing) {
    // The step from 127 back to 0 is skipped, so the table starts with the rising segment at level
    // 0 and has one full span of 4562 samples.
    const std::vector<uint8_t> block = envelopeData({{0, 1, 0, {{127, 127}, {0, 0}, {127, 127}}}});
    Envelope envelope;
    buildEnvelope(envelope, 0, envelopeLayout(block.data()).definitions[0], kRowFrames);
    EXPECT_EQ(envelope.sampleCount, 4562);
    EXPECT_EQ(envelope.samples[0], 0.0f);
}

TEST_F(GeneratorEnvelopes, ResetParksEverySlotAtTheEnd) {
    start(moduleOneData(), rowWith({{1, 0}, {4, 0x11}}));
    for (const ModSlot& slot : g().slots) {
        // One below the int32 maximum, so a slot that advances before it reads can step once
        // without overflow. The row names envelopes 0 and 1, yet no slot points to one before
        // rendering starts.
        EXPECT_EQ(slot.position, 2147483646);
        EXPECT_EQ(slot.envelope, nullptr);
    }
}

}  // namespace
}  // namespace kel::test
