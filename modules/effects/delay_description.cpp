// The Delay's row, byte by byte, for people and tools.
#include "modules/effects/delay.h"

namespace kel {

namespace {

// Needs the song's timing, since bytes below 16 count rows: at 5292 frames a row, byte 2 gives
// 15876 frames, while byte 20 gives 5 at any tempo. The clamp to the line's capacity in set is not
// applied here.
double lengthFrames(uint8_t b, const ValueTiming& timing) { return delayLengthFrames(b, timing.rowFrames); }
// Byte 114 is 50 / 64 = 0.78125, so each echo keeps about 78% of the one before.
double feedback(uint8_t b, const ValueTiming&) { return static_cast<float>((b - 64) * kDelayFeedbackUnit); }

// The unread bytes 0 and 3 keep their entries, with no name or conversion, so that positions still
// match DelayByte.
constexpr ByteDescription kBytes[DelayByteCount] = {
    {nullptr, "not read", "-", nullptr, "", "any", kNoNeutral, "-", false},
    {"len", "length of the line",
     "0-15: (b + 1) rows of frames; 16-254: b - 15 frames. An echo comes length - 1 frames after its input; length 1 "
     "(byte 16) is a one-pole filter y = x + fb y[n-1]",
     lengthFrames, "frames", "0-15 rows 1-16, 16-254 frames 1-239", kNoNeutral, "no change", false},
    {"fb", "feedback: each echo is the previous one times this",
     "(b - 64) x 0.015625: 0 is -1.0 (repeats forever, alternating sign), 64 no feedback (one echo), 128 is 1.0 (repeats "
     "forever); above 128 grows",
     feedback, "gain", "0-254: -1.0 to 2.96875", 64, "no change", false},
    {nullptr, "not read", "-", nullptr, "", "any", kNoNeutral, "-", false},
};

}  // namespace

// One fixed byte and one voice of three make the four-byte row, split at the bar in the example.
const ModuleDescription kDelayDescription = {
    &kDelayKind,
    3,
    "delay",
    false,
    {1, 1, 3},
    0,
    "a feedback delay whose length is set in rows or frames; its output is the echo only, so route the dry signal "
    "to the master mix beside it",
    kBytes,
    DelayByteCount,
    "a dub echo at 3 rows",
    "module echo Delay\n"
    "  #         b0 | len  fb  b3\n"
    "  initial    0 |   2 114   0\n",
    "Reads no data block. The line holds 16 rows; before a row sets them the length is 1 and the feedback 0 (the input "
    "passes through).",
};

}  // namespace kel
