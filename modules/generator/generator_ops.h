// The Generator's set and render, split out of the kind's own file, and the
// per-call render quantities, exposed so that tests can check them.
#pragma once
#include <cstdint>

#include "modules/generator/generator.h"

namespace kel {

void setGenerator(Generator& g, const uint8_t* row, uint8_t voiceCount);
// Oscillator 2's frequency ratio for detune byte b: 2^((b - 127) / 254
// semitone), with the semitone and 1/254 as floats.
double detuneRatio(uint8_t b);
void renderGenerator(Generator& g, float* mono, int32_t frames);

// Quantities fixed for one render call.
struct RenderConstants {
    bool absoluteCutoff = false;
    bool bypassFilter = false;
    bool subtract = false;
    float maxCutoff = 0;
    float radiansPerHz = 0;
    float cutoffScale = 0;
    float envelopeScale = 0;
    float glideStep = 0;
    const float* table[kOscillators] = {};  // null: the oscillator plays nothing
    int oscillatorCount = 1;
    bool combine = false;
    float weights[8] = {};  // weights[k] for harmonic k + 1; weights[0] unused
};

RenderConstants renderConstants(const Generator& g);

// The filter's cutoff in Hz for one frame, capped at the maximum cutoff.
double filterCutoff(const RenderConstants& rc, double envelope, double cutoffSquared, double osc1Frequency);

// One frame of the low-pass on input acc: updates the filter state and
// returns the filtered sample.
double filterFrame(Generator& g, const RenderConstants& rc, double acc, float osc1Frequency);

}  // namespace kel
