// The Chorus's row, byte by byte, for people and tools.
#include "engine/float_constants.h"
#include "modules/effects/chorus.h"

namespace kel {

namespace {

// The step is b x factor / sampleRate table entries a frame and a cycle is 2048 entries, so the
// sample rate cancels out and the timing is not needed. Byte 8 gives about 0.49 Hz.
double lfoHz(uint8_t b, const ValueTiming&) { return b * static_cast<double>(kChorusRateFactor) / 2048; }
// The module's modDepth with the centre delay divided out: byte 60 is about 0.236, which at a
// centre of 316 frames swings the tap by about 75.
double depth(uint8_t b, const ValueTiming&) { return b * static_cast<double>(kInv254); }
// Rounded to float like the gain the module keeps: byte 112 is 48 / 64 = 0.75.
double signedGain(uint8_t b, const ValueTiming&) { return static_cast<float>((b - 64) * kChorusSignedUnit); }
// Byte 40 gives about 316.07 frames; render drops the fraction of the centre.
double centre(uint8_t b, const ValueTiming&) { return static_cast<float>(b * static_cast<double>(kChorusDelayFactor)); }

constexpr const char* kSigned = "(b - 64) x 0.015625: 0 is -1.0, 64 is 0, 128 is 1.0";

// Entries follow the order of ChorusByte. The array's size is fixed by the enum, so a missing
// entry would compile as an empty one at the end.
constexpr ByteDescription kBytes[ChorusByteCount] = {
    {"rate", "LFO speed", "b x 126.65319061279297 / 2048 Hz (inverseSampleRate x 126.65 x b table points a frame)", lfoHz,
     "Hz", "0-254: 0 to 15.71 Hz", 0, "no change", false},
    {"dep", "how far the LFO swings the tap around the centre delay",
     "modDepth = b x centre x 1/254 frames, recomputed when dep or dly is given", depth, "fraction of the centre delay",
     "0-254: 0 to 1.0", 0, "no change", false},
    {"fb", "feedback where the ring is written (the loop is always 4096 frames)", kSigned, signedGain, "gain",
     "0-254: -1.0 to 2.96875", 64, "no change", false},
    {"dly", "centre delay of the tap", "b x 7.901732444763184 frames (0.98 x 2048 / 254)", centre, "frames",
     "0-254: 0 to 2007 frames", kNoNeutral, "no change", false},
    {"dry", "dry gain", kSigned, signedGain, "gain", "0-254: -1.0 to 2.96875", 128, "no change", false},
    {"wet", "wet gain (the tap)", kSigned, signedGain, "gain", "0-254: -1.0 to 2.96875", 64, "no change", false},
};

}  // namespace

// The extern declaration in chorus.h gives this const object external linkage. The row is six
// bytes with none per voice, so the example has no bar between columns.
const ModuleDescription kChorusDescription = {
    &kChorusKind,
    6,
    "chorus",
    false,
    {0, ChorusByteCount, 0},
    0,
    "mixes its input with one tap of a 4096-frame ring whose delay a sine LFO swings around a centre",
    kBytes,
    ChorusByteCount,
    "a gentle chorus",
    "module shimmer Chorus\n"
    "  #       rate dep  fb dly dry wet\n"
    "  initial    8  60  64  40 112  96\n",
    "Reads no data block. Before a row sets them: no LFO, no delay, no feedback, dry 1.0, wet 0. Mind the signed bytes: "
    "fb 0 is -1.0, full feedback, not none.",
};

}  // namespace kel
