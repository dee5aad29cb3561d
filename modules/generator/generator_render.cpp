// Rendering: slot stepping, glide, the oscillators over every voice, their
// combination, the resonant low-pass, volume and the declick.
#include <cmath>

#include "engine/exact_math.h"
#include "engine/float_constants.h"
#include "engine/player_state.h"
#include "modules/generator/generator_ops.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

constexpr double kMaxCutoffFraction = 0.2498999983072281;  // 0.2499 as float
constexpr double kKeyTrackScale = 5.656859874725342;        // 5.65686 as float
constexpr double kSqrt2 = 1.4142135381698608;               // sqrt 2 as float
constexpr double kRingScale = kInv32760;
constexpr double kDeclickStep = 0.007000000216066837;       // 0.007 as float

const float* shapeTable(const Generator& g, int shape) {
    if (shape == WaveBits::CustomShape) return g.envelopes[kCustomWaveEnvelope].samples.get();
    return waveTable(shape);
}

// A slot reads nothing from an envelope without samples (a one-point
// definition): it behaves as a slot without envelope and holds 1.0.
void resolveSlots(Generator& g) {
    for (ModSlot& slot : g.slots) {
        const Envelope& envelope = g.envelopes[slot.select & SlotSelect::IndexMask];
        if (slot.select == kNoEnvelope || envelope.definition.pointCount == 0 || envelope.sampleCount == 0) {
            slot.envelope = nullptr;
            slot.value = 1.0f;
        } else {
            slot.envelope = &envelope;
        }
    }
}

void stepSlots(Generator& g) {
    for (ModSlot& slot : g.slots) {
        const Envelope* envelope = slot.envelope;
        if (envelope == nullptr) continue;
        int32_t position = slot.position + 1;
        if (position >= envelope->sampleCount)
            position = (slot.select & SlotSelect::Loop) ? 0 : envelope->sampleCount - 1;
        slot.position = position;
        slot.value = envelope->samples[position];
    }
}

// T[i] + w1 T[2i] + ... + w5 T[6i] left to right, then w7 T[8i] + (w6 T[7i] + that).
double harmonicSum(const float* table, uint32_t i, const float* w) {
    double s = table[i];
    for (uint32_t k = 2; k <= 6; ++k) s = s + static_cast<double>(w[k - 1]) * table[(k * i) & kWaveMask];
    const double seventh = static_cast<double>(w[6]) * table[(7 * i) & kWaveMask];
    const double eighth = static_cast<double>(w[7]) * table[(8 * i) & kWaveMask];
    return eighth + (seventh + s);
}

// Adds oscillator o of every voice to acc and advances its phases.
void runOscillator(Generator& g, const RenderConstants& rc, int o, float frequency, bool plain, double& acc) {
    const float* table = rc.table[o];
    if (table == nullptr) return;
    const double level = g.oscLevel[o];
    const int voices = g.activeVoices <= kVoices ? g.activeVoices : kVoices;
    for (int v = 0; v < voices; ++v) {
        const uint32_t i = wrappedIndex(static_cast<double>(g.phase[v][o]) * 2048.0, kWaveMask);
        const double s = plain ? static_cast<double>(table[i]) : harmonicSum(table, i, rc.weights);
        acc = acc + s * level;
        g.phase[v][o] = toFloat(static_cast<double>(g.phase[v][o]) + static_cast<double>(g.phaseStep[v][o]) * frequency);
    }
}

}  // namespace

RenderConstants renderConstants(const Generator& g) {
    RenderConstants rc;
    rc.absoluteCutoff = g.osc1Wave & WaveBits::AbsoluteCutoff;
    rc.bypassFilter = g.osc1Wave & WaveBits::FilterBypass;
    rc.subtract = g.osc2Wave & WaveBits::Subtract;
    const bool ring = g.osc2Wave & WaveBits::Ring;
    const double inverseRate = g.player->inverseSampleRate;
    rc.maxCutoff = toFloat(kMaxCutoffFraction * (1.0 / inverseRate));
    rc.radiansPerHz = toFloat(inverseRate * kTwoPi);
    rc.cutoffScale = toFloat((rc.absoluteCutoff ? 100.0 : kKeyTrackScale) * g.cutoff);
    rc.envelopeScale = toFloat((rc.absoluteCutoff ? 1000.0 : 1.0) * g.envelopeToCutoff);
    const int32_t rowFrames = g.player->RowFrames > 0 ? g.player->RowFrames : 1;
    rc.glideStep = toFloat(1.0 / rowFrames);

    rc.table[0] = shapeTable(g, g.osc1Wave & WaveBits::ShapeMask);
    const int shape2 = g.osc2Wave & WaveBits::ShapeMask;
    rc.table[1] = shape2 == 0 ? nullptr : shapeTable(g, shape2);
    rc.oscillatorCount = rc.table[1] ? 2 : 1;
    rc.combine = rc.table[1] && (rc.subtract || ring);

    double p = g.harmonics;
    for (int k = 1; k < 8; ++k) {
        rc.weights[k] = toFloat(p);
        p = p * g.harmonics;
    }
    return rc;
}

double filterCutoff(const RenderConstants& rc, double e, double cutoffSquared, double f1) {
    double fc = rc.absoluteCutoff ? e + cutoffSquared + 100.0 : ((e + 1.0) * f1) * cutoffSquared + 100.0;
    if (!(fc <= rc.maxCutoff)) fc = rc.maxCutoff;
    return fc;
}

// One frame of the two-pole low-pass. A non-positive damping D (or t = 0,
// which fc = 0 gives) has no defined resonance: the filter then drops its
// resonance term (g = 0) and runs as a one-pole smoother. Settings that make
// it unstable anyway restart it from rest rather than let inf or NaN out.
double filterFrame(Generator& g, const RenderConstants& rc, double acc, float f1) {
    const double q = rc.cutoffScale * static_cast<double>(g.slots[SlotCutoff].value);
    const double cutoffSquared = q * q;
    const float damping = toFloat(static_cast<double>(g.slots[SlotResonance].value) * g.resonance + 2.0);
    const double e = rc.envelopeScale * static_cast<double>(g.oscLevel[0]);
    const double fc = filterCutoff(rc, e, cutoffSquared, f1);
    const double c = std::cos(fc * rc.radiansPerHz);
    const double cm1 = c - 1.0;
    const float t = toFloat(cm1 * damping);
    float gain = 0.0f;
    if (damping > 0.0f && t != 0.0f) gain = toFloat((kSqrt2 * std::sqrt(-(cm1 * cm1 * cm1)) + t) / t);
    const double k = (2.0 - c) - c;
    const double u = (acc - g.filterOut) * k + g.filterVelocity;
    g.filterVelocity = toFloat(u);
    g.filterOut = toFloat(u + g.filterOut);
    g.filterVelocity = toFloat(gain * static_cast<double>(g.filterVelocity));
    if (!std::isfinite(g.filterOut) || !std::isfinite(g.filterVelocity)) {
        g.filterOut = 0;
        g.filterVelocity = 0;
    }
    return g.filterOut;
}

void renderGenerator(Generator& g, float* mono, int32_t frames) {
    const RenderConstants rc = renderConstants(g);
    resolveSlots(g);
    // With no harmonic weight the full sum adds only zeros to the fundamental's
    // point, so reading that point alone gives the same bits.
    const bool plain = g.harmonics == 0.0f;
    double frequency = g.noteFrequency;
    for (int32_t n = 0; n < frames; ++n) {
        stepSlots(g);
        g.oscLevel[0] = g.slots[SlotOsc1Level].value;
        g.oscLevel[1] = g.slots[SlotOsc2Level].value;

        frequency = g.noteFrequency;
        if (g.slideActive) {
            frequency = frequency + (static_cast<double>(g.glideFrom) - frequency) * g.glideWeight;
            g.glideWeight = toFloat(static_cast<double>(g.glideWeight) - rc.glideStep);
        }
        const float f1 = toFloat(frequency * g.slots[SlotOsc1Pitch].value);
        const float f2 = toFloat(frequency * g.slots[SlotOsc2Pitch].value);

        double acc = 0;
        runOscillator(g, rc, 0, f1, plain, acc);
        if (rc.oscillatorCount == 2) {
            if (rc.combine) {
                const double saved = toFloat(acc);
                acc = 0;
                runOscillator(g, rc, 1, f2, plain, acc);
                acc = rc.subtract ? saved - acc : saved * acc * kRingScale;
            } else {
                runOscillator(g, rc, 1, f2, plain, acc);
            }
        }

        double x = rc.bypassFilter ? acc : filterFrame(g, rc, acc, f1);
        if (g.volumeByte != 255) x = x * g.volume;
        const double d = static_cast<double>(g.declickWeight) - kDeclickStep;
        g.declickWeight = toFloat(d);
        if (d >= 0) x = x + (static_cast<double>(g.lastOutput) - x) * d;
        g.lastOutput = toFloat(x);
        mono[n] = g.lastOutput;
    }
    if (frames > 0) g.lastFrequency = toFloat(frequency);
}

}  // namespace kel
