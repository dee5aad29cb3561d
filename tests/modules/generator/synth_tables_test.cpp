/*
 * Checks the generator's lookup tables: the note table, where note byte n sits at index n - 1, and
 * the wave tables, by spot values and by recomputing the sine, quarter cosine and noise points
 * with the C library. The fixture calls buildTables before each test, so a build may run on tables
 * that already exist and must leave them as they are. Noise depends on order: point j comes from
 * draw j of a fresh MsvcRand.
 */
#include "modules/generator/synth_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace kel {
namespace {

class SynthTables : public ::testing::Test {
protected:
    void SetUp() override { buildTables(); }
};

TEST_F(SynthTables, NoteTableHoldsTwelveSemitonesPerOctaveAndZeroSlots) {
    const float* notes = noteTable();
    EXPECT_FLOAT_EQ(notes[0], 16.35f);                // note byte 1
    // An octave takes 16 entries, 12 semitones and 4 zero slots, so doubling the frequency means
    // moving 16 places.
    EXPECT_NEAR(notes[16], 32.70f, 0.005f);           // note byte 17, one octave up
    EXPECT_EQ(notes[12], 0.0f);                       // note byte 13
    EXPECT_NEAR(notes[73], 439.957f, 0.0005f);        // note byte 74
    EXPECT_NEAR(notes[139], 7901.36f, 0.01f);         // highest filled slot
    for (int octave = 0; octave < 9; ++octave)
        for (int slot = 12; slot < 16; ++slot) EXPECT_EQ(notes[16 * octave + slot], 0.0f);
}

TEST_F(SynthTables, WaveShapesHitTheirTurningPoints) {
    EXPECT_EQ(waveTable(WaveSilence)[700], 0.0f);
    EXPECT_EQ(waveTable(WaveSquare)[1024], 32760.0f);
    EXPECT_EQ(waveTable(WaveSquare)[1025], -32760.0f);
    EXPECT_EQ(waveTable(WaveTriangle)[512], 32760.0f);
    EXPECT_EQ(waveTable(WaveTriangle)[1536], -32760.0f);
    EXPECT_EQ(waveTable(WaveSaw)[1024], 0.0f);
    EXPECT_EQ(waveTable(WaveQuarterCosine)[0], 32760.0f);
    // Halfway, x is 0.5: 2 * sin(1.5 * pi / 2) - 1 = 0.41421, times 32760 is 13569.6.
    EXPECT_NEAR(waveTable(WaveQuarterCosine)[1024], 13569.6f, 0.1f);
    EXPECT_EQ(waveTable(WaveSine)[0], 0.0f);
    EXPECT_NEAR(waveTable(WaveSine)[512], 32760.0f, 0.01f);
}

TEST_F(SynthTables, NoiseFollowsTheUnseededMsvcSequence) {
    // The first values of that sequence are 41, 18467, 6334, 26500.
    MsvcRand rand;
    EXPECT_EQ(rand.next(), 41);
    EXPECT_EQ(rand.next(), 18467);
    EXPECT_EQ(rand.next(), 6334);
    EXPECT_EQ(rand.next(), 26500);
    const float* noise = waveTable(WaveNoise);
    // The factor is about 2 pi / 32767, which spreads the generator's range of 0 to 32767 over one
    // full turn.
    EXPECT_EQ(noise[0], static_cast<float>(std::cos(41 * 0.00019175345369149) * 32760.0));
    EXPECT_EQ(noise[1], static_cast<float>(std::cos(18467 * 0.00019175345369149) * 32760.0));
}

// The tables come from the engine's own sin and cos: every point is the one
// the C library's functions give.
TEST_F(SynthTables, SineQuarterCosineAndNoisePointsAreTheCLibrarys) {
    MsvcRand rand;
    for (int j = 0; j < kWavePoints; ++j) {
        const double x = j * static_cast<double>(1.0f / 2048.0f);
        // The constant is 2 pi rounded to float; a more exact value could change the last bit of
        // some points.
        ASSERT_EQ(waveTable(WaveSine)[j], static_cast<float>(std::sin(x * 6.2831854820251465) * 32760.0)) << j;
        ASSERT_EQ(waveTable(WaveQuarterCosine)[j],
                  static_cast<float>((2.0 * std::sin((x + 1.0) * 1.5707963705062866) - 1.0) * 32760.0))
            << j;
        ASSERT_EQ(waveTable(WaveNoise)[j], static_cast<float>(std::cos(rand.next() * 0.00019175345369149) * 32760.0))
            << j;
    }
}

TEST_F(SynthTables, SecondBuildChangesNothingAndLeavesCRandAlone) {
    std::srand(7);
    const int expected = std::rand();
    // Seeding again makes the same first draw due; a std::rand call inside buildTables would use
    // it up and show below.
    std::srand(7);
    const float before = waveTable(WaveNoise)[2047];
    buildTables();
    EXPECT_EQ(waveTable(WaveNoise)[2047], before);
    EXPECT_EQ(std::rand(), expected);
    EXPECT_TRUE(tablesBuilt());
}

}  // namespace
}  // namespace kel
