// The Filter's row, byte by byte, for people and tools.
#include <cmath>

#include "modules/effects/filter.h"

namespace kel {

namespace {

// Centre or cutoff frequency of index i as the coefficient table computes it.
double frequencyHz(uint8_t b, const ValueTiming&) {
    // The clamp shows bytes 128 to 255 with the value of index 127, the last one the table has.
    // Index 0 gives 30 + 13000 x 0.0379^1.7, about 79.8 Hz, and 127 makes the base 1, so 13030 Hz.
    const double i = b < 128 ? b : 127;
    return 30 + 13000 * std::pow((i + 5) * 0.007575757801532745, 1.7000000476837158);
}

// Entries follow the order of FilterByte, since a row is read by those positions. The resonance
// byte has no value function because for low- and high-pass its effect also depends on the
// frequency index: byte 127 gives 2Q of about 2.5 at index 0 but 150.1 at index 127.
constexpr ByteDescription kBytes[FilterByteCount] = {
    {"kind", "the response", "0 low-pass, 1 high-pass, 2 band-pass (0 dB peak), 3 notch; above 3 acts as 3", nullptr,
     "code", "0-3", kNoNeutral, "no change", false},
    {"freq", "cutoff or centre frequency",
     "f = 30 + 13000 x ((i + 5) x 0.007575757801532745)^1.7000000476837158 Hz; above 127 acts as 127", frequencyHz, "Hz",
     "0-127: 79.8 Hz to 13030 Hz", kNoNeutral, "no change", false},
    {"res", "resonance (low- and high-pass) or bandwidth (band-pass, notch)",
     "low/high-pass: 2Q = 0.1 + 150 q^4, q = (i + 70) j / (197 x 127); band-pass/notch: bandwidth from about 0.29 (0) to "
     "11.8 octaves (127); above 127 acts as 127",
     nullptr, "index", "0-127", kNoNeutral, "no change", false},
};

}  // namespace

// In the example only freq moves, from 20 to 110 in steps of 6, so the low-pass and resonance 90
// of the initial row stay in force.
const ModuleDescription kFilterDescription = {
    &kFilterKind,
    2,
    "filter",
    false,
    {0, FilterByteCount, 0},
    0,
    "a biquad filter whose coefficients come from a table chosen by kind, frequency and resonance; a change keeps "
    "the filter's memory",
    kBytes,
    FilterByteCount,
    "a resonant low-pass sweep",
    "module sweep Filter\n"
    "  #       kind freq res\n"
    "  initial    0   40  90\n"
    "  pattern up\n"
    "     0: . 20 .\n"
    "     1: . 26 .\n"
    "     2: . 32 .\n"
    "     3: . 38 .\n"
    "     4: . 44 .\n"
    "     5: . 50 .\n"
    "     6: . 56 .\n"
    "     7: . 62 .\n"
    "     8: . 68 .\n"
    "     9: . 74 .\n"
    "    10: . 80 .\n"
    "    11: . 86 .\n"
    "    12: . 92 .\n"
    "    13: . 98 .\n"
    "    14: . 104 .\n"
    "    15: . 110 .\n",
    "Reads no data block. Before a row sets them: a low-pass at index 0 with resonance 0.",
};

}  // namespace kel
