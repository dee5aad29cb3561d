// The Generator's row, byte by byte, for people and tools.
#include "engine/float_constants.h"
#include "modules/generator/generator.h"
#include "modules/generator/generator_ops.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

// Shared by harm, cut and ecut: 127 gives 1.0 and 254 about 2.0, before the scaling that the
// cutoff bytes add.
double level(uint8_t b, const ValueTiming&) { return static_cast<float>(b * static_cast<double>(kInv127)); }
// Asks detuneRatio from generator_ops.h instead of repeating the formula given in the table's
// text. The ends, 0 and 254, are half a semitone away: about 0.9715 and 1.0293.
double detune(uint8_t b, const ValueTiming&) { return detuneRatio(b); }
// Divides by 255, not 127 or 254, because in this byte 255 is a real value, full level; 100 gives
// about 0.39.
double volume(uint8_t b, const ValueTiming&) { return static_cast<float>(b * static_cast<double>(kInv255)); }
double resonance(uint8_t b, const ValueTiming&) { return static_cast<float>(b * 0.25); }
// The tables are built here because a description can be asked for a value before any Generator
// has been through init. Bytes count from 1 and the table from 0, so 74 reads entry 73, octave 4
// and semitone 9, which is A-4. Byte 0 and those past the table give 0 Hz and never index it.
double noteHz(uint8_t b, const ValueTiming&) {
    buildTables();
    return b >= 1 && b <= kNoteSlots ? noteTable()[b - 1] : 0.0;
}

constexpr const char* kKept = "no change";
// 35 is 32 + 3: envelope 3, free-running, played without a loop. 127 has to be recognised as a
// whole value before the bits are split, since masked it would read as envelope 15 with both
// flags.
constexpr const char* kSelector =
    "selector: bits 0-3 envelope 0-15, bit 4 (16) loop, bit 5 (32) free-running (a note start does not restart it); "
    "127 = no envelope, and so is an envelope the module's data does not define";
constexpr const char* kSelectorRange = "0-63 (bits 6-7 ignored), 127 none";

// Entries follow the order of GeneratorByte, which is not the order of the slots: pit1 drives slot
// 2 and lev2 slot 1. The nameless entries hold the places of the chord voices' second bytes, so
// that every voice keeps two bytes. Flags add to the shape: wav1 = 11 is 3 + 8, a rising saw with
// absolute cutoff. That bit changes what cut means: 10 on A-4 gives about 196 Hz relative to the
// note, but about 7.9 Hz with the bit set, before any envelope.
constexpr ByteDescription kBytes[GeneratorByteCount] = {
    {"wav1", "oscillator 1 shape and filter flags (osc1Wave)",
     "bits 0-2 shape: 0 silence, 1 sine, 2 square, 3 rising saw, 4 falling quarter-cosine ramp, 5 triangle, 6 noise, "
     "7 the module's envelope 15 as a waveform; bit 3 (8) absolute cutoff (cut in units of 100 Hz, ecut x 1000); "
     "bit 4 (16) bypass the low-pass",
     nullptr, "code", "0-31", kNoNeutral, kKept, false},
    {"lev1", "envelope on oscillator 1's level (slot 0)", kSelector, nullptr, "selector", kSelectorRange, 127, kKept, false},
    {"pit1", "envelope on oscillator 1's pitch (slot 2)", kSelector, nullptr, "selector", kSelectorRange, 127, kKept, false},
    {"wav2", "oscillator 2 shape and how it joins oscillator 1 (osc2Wave)",
     "bits 0-2 shape: 0 off, 1-6 as wav1, 7 envelope 15; bit 3 (8) subtract it from oscillator 1; bit 4 (16) ring "
     "(multiply)",
     nullptr, "code", "0-31", 0, kKept, false},
    {"lev2", "envelope on oscillator 2's level (slot 1)", kSelector, nullptr, "selector", kSelectorRange, 127, kKept, false},
    {"det", "oscillator 2 detune (phaseStep[0][1])", "ratio = R^((b - 127) x K2), R = 2^(1/12) and K2 = 1/254 as floats",
     detune, "x frequency", "0 = -50 cents, 127 = none, 254 = +50 cents", 127, kKept, false},
    {"vol", "volume, set by every row the module receives",
     "b x 1/255 (float 0.003921568859368563). A pattern whose columns leave vol out plays 255 on every row, so a "
     "level set in the `initial` row is never heard (that row starts no note): give vol a column to set a level",
     volume, "gain", "0 silent - 255 full", 255, "taken like any value: 255 is full level", false},
    {"pit2", "envelope on oscillator 2's pitch (slot 5)", kSelector, nullptr, "selector", kSelectorRange, 127, kKept, false},
    {"harm", "harmonics: weight w of harmonic k is harm^k, k = 1-7", "b x 1/127", level, "weight", "0 none - 127 all at 1.0",
     0, kKept, false},
    {"cut", "low-pass cutoff", "b x 1/127, times 5.65686 x (note frequency), or times 100 Hz with the absolute bit", level,
     "scale", "0-254", kNoNeutral, kKept, false},
    {"res", "low-pass resonance", "b x 0.25", resonance, "", "0-254", kNoNeutral, kKept, false},
    {"ecut", "envelope depth on the cutoff", "b x 1/127 (x 1000 with the absolute bit)", level, "scale", "0-254", 0,
     kKept, false},
    {"cenv", "envelope on the cutoff (slot 3)", kSelector, nullptr, "selector", kSelectorRange, 127, kKept, false},
    {"renv", "envelope on the resonance (slot 4)", kSelector, nullptr, "selector", kSelectorRange, 127, kKept, false},
    {"note", "note of the main voice: starts it",
     "1-144: note start at note table entry b - 1 (octave (b - 1) / 16, semitone (b - 1) mod 16; semitones 12-15 are 0 Hz); "
     "0: no note. A note byte never stops a note: there is no note-off",
     noteHz, "Hz", "1-144 (C-0 is 1, A-4 440 Hz is 74)", 0, "no note", true},
    {"slid", "slide from this note to the next row's note",
     "read on a note start: 0 none, 2 legato glide (the voice is not restarted), any other value a glide with restart; the "
     "glide takes one row",
     nullptr, "code", "0-254", 0, "no slide", false},
    {"note2", "note of chord voice 1 (with 2 or more voices)",
     "read on a note start of the main voice: 1-144 a note, 0 no voice; pitch as a ratio to the main note", noteHz, "Hz",
     "1-144", 0, "no voice", true},
    {nullptr, "not read", "-", nullptr, "", "any", kNoNeutral, "-", false},
    {"note3", "note of chord voice 2 (with 3 voices)", "as note2; takes voice place 1 when note2 starts none", noteHz,
     "Hz", "1-144", 0, "no voice", true},
    {nullptr, "not read", "-", nullptr, "", "any", kNoNeutral, "-", false},
};

}  // namespace

// With 14 fixed bytes and 2 per voice, a row of three voices has 14 + 3 x 2 = 20 bytes, equal to
// GeneratorByteCount. In the example, selector 0 does not mean off: lev1 and cenv both pick
// envelope 0, unlooped, so one curve shapes level and cutoff. The slots without an envelope carry
// 127, while det 127 means no detuning. The vol column repeats 100 on every row, also where no
// note starts, because a row without it would jump to 255.
const ModuleDescription kGeneratorDescription = {
    &kGeneratorKind,
    0,
    "gen",
    true,
    {1, kGeneratorFixedBytes, kGeneratorBytesPerVoice},
    ModuleFlags::Source,
    "two wavetable oscillators over up to three voices, harmonics, a resonant low-pass and six "
    "envelope-driven modulation slots",
    kBytes,
    GeneratorByteCount,
    "a plucked bass",
    "module bass Generator\n"
    "  envelope 0 rows 2 bipolar 0 points 0:127 20:40 127:0\n"
    "  #       wav1 lev1 pit1 wav2 lev2 det vol pit2 harm cut res ecut cenv renv | note slid\n"
    "  initial    3    0  127    0  127 127 100  127    0  10   1   20    0  127 |    0    0\n"
    "  # every row sets vol: a column keeps the level (left out, it is 255)\n"
    "  columns vol note\n"
    "  pattern walk\n"
    "     0: 100 C-2\n"
    "     1: 100 .\n"
    "     2: 100 C-3\n"
    "     3: 100 .\n"
    "     4: 100 C-2\n"
    "     5: 100 G-1\n"
    "     6: 100 .\n"
    "     7: 100 C-2\n"
    "     8: 100 D#2\n"
    "     9: 100 .\n"
    "    10: 100 C-2\n"
    "    11: 100 .\n"
    "    12: 100 A#1\n"
    "    13: 100 .\n"
    "    14: 100 G-1\n"
    "    15: 100 .\n",
    "The data block holds the envelopes: byte 0 unread, 16 point counts, then for each present envelope its rows, its "
    "bipolar depth and (time, level) points, times 0-127 in order. The `initial` row starts no note (row 0 of the "
    "first position does).",
};

}  // namespace kel
