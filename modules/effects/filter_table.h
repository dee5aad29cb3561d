// The process-wide coefficient table of the Filter: every biquad the Filter
// can select, for 4 kinds x 128 frequency indexes x 128 resonance indexes,
// computed once so that rendering never evaluates a transcendental function.
#pragma once
#include <cstdint>

namespace kel {

enum FilterKind : uint8_t { LowPass = 0, HighPass = 1, BandPass = 2, Notch = 3 };

constexpr int kFilterKinds = 4;
constexpr int kFilterFrequencies = 128;
constexpr int kFilterResonances = 128;

// c0 = b0/a0, c1 = b1/a0, c2 = b2/a0, c3 = -a1/a0, c4 = -a2/a0: the
// feedback terms are stored negated so the render only adds.
struct FilterCoefficients {
    float c[5];
};

class FilterTable {
public:
    const FilterCoefficients& entry(int kind, int frequencyIndex, int resonanceIndex) const {
        return entries_[kind][frequencyIndex][resonanceIndex];
    }

private:
    friend const FilterTable& filterTable(float inverseSampleRate);
    void fill(float inverseSampleRate);

    FilterCoefficients entries_[kFilterKinds][kFilterFrequencies][kFilterResonances];
};

// The table for a sample rate, given as the float 1/sampleRate. Filled on the
// first request for that rate and kept, unchanged, until the process ends.
// Songs load on one thread at a time (the Filter's init asks for its table),
// before any thread renders them, so no lock guards the list of tables: a
// table once returned is never written again.
const FilterTable& filterTable(float inverseSampleRate);

}  // namespace kel
