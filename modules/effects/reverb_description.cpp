// The Reverb's row, byte by byte, for people and tools.
#include "engine/float_constants.h"
#include "modules/effects/reverb.h"

namespace kel {

namespace {

// Same product as in rebuild, counted back from the write position.
double preDelay(uint8_t b, const ValueTiming&) { return 128.0 * b; }
// Byte 64 gives 124.8 + 16, truncated to 140.
double lag(uint8_t b, const ValueTiming&) { return reverbChannelLag(b); }
// Byte 160 gives 401, so the last stage (k = 11) delays 121 + 12 x 401 = 4933 frames on channel 0.
double step(uint8_t b, const ValueTiming&) { return reverbStageStep(b); }
// Serves both the all-pass and the low-pass coefficient, which render scales alike.
double fraction(uint8_t b, const ValueTiming&) { return b * static_cast<double>(kInv254); }
// Clamped as in render, so 13 and above show 12.
double stages(uint8_t b, const ValueTiming&) { return b < kReverbStages ? b : kReverbStages; }
// Left in double, since render uses the gain without rounding it to float.
double level(uint8_t b, const ValueTiming&) { return b * static_cast<double>(kInv127); }

// Unlike the Gate's period byte, a repeated byte has no effect here: set skips it before deciding
// whether to rebuild.
constexpr const char* kStored = "no change (as is the same value again: only a changed byte is taken)";

// In the order of ReverbByte, where the position bytes must come first because set tests them by
// index. The neutral value of damp is 254, not 0: a coefficient of about 1 lets the wet signal
// through, while 0 holds it still.
constexpr ByteDescription kBytes[ReverbByteCount] = {
    {"pre", "pre-delay of both channels", "128 x b frames", preDelay, "frames", "0-254: 0 to 32512 frames", 0, kStored,
     false},
    {"wide", "extra pre-delay of channel 1 (left)", "trunc(b x 1.9500000476837158 + 16) frames", lag, "frames",
     "0-254: 16 to 511 frames", 0, kStored, false},
    {"step", "spacing of the all-pass stages: stage k delays k^2 + (k + 1) step frames (channel 1 more by trunc(1.3 k))",
     "step = trunc(b x 2.509999990463257)", step, "frames", "0-254: 0 to 637", kNoNeutral, kStored, false},
    {"diff", "all-pass coefficient g of every stage", "b x 1/254 (float 0.003937007859349251)", fraction, "", "0-254: 0 to 1.0",
     0, kStored, false},
    {"damp", "low-pass coefficient a: the wet signal moves a of the way to its input each frame",
     "b x 1/254; 0 freezes the wet signal", fraction, "", "0-254: 0 to 1.0", 254, kStored, false},
    {"stag", "number of all-pass stages run", "b; above 12 runs 12", stages, "stages", "0-12", 0, kStored, false},
    {"dry", "dry gain (the input, same on both channels)", "b x 1/127", level, "gain", "0-254: 0 to 2.0; 127 is 1.0", 127,
     kStored, false},
    {"wet", "wet gain", "b x 1/127", level, "gain", "0-254: 0 to 2.0", 0, kStored, false},
};

}  // namespace

// The flag matches what init returns. In the example both channels wait 1280 frames, channel 1
// another 140, and all 12 stages run; dry is about 1.0 and wet about 0.47.
const ModuleDescription kReverbDescription = {
    &kReverbKind,
    5,
    "reverb",
    false,
    {0, ReverbByteCount, 0},
    ModuleFlags::Stereo,
    "a pre-delay, up to 12 all-pass stages and a low-pass per channel, then wet plus dry; only a "
    "route to the master mix hears it in stereo (a route to a module carries its input)",
    kBytes,
    ReverbByteCount,
    "a wide room",
    "module room Reverb\n"
    "  #       pre wide step diff damp stag dry wet\n"
    "  initial  10   64  100  160  120   12 127  60\n",
    "Reads no data block. Bytes 0-3 move the delay positions when they change (the rings keep their content); the stored "
    "bytes start at 0.",
};

}  // namespace kel
