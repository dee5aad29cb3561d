// The Shaper's row, byte by byte, for people and tools.
#include "modules/effects/shaper.h"

namespace kel {

namespace {

// The same product that set stores in the Shaper, so 32 gives 1.0 and 254 gives 7.9375.
double gain(uint8_t b, const ValueTiming&) { return static_cast<float>(b * kShaperGainUnit); }
// The phase advances b x 1013.2255 table points a second, whatever the sample rate, and a cycle
// has 2048 points: 55 gives about 27.2 Hz.
double lfoHz(uint8_t b, const ValueTiming&) { return b * kShaperLfoRate / 2048; }
// Multiplying by 32760 takes the sine's full scale back out of the stored depth and leaves b /
// 254: 118 gives about 0.46.
double swing(uint8_t b, const ValueTiming&) { return static_cast<float>(b * kShaperLfoDepthUnit) * 32760.0; }

// Entries follow the order of ShaperByte. Gain 32 is neutral for mode 1 but not for the fold,
// which doubles: an input of 20000 becomes 40000 and mirrors to 25520.
constexpr ByteDescription kBytes[ShaperByteCount] = {
    {"mode", "the curve",
     "1 gain (g x), 2 hard clip at +-32760, 3 triangle fold of 2 g x at +-32760, 4 cubic 32760 (1.5u - 2.5 g u^3) with "
     "u = x / 32760, 5 sample and hold at g/8 captures a frame; 0 and 6-254 pass the input through",
     nullptr, "code", "0-254", 0, "no change", false},
    {"gain", "gain g, used by every curve", "b x 0.03125 (b / 32)", gain, "gain", "0-254: 0 to 7.9375; 32 is 1.0", 32,
     "no change", false},
    {"rate", "LFO on the gain: on/off and speed",
     "0 stops the LFO (its phase freezes); else (1/sampleRate) x 1013.2255249023438 x b table points a frame, "
     "b x 0.4947 Hz",
     lfoHz, "Hz", "0 off, 1-254 up to 125.7 Hz", 0, "no change", false},
    {"dep", "LFO depth: the gain swings by +-b/254 of itself", "b x 1.2017729034141666e-07 (float nearest 1/(254 x 32760))",
     swing, "fraction of the gain", "0-254: 0 to +-100%", 0, "no change", false},
};

}  // namespace

// The example's gain of 6.03 clips inputs beyond about 5432 while the LFO is at zero.
const ModuleDescription kShaperDescription = {
    &kShaperKind,
    1,
    "shaper",
    false,
    {0, ShaperByteCount, 0},
    0,
    "bends each sample through one of five curves, with a sine LFO on the gain",
    kBytes,
    ShaperByteCount,
    "a hard clip with a wobble",
    "module crush Shaper\n"
    "  #       mode gain rate  dep\n"
    "  initial    2  193   55  118\n",
    "Reads no data block. Before a row sets them: mode 0 (pass-through), gain 0, LFO stopped.",
};

}  // namespace kel
