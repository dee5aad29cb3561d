// The Gate's row, byte by byte, for people and tools.
#include "engine/float_constants.h"
#include "modules/effects/gate.h"

namespace kel {

namespace {

// The extra frame is there because render counts positions 0 to period inclusive: byte 1 with
// 4562-frame rows gives 9125.
double cycleFrames(uint8_t b, const ValueTiming& timing) { return (b + 1.0) * timing.rowFrames + 1; }
// A value function sees only its own byte, so the cycle is taken as one row; with per 1 the same
// byte lands about twice as far in.
double switchFrame(uint8_t b, const ValueTiming& timing) { return gateSwitchFrame(0, timing.rowFrames, b); }
// Shares the step function with set, so the shown value is the one render uses.
double slew(uint8_t b, const ValueTiming& timing) { return gateSlewStep(b, timing.inverseSampleRate); }
// Rounded to float as set rounds it, to show the level actually stored.
double level(uint8_t b, const ValueTiming&) { return static_cast<float>(b * static_cast<double>(kInv127)); }

// In the order of GateByte. The switch frame is computed when swit arrives, so a later row that
// changes only per keeps the old frame.
constexpr ByteDescription kBytes[GateByteCount] = {
    {"per", "cycle length, and restarts the cycle (even with the same value)",
     "the cycle is (b + 1) rows plus one frame", cycleFrames, "frames", "0-254: 1 to 255 rows", kNoNeutral, "no change",
     false},
    {"swit", "where in the cycle the target turns from the early to the late level",
     "trunc((per + 1) x RowFrames x b x 1/254) frames, with the cycle length in force (value shown for per 0)",
     switchFrame, "frames", "0 late level throughout - 254 early to the last frame", kNoNeutral, "no change", false},
    {"slew", "how fast the gain moves toward its target", "(255 - b) x inverseSampleRate x 4 a frame", slew,
     "gain a frame", "0 fastest (about 43 frames for 1.0) - 254 slowest (a quarter second)", kNoNeutral, "no change",
     false},
    {"late", "level from the switch point to the end of the cycle", "b x 1/127", level, "gain", "0-254: 0 to 2.0", 127,
     "no change", false},
    {"erly", "level from the start of the cycle to the switch point", "b x 1/127", level, "gain", "0-254: 0 to 2.0", 127,
     "no change", false},
};

}  // namespace

// In the example per 1 makes a two-row cycle and swit 127 puts the switch about halfway, so the
// first row is open (erly 127) and the second closed (late 0).
const ModuleDescription kGateDescription = {
    &kGateKind,
    7,
    "gate",
    false,
    {0, GateByteCount, 0},
    0,
    "multiplies its input by a gain that slews between two levels in a cycle of whole rows",
    kBytes,
    GateByteCount,
    "a trance gate on every other row",
    "module chop Gate\n"
    "  #       per swit slew late erly\n"
    "  initial   1  127   60    0  127\n",
    "Reads no data block. Before a row sets them: both levels 1.0 (a unity amplifier). Only a row carrying per restarts "
    "the cycle, which is one frame longer than its rows.",
};

}  // namespace kel
