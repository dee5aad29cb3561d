// Parameter rows: conversions, note starts, chords, the slide hand-over and
// the restart of the voice.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/modules/generator/generator_fixture.h"

namespace kel::test {
namespace {

using GeneratorSet = GeneratorTest;

// The row given to start holds note 74 and still leaves the frequency at 0; the same row sent
// again through set sounds it. Byte 13 lies inside the note table on a 0 Hz slot, so it does start
// a note and replaces the frequency with 0.
TEST_F(GeneratorSet, FirstRowStartsNoNoteAndTheNextDoes) {
    start(moduleOneData(), plainSineRow(74));
    EXPECT_EQ(g().noteFrequency, 0.0f);
    EXPECT_EQ(g().firstSet, 0);
    set(plainSineRow(74));
    EXPECT_NEAR(g().noteFrequency, 439.957, 0.0005);
    set(plainSineRow(13));
    EXPECT_EQ(g().noteFrequency, 0.0f);
}

TEST_F(GeneratorSet, ConvertsEveryParameterByte) {
    start(rowWith({{0, 0x1B}, {1, 0x11}, {2, 3}, {3, 0x0A}, {4, 4}, {6, 51}, {7, 5}, {8, 127}, {9, 64}, {10, 7},
                   {11, 254}, {12, 6}, {13, 0x27}}));
    EXPECT_EQ(g().osc1Wave, 0x1B);
    EXPECT_EQ(g().osc2Wave, 0x0A);
    EXPECT_EQ(g().slots[SlotOsc1Level].select, 0x11);
    EXPECT_EQ(g().slots[SlotOsc2Level].select, 4);
    EXPECT_EQ(g().slots[SlotOsc1Pitch].select, 3);
    EXPECT_EQ(g().slots[SlotCutoff].select, 6);
    EXPECT_EQ(g().slots[SlotResonance].select, 0x27);
    EXPECT_EQ(g().slots[SlotOsc2Pitch].select, 5);
    EXPECT_EQ(g().volumeByte, 51);
    // The factors are 1/255 and 1/127 rounded to float and written out as doubles. The product is
    // formed in double and rounded to float once, so exact equality can be asked for: 51 gives
    // about 0.2.
    EXPECT_EQ(g().volume, static_cast<float>(51 * 0.003921568859368563));
    EXPECT_EQ(g().harmonics, 1.0f);
    EXPECT_EQ(g().cutoff, static_cast<float>(64 * 0.007874015718698502));
    EXPECT_EQ(g().resonance, 1.75f);
    EXPECT_EQ(g().envelopeToCutoff, static_cast<float>(254 * 0.007874015718698502));
}

// Every parameter byte at 255 leaves its parameter alone; the volume byte
// alone is always taken, and any slide in force ends.
TEST_F(GeneratorSet, RowOfAll255OnlySetsFullVolume) {
    start(rowWith({{0, 0x1B}, {1, 0x11}, {3, 0x0A}, {5, 0}, {6, 51}, {8, 30}, {9, 64}, {10, 7}, {11, 9}, {13, 2}}));
    set(rowWith({{14, 50}, {15, 1}}));
    set(rowWith({{14, 58}}));
    // Without a slide in force here, the last check of the test would pass and prove nothing.
    ASSERT_EQ(g().slideActive, 1);
    const uint8_t osc1 = g().osc1Wave, osc2 = g().osc2Wave;
    const float step = g().phaseStep[0][1], harmonics = g().harmonics, cutoff = g().cutoff, resonance = g().resonance,
                toCutoff = g().envelopeToCutoff, frequency = g().noteFrequency;
    set(rowWith({}));
    EXPECT_EQ(g().osc1Wave, osc1);
    EXPECT_EQ(g().osc2Wave, osc2);
    EXPECT_EQ(g().phaseStep[0][1], step);
    EXPECT_EQ(g().harmonics, harmonics);
    EXPECT_EQ(g().cutoff, cutoff);
    EXPECT_EQ(g().resonance, resonance);
    EXPECT_EQ(g().envelopeToCutoff, toCutoff);
    EXPECT_EQ(g().noteFrequency, frequency);
    EXPECT_EQ(g().slots[SlotOsc1Level].select, 0x11);
    EXPECT_EQ(g().slots[SlotResonance].select, 2);
    EXPECT_EQ(g().volumeByte, 255);
    EXPECT_EQ(g().volume, 1.0f);
    EXPECT_EQ(g().slideActive, 0);
}

TEST_F(GeneratorSet, DetuneSpansHalfASemitoneEachWay) {
    struct Case {
        uint8_t byte;
        double ratio;
    };
    const Case cases[] = {{127, 1.0}, {0, 0.9715319}, {254, 1.0293023}, {174, 1.0107456}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        set(rowWith({{5, c.byte}}));
        // The main voice's step for oscillator 2 is the detune ratio times inverseSampleRate, so
        // the division leaves the ratio.
        EXPECT_NEAR(g().phaseStep[0][1] / player.inverseSampleRate, c.ratio, 5e-7);
    }
    set(rowWith({{5, 127}}));
    EXPECT_EQ(g().phaseStep[0][1], player.inverseSampleRate);
}

// The detune comes from the engine's own pow: the step it stores is, for
// every byte, the one the C library's pow gives.
TEST_F(GeneratorSet, DetuneStepOfEveryByteIsTheCLibrarys) {
    start();
    // Byte 255 is left out because it keeps the detune already set.
    for (int byte = 0; byte < 255; ++byte) {
        set(rowWith({{5, static_cast<uint8_t>(byte)}}));
        // Both constants are float values widened to double, the semitone ratio and 1/254. Tidier
        // double constants could change the last bit and fail the exact comparison below.
        const double detune = std::pow(1.0594631433486938, (byte - 127) * 0.003937007859349251);
        ASSERT_EQ(g().phaseStep[0][1], static_cast<float>(detune * player.inverseSampleRate)) << byte;
    }
}

// A row has 14 fixed bytes and 2 per voice, so bytes 16 and 18 hold the notes of the second and
// third voice and count only if the module has that many. Accepted notes leave no gap: with bytes
// 0 and 60, the 60 goes to place 1. A 0 Hz note such as 13 still takes a place, with step 0.
TEST_F(GeneratorSet, ChordNotesFillVoicePlacesInOrder) {
    struct Case {
        const char* name;
        uint8_t voices;
        uint8_t chord1;
        uint8_t chord2;
        int activeVoices;
        int firstChordNote;  // note of voice place 1, 0 if none
    };
    const Case cases[] = {
        {"two voices", 2, 76, 81, 2, 76},          {"three voices", 3, 76, 81, 3, 76},
        {"only byte 18", 3, 0, 60, 2, 60},          {"chord 255", 3, 255, 255, 1, 0},
        {"one voice ignores chords", 1, 76, 81, 1, 0}, {"two voices ignore byte 18", 2, 0, 81, 1, 0},
        {"bytes above 144", 3, 145, 200, 1, 0},     {"0 Hz chord slot", 2, 13, 0, 2, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(envelopeData({}), rowWith({}), c.voices);
        set(rowWith({{5, 174}}));
        set(rowWith({{14, 74}, {16, c.chord1}, {18, c.chord2}}));
        EXPECT_EQ(g().activeVoices, c.activeVoices);
        if (c.firstChordNote != 0) {
            // Chord steps are scaled from the main voice by the ratio of the table frequencies: 76
            // over 74 is two semitones, about 1.1225.
            const double ratio = static_cast<double>(note(c.firstChordNote)) / note(74);
            EXPECT_EQ(g().phaseStep[1][0], static_cast<float>(ratio * g().phaseStep[0][0]));
            EXPECT_EQ(g().phaseStep[1][1], static_cast<float>(ratio * g().phaseStep[0][1]));
        }
    }
}

TEST_F(GeneratorSet, ChordStepsKeepTheDetuneOfTheirNoteStart) {
    start(envelopeData({}), rowWith({}), 3);
    set(rowWith({{5, 0}, {14, 74}, {16, 76}}));
    const float chordStep = g().phaseStep[1][1];
    set(rowWith({{5, 254}}));
    EXPECT_EQ(g().phaseStep[1][1], chordStep);
    EXPECT_EQ(g().activeVoices, 2);
    set(rowWith({{14, 74}}));  // a new note start without chord drops the voice
    EXPECT_EQ(g().activeVoices, 1);
}

// A 0 Hz main note gives no ratio for its chord notes: they are not added.
TEST_F(GeneratorSet, ZeroHertzMainNoteTakesNoChord) {
    start(envelopeData({}), rowWith({}), 3);
    set(rowWith({{14, 13}, {16, 74}, {18, 76}}));
    EXPECT_EQ(g().noteFrequency, 0.0f);
    EXPECT_EQ(g().activeVoices, 1);
    // A division by 0 Hz would leave an infinity or NaN in a step, so the places beyond the one
    // active voice are checked too.
    for (const auto& voice : g().phaseStep)
        for (float step : voice) EXPECT_TRUE(std::isfinite(step));
}

// Bytes above 144 lie outside the note table: they start nothing, like 0.
TEST_F(GeneratorSet, NoteBytesAbove144StartNothing) {
    start();
    set(rowWith({{14, 50}, {15, 1}}));
    // A note start sets the phase to 0, so 0.5 surviving shows that none happened.
    g().phase[0][0] = 0.5f;
    for (int b : {145, 160, 254}) {
        set(rowWith({{14, static_cast<uint8_t>(b)}, {15, 1}}));
        EXPECT_EQ(g().noteFrequency, note(50));
        // The row with note 50 left a slide pending. The first row with an invalid note uses it up
        // without starting it, and its own slide byte leaves nothing pending.
        EXPECT_EQ(g().slideActive, 0);
        EXPECT_EQ(g().slidePending, 0);
        EXPECT_EQ(g().phase[0][0], 0.5f);
    }
}

TEST_F(GeneratorSet, SlideIsHandedToTheNextRowOnly) {
    start();
    set(rowWith({{14, 50}, {15, 1}}));
    EXPECT_EQ(g().slidePending, 1);
    EXPECT_EQ(g().slideActive, 0);
    // A frequency that no note here has shows that the glide begins at lastFrequency, not at the
    // table value of note 50.
    g().lastFrequency = 123.0f;
    set(rowWith({{14, 58}}));
    EXPECT_EQ(g().slideActive, 1);
    EXPECT_EQ(g().slidePending, 0);
    EXPECT_EQ(g().glideFrom, 123.0f);
    EXPECT_EQ(g().glideWeight, 1.0f);
    set(rowWith({{14, 58}, {15, 255}}));  // 255 leaves no slide, like 0
    EXPECT_EQ(g().slideActive, 0);
    set(rowWith({{14, 58}}));
    EXPECT_EQ(g().slideActive, 0);
}

// A note start restarts phases, filter output, declick and the slots that
// follow a present envelope and are not free-running; legato restarts nothing.
TEST_F(GeneratorSet, NoteStartRestartsUnlessLegato) {
    const std::vector<uint8_t> block = envelopeData({{0, 1, 0, {{0, 127}, {127, 0}}}, {1, 1, 0, {{0, 0}, {127, 127}}}});
    // Slots: 0 -> envelope 0, 1 -> envelope 1 free-running, 2 -> absent envelope 4, 3 -> none, 4 -> envelope 0 looping.
    start(block, rowWith({{1, 0}, {4, 0x21}, {2, 4}, {12, 127}, {13, 0x10}}));
    // The slide byte acts on the following row: 2 makes the note 58 below legato, while after 0
    // that note restarts the voice.
    for (uint8_t slide : {0, 2}) {
        SCOPED_TRACE(slide);
        set(rowWith({{14, 50}, {15, slide}}));
        for (ModSlot& slot : g().slots) slot.position = 99;
        for (auto& voice : g().phase) voice[0] = voice[1] = 3.5f;
        g().filterOut = 7;
        g().filterVelocity = 5;
        g().declickWeight = -2;
        set(rowWith({{14, 58}}));
        const bool restarted = slide != 2;
        EXPECT_EQ(g().slots[SlotOsc1Level].position, restarted ? 0 : 99);
        EXPECT_EQ(g().slots[SlotResonance].position, restarted ? 0 : 99);
        // Free-running, so its position survives even a restart.
        EXPECT_EQ(g().slots[SlotOsc2Level].position, 99);
        EXPECT_EQ(g().slots[SlotOsc1Pitch].position, 99);
        EXPECT_EQ(g().slots[SlotCutoff].position, 99);
        EXPECT_EQ(g().phase[2][1], restarted ? 0.0f : 3.5f);
        EXPECT_EQ(g().filterOut, restarted ? 0.0f : 7.0f);
        // The velocity is kept in both cases; of the two filter values a restart clears just
        // filterOut.
        EXPECT_EQ(g().filterVelocity, 5.0f);
        EXPECT_EQ(g().declickWeight, restarted ? 1.0f : -2.0f);
        EXPECT_EQ(g().noteFrequency, note(58));
    }
}

}  // namespace
}  // namespace kel::test
