// Rendering: oscillators, voices, combination, slots, glide, filter, volume
// and declick, observed through the module's operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/exact_math.h"
#include "modules/generator/generator_envelope.h"
#include "modules/generator/generator_ops.h"
#include "tests/modules/generator/generator_fixture.h"

namespace kel::test {
namespace {

constexpr int kSettled = 142;  // first frame after a note start that the declick leaves alone

using GeneratorRender = GeneratorTest;

// Oscillator 1 with the given shape byte at 0 Hz (note byte 13): a constant.
std::vector<uint8_t> standingRow(uint8_t osc1Wave) {
    std::vector<uint8_t> row = plainSineRow(13);
    row[0] = osc1Wave;
    return row;
}

TEST_F(GeneratorRender, BypassedSineIsCleanFromThe143rdFrame) {
    start(envelopeData({}), plainSineRow(74));
    set(plainSineRow(74));
    const std::vector<float> out = render(44100);
    const float* sine = waveTable(WaveSine);
    const double step = player.inverseSampleRate;
    float phase = 0;
    int risingCrossings = 0;
    for (int n = 0; n < 44100; ++n) {
        const float plain = sine[wrappedIndex(static_cast<double>(phase) * 2048.0, 2047)];
        if (n >= kSettled) {
            ASSERT_EQ(out[n], plain) << "frame " << n;
        }
        if (n == kSettled - 1) {
            EXPECT_NE(out[n], plain);
        }
        phase = static_cast<float>(phase + step * static_cast<double>(note(74)));
        if (n > 0 && out[n - 1] < 0 && out[n] >= 0) ++risingCrossings;
    }
    EXPECT_NEAR(risingCrossings, 440, 1);
    EXPECT_NEAR(*std::max_element(out.begin() + kSettled, out.end()), 32760.0f, 0.01f);
    EXPECT_EQ(g().lastFrequency, note(74));
}

// After reset the output rises out of 0; after a note start it leaves the
// previous output; both over 142 frames.
TEST_F(GeneratorRender, DeclickSmoothsTheFirst142Frames) {
    struct Case {
        const char* name;
        bool noteStart;
        float from;
        float to;
    };
    for (const Case& c : {Case{"after reset", false, 0.0f, 32760.0f}, Case{"after note start", true, 32760.0f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        start(envelopeData({}), standingRow(18));  // square, bypassed: 32760 at phase 0
        if (c.noteStart) {
            render(300);
            set(standingRow(17));  // sine at phase 0: 0
        }
        std::vector<float> out = render(kSettled);
        EXPECT_GT(g().declickWeight, 0.0f);  // the 142nd frame still mixed (weight about 0.006)
        const std::vector<float> rest = render(300 - kSettled);
        out.insert(out.end(), rest.begin(), rest.end());
        EXPECT_NEAR(out[0], c.from + (c.to - c.from) * (1 - 0.993), 0.01);
        for (int n = 1; n < kSettled; ++n) ASSERT_LE(std::fabs(out[n] - c.to), std::fabs(out[n - 1] - c.to));
        EXPECT_NE(out[20], c.to);
        for (int n = kSettled; n < 300; ++n) ASSERT_EQ(out[n], c.to);
        EXPECT_LT(g().declickWeight, -1.0f);  // keeps falling, unclamped
    }
}

TEST_F(GeneratorRender, VolumeScalesUnlessFull) {
    start(envelopeData({}), plainSineRow(74));
    set(plainSineRow(74));
    const std::vector<float> full = render(600);
    for (uint8_t volume : {0, 128}) {
        start(envelopeData({}), plainSineRow(74));
        std::vector<uint8_t> row = plainSineRow(74);
        row[6] = volume;
        set(row);
        const std::vector<float> out = render(600);
        for (int n = kSettled; n < 600; ++n)
            ASSERT_EQ(out[n], static_cast<float>(full[n] * static_cast<double>(g().volume)));
    }
}

TEST_F(GeneratorRender, ChordVoicesAddUp) {
    start(envelopeData({}), plainSineRow(74));
    set(plainSineRow(74));
    const std::vector<float> single = render(1000);
    for (int voices : {2, 3}) {
        SCOPED_TRACE(voices);
        start(envelopeData({}), plainSineRow(74), static_cast<uint8_t>(voices));
        std::vector<uint8_t> row = plainSineRow(74);
        row[16] = row[18] = 74;
        set(row);
        EXPECT_EQ(g().activeVoices, voices);
        const std::vector<float> out = render(1000);
        for (int n = kSettled; n < 1000; ++n) ASSERT_EQ(out[n], static_cast<float>(voices * static_cast<double>(single[n])));
    }
}

TEST_F(GeneratorRender, EqualHarmonicWeightsAtByte127) {
    start(envelopeData({}), standingRow(18));
    set(rowWith({{8, 127}}));
    const RenderConstants rc = renderConstants(g());
    for (int k = 1; k < 8; ++k) EXPECT_EQ(rc.weights[k], 1.0f);
    EXPECT_EQ(render(200)[199], 8 * 32760.0f);  // every multiple of index 0 is the square's top

    start(envelopeData({}), plainSineRow(74));
    std::vector<uint8_t> row = plainSineRow(74);
    row[8] = 127;
    set(row);
    render(400);
    const float* sine = waveTable(WaveSine);
    const uint32_t i = wrappedIndex(static_cast<double>(g().phase[0][0]) * 2048.0, 2047);
    g().declickWeight = -1;  // phase above is the one the next frame reads
    const float next = render(1)[0];
    double expected = 0;
    for (uint32_t k = 1; k <= 8; ++k) expected += sine[(k * i) & 2047];
    EXPECT_NEAR(next, expected, 0.01);
}

struct CombineCase {
    const char* name;
    uint8_t osc2Wave;
    int mode;  // 0 alone, 1 sum, 2 difference, 3 ring
};

// Oscillator 2 identical to oscillator 1 (same shape, no detune, level 1).
TEST_F(GeneratorRender, OscillatorsCombineBySumDifferenceOrRing) {
    const CombineCase cases[] = {
        {"shape 0 is off", 0, 0}, {"shape 0 ignores subtract", 8, 0}, {"shape 0 ignores ring", 16, 0},
        {"sum", 1, 1},            {"subtract", 9, 2},                 {"ring", 17, 3},
        {"subtract wins over ring", 25, 2},
    };
    start(envelopeData({}), plainSineRow(74));
    set(plainSineRow(74));
    const std::vector<float> single = render(1000);
    for (const CombineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> row = plainSineRow(74);
        row[3] = c.osc2Wave;
        start(envelopeData({}), row);
        set(row);
        const std::vector<float> out = render(1000);
        for (int n = kSettled; n < 1000; ++n) {
            const double s = single[n];
            switch (c.mode) {
                case 0: ASSERT_EQ(out[n], single[n]); break;
                case 1: ASSERT_EQ(out[n], static_cast<float>(2 * s)); break;
                case 2: ASSERT_EQ(out[n], 0.0f); break;
                case 3: ASSERT_NEAR(out[n], s * s / 32760, 0.01); break;
            }
        }
    }
}

TEST_F(GeneratorRender, RingOfTwoFullSinesStaysInRange) {
    std::vector<uint8_t> row = plainSineRow(74);
    row[3] = 17;
    row[5] = 0;  // oscillator 2 half a semitone flat
    start(envelopeData({}), row);
    set(row);
    const std::vector<float> out = render(44100);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 32760.0f);
    EXPECT_GT(peak, 30000.0f);
}

// Envelope 0: one row from 1.0 down to 0; envelope 2: a single point.
std::vector<uint8_t> slotData() {
    return envelopeData({{0, 1, 0, {{0, 127}, {127, 0}}}, {2, 1, 0, {{5, 60}}}});
}

TEST_F(GeneratorRender, LoopingSlotRepeatsEveryEnvelopeLength) {
    std::vector<uint8_t> row = standingRow(18);
    row[1] = 0x10;  // oscillator-1 level follows envelope 0, looping
    start(slotData(), row);
    set(row);
    const std::vector<float> out = render(3 * kRowFrames + kSettled);
    for (int n = kSettled; n < kSettled + kRowFrames; ++n) {
        ASSERT_EQ(out[n + kRowFrames], out[n]) << n;
        ASSERT_EQ(out[n + 2 * kRowFrames], out[n]) << n;
    }
    // Frame n reads sample n + 1, so the wrap back to the top falls on frame 4561.
    EXPECT_GT(out[kRowFrames - 1] - out[kRowFrames - 2], 30000.0f);
}

TEST_F(GeneratorRender, SlotsAdvanceBeforeTheyRead) {
    start(slotData(), rowWith({{1, 0}, {4, 0x10}, {2, 0x20}}));
    const Envelope& decay = g().envelopes[0];
    render(1);
    // After reset: one-shot on its last sample, looping back at sample 0.
    EXPECT_EQ(g().slots[SlotOsc1Level].value, decay.samples[kRowFrames - 1]);
    EXPECT_EQ(g().slots[SlotOsc2Level].position, 0);
    EXPECT_EQ(g().slots[SlotOsc2Level].value, 1.0f);
    render(99);
    const int32_t freePosition = g().slots[SlotOsc1Pitch].position;
    set(rowWith({{14, 50}}));
    render(1);
    EXPECT_EQ(g().slots[SlotOsc1Level].position, 1);
    EXPECT_EQ(g().slots[SlotOsc1Level].value, decay.samples[1]);
    EXPECT_EQ(g().slots[SlotOsc1Pitch].position, kRowFrames - 1);  // free-running: parked at its end, not restarted
    EXPECT_EQ(freePosition, kRowFrames - 1);
}

// A slot on a one-point envelope (no samples) reads as a slot without
// envelope: 1.0.
TEST_F(GeneratorRender, SlotOnEmptyEnvelopeHoldsOne) {
    std::vector<uint8_t> row = plainSineRow(74);
    start(slotData(), row);
    set(row);
    const std::vector<float> plain = render(500);
    row[1] = 2;
    row[2] = 0x12;
    start(slotData(), row);
    set(row);
    EXPECT_EQ(render(500), plain);
    EXPECT_EQ(g().slots[SlotOsc1Level].value, 1.0f);
    EXPECT_EQ(g().slots[SlotOsc1Level].envelope, nullptr);
}

struct PhaseCase {
    float phase;
    uint32_t index;
};

// A grown phase keeps wrapping on the low 11 bits of the rounded phase x 2048.
TEST_F(GeneratorRender, LargePhasesWrapOnTheTable) {
    const PhaseCase cases[] = {{1048577.25f, 512},  {-0.25f, 1536}, {16777216.0f, 0}, {3.0e9f, 0},
                               {1e38f, 0},          {-1e38f, 0},    {0.5f + 1.0f / 4096, 1024}};
    const float* sine = waveTable(WaveSine);
    for (const PhaseCase& c : cases) {
        SCOPED_TRACE(c.phase);
        start(envelopeData({}), standingRow(17));
        g().phase[0][0] = c.phase;
        const std::vector<float> out = render(200);
        EXPECT_EQ(out[199], sine[c.index]);
        EXPECT_EQ(g().phase[0][0], c.phase);  // 0 Hz: the phase stands
    }
}

struct CustomWaveCase {
    const char* name;
    std::vector<uint8_t> data;
    float phase;
    float expected;
};

// Shape 7 plays envelope 15; it is silent without one, and the part of the
// table a short definition leaves unfilled reads 0.
TEST_F(GeneratorRender, CustomWavePlaysEnvelope15) {
    const std::vector<uint8_t> ramp = envelopeData({{15, 0, 0, {{0, 0}, {127, 127}}}});
    const std::vector<uint8_t> half = envelopeData({{15, 0, 0, {{0, 0}, {63, 127}}}});
    const std::vector<uint8_t> onePoint = envelopeData({{15, 0, 0, {{0, 0}}}});
    Envelope reference, halfReference;
    buildEnvelope(reference, 15, envelopeLayout(ramp.data()).definitions[15], kRowFrames);
    buildEnvelope(halfReference, 15, envelopeLayout(half.data()).definitions[15], kRowFrames);
    ASSERT_EQ(halfReference.sampleCount, 1016);
    const CustomWaveCase cases[] = {
        {"full ramp", ramp, 0.25f, reference.samples[512]},
        {"half ramp, filled part", half, 0.125f, halfReference.samples[256]},
        {"half ramp, unfilled part", half, 0.75f, 0.0f},
        {"one point", onePoint, 0.25f, 0.0f},
        {"absent", envelopeData({}), 0.25f, 0.0f},
    };
    for (const CustomWaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.data, standingRow(0x17));
        g().phase[0][0] = c.phase;
        EXPECT_EQ(render(200)[199], c.expected);
    }
    // With no envelope 15 the oscillator has no table: its phases stand.
    start(envelopeData({}), standingRow(0x17));
    set(rowWith({{14, 74}}));
    render(100);
    EXPECT_EQ(g().phase[0][0], 0.0f);
}

TEST_F(GeneratorRender, CutoffIsCappedBelowAQuarterOfTheRate) {
    start();
    RenderConstants rc = renderConstants(g());
    EXPECT_EQ(rc.maxCutoff, 11020.58984375f);
    EXPECT_EQ(filterCutoff(rc, 1e9, 1e9, 1e9), 11020.58984375);
    set(rowWith({{0, 0x08}, {9, 0}, {11, 0}}));
    rc = renderConstants(g());
    EXPECT_EQ(filterCutoff(rc, 0, 0, 440), 100.0);

    // Key-tracked cutoffs far above the cap filter alike; a low one does not.
    auto filtered = [&](uint8_t cutoff) {
        std::vector<uint8_t> row = plainSineRow(74);
        row[0] = 3;  // sawtooth through the filter
        row[9] = cutoff;
        row[10] = 20;
        start(envelopeData({}), row);
        set(row);
        return render(2000);
    };
    const std::vector<float> top = filtered(254);
    EXPECT_EQ(filtered(200), top);
    EXPECT_NE(filtered(60), top);
}

class GeneratorFilter : public GeneratorTest {
protected:
    void SetUp() override {
        start();
        rc = renderConstants(g());
    }
    RenderConstants rc;
};

// fc = 0 gives c = 1 and t = 0: the resonance term drops out (g = 0) and,
// with k = 0, the filter holds its output.
TEST_F(GeneratorFilter, ZeroCutoffHoldsTheOutput) {
    rc.absoluteCutoff = true;
    rc.cutoffScale = 0;
    rc.envelopeScale = 1;
    g().oscLevel[0] = -100;  // e = -100: fc = -100 + 0 + 100 = 0
    g().filterOut = 5;
    g().filterVelocity = 3;
    EXPECT_EQ(filterFrame(g(), rc, 1000, 440), 8.0);
    EXPECT_EQ(g().filterVelocity, 0.0f);
    EXPECT_EQ(filterFrame(g(), rc, 1000, 440), 8.0);
}

// D <= 0 runs the filter as a one-pole smoother: it settles on a steady input.
TEST_F(GeneratorFilter, NonPositiveDampingSmoothsWithoutResonance) {
    g().cutoff = 0.5f;
    rc = renderConstants(g());
    g().resonance = 10;
    g().slots[SlotResonance].value = -0.2f;  // D = 0 exactly
    g().oscLevel[0] = 0;
    for (float value : {-0.2f, -1.0f}) {
        g().slots[SlotResonance].value = value;
        g().filterOut = 0;
        g().filterVelocity = 0;
        double y = 0;
        for (int n = 0; n < 2000; ++n) {
            y = filterFrame(g(), rc, 1000, 440);
            ASSERT_EQ(g().filterVelocity, 0.0f);
        }
        EXPECT_NEAR(y, 1000, 1e-3);
    }
}

// A small positive D makes the filter unstable (|g| > 1); the state restarts
// from rest before inf or NaN can escape.
TEST_F(GeneratorFilter, UnstableSettingsNeverLeakInfOrNaN) {
    g().cutoff = 1.0f;
    rc = renderConstants(g());
    g().resonance = 1.99f;
    g().slots[SlotResonance].value = -1.0f;  // D = 0.01
    double peak = 0;
    for (int n = 0; n < 20000; ++n) {
        const double y = filterFrame(g(), rc, n % 2 ? 32760 : -32760, 8000);
        ASSERT_TRUE(std::isfinite(y));
        ASSERT_TRUE(std::isfinite(g().filterVelocity));
        peak = std::max(peak, std::fabs(y));
    }
    EXPECT_GT(peak, 1e30);  // it did blow up, and was caught
}

// A bipolar resonance envelope driving D far below 0, through the real render.
TEST_F(GeneratorRender, NegativeResonanceRendersFiniteSound) {
    const std::vector<uint8_t> block = envelopeData({{4, 1, 127, {{0, 0}, {127, 0}}}});
    std::vector<uint8_t> row = plainSineRow(74);
    row[0] = 3;       // sawtooth through the filter
    row[9] = 200;
    row[10] = 254;    // resonance 63.5
    row[13] = 0x14;   // slot 4 loops envelope 4: -1.0, so D = -61.5
    start(block, row);
    set(row);
    for (float v : render(20000)) ASSERT_TRUE(std::isfinite(v));
}

// Resonance 1.75 and slot 4 at -1.0 give D = 0.25: at a high cutoff |g| > 1
// and the filter blows up again and again. Restarts come at the same frames
// whether a call is one frame long or a block: a long call that finds its
// filter not finite at its end renders again, testing every frame.
TEST_F(GeneratorRender, UnstableFilterRestartsAtTheSameFramesInLongCalls) {
    std::vector<uint8_t> row = plainSineRow(74);
    row[0] = 3;       // sawtooth through the filter
    row[9] = 254;     // cutoff at its top
    row[10] = 7;      // resonance 1.75
    row[13] = 0x14;   // slot 4 loops envelope 4: -1.0
    const auto rendered = [&](int32_t callFrames) {
        start(envelopeData({{4, 1, 127, {{0, 0}, {127, 0}}}}), row);
        set(row);
        return host.render(std::vector<float>(30000, 0.0f), callFrames);
    };
    const std::vector<float> blocks = rendered(884);
    double peak = 0;
    for (float v : blocks) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    }
    EXPECT_GT(peak, 1e30);  // it did blow up, and was caught
    EXPECT_EQ(blocks, rendered(1));
}

struct GlideCase {
    const char* name;
    uint8_t slide;
    bool glides;
    bool restarts;
};

TEST_F(GeneratorRender, SlideGlidesOverOneRow) {
    const GlideCase cases[] = {
        {"no slide", 0, false, true}, {"slide", 1, true, true}, {"legato", 2, true, false}, {"255", 255, false, true}};
    for (const GlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        start(envelopeData({}), plainSineRow(74));
        std::vector<uint8_t> a = plainSineRow(50);
        a[15] = c.slide;
        set(a);
        render(kRowFrames);
        EXPECT_EQ(g().lastFrequency, note(50));
        set(plainSineRow(58));
        EXPECT_EQ(g().phase[0][0] == 0.0f, c.restarts);
        EXPECT_EQ(g().declickWeight == 1.0f, c.restarts);
        render(1);
        EXPECT_EQ(g().lastFrequency, c.glides ? note(50) : note(58));
        render(kRowFrames / 2 - 1);
        const double middle = c.glides ? (note(50) + note(58)) / 2.0 : note(58);
        EXPECT_NEAR(g().lastFrequency, middle, 0.1);
        render(kRowFrames - kRowFrames / 2);
        EXPECT_NEAR(g().lastFrequency, note(58), 0.05);
        // No set at the next row: the glide runs on past the target.
        render(kRowFrames / 2);
        if (c.glides) {
            EXPECT_GT(g().lastFrequency, note(58) + 10);
        } else {
            EXPECT_EQ(g().lastFrequency, note(58));
        }
    }
}

TEST_F(GeneratorRender, SlideIsDroppedWithoutANoteOnTheNextRow) {
    start(envelopeData({}), plainSineRow(74));
    std::vector<uint8_t> a = plainSineRow(50);
    a[15] = 1;
    set(a);
    render(kRowFrames);
    set(rowWith({}));
    render(kRowFrames);
    EXPECT_EQ(g().lastFrequency, note(50));
    set(plainSineRow(58));
    render(1);
    EXPECT_EQ(g().lastFrequency, note(58));
}

}  // namespace
}  // namespace kel::test
