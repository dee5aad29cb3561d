// Rendering: slot stepping, glide, the oscillators over every voice, their
// combination, the resonant low-pass, volume and the declick.
//
// A call is rendered in batches, each in passes over its frames: the slots;
// the glide; the filter's coefficients (which depend on no running state);
// then frame after frame the pitch, the oscillators, the filter, volume and
// declick. The frame loop has chains of its own (the phases, the filter, the
// declick weight) that do not wait on each other, so the processor runs them
// side by side.
#include <algorithm>
#include <cmath>

#include "engine/avx_dispatch.h"
#include "engine/exact_math.h"
#include "engine/float_constants.h"
#include "engine/lane_pairs.h"
#include "engine/player_state.h"
#include "modules/generator/generator_ops.h"
#include "modules/generator/synth_tables.h"

#ifdef KEL_AVX_DISPATCH
#include <immintrin.h>
#endif

namespace kel {

namespace {

constexpr double kMaxCutoffFraction = 0.2498999983072281;  // 0.2499 as float
constexpr double kKeyTrackScale = 5.656859874725342;        // 5.65686 as float
constexpr double kSqrt2 = 1.4142135381698608;               // sqrt 2 as float
constexpr double kRingScale = kInv32760;
constexpr double kDeclickStep = 0.007000000216066837;       // 0.007 as float

constexpr int32_t kBatchFrames = 256;

// What the slot pass hands on to the frame loop.
struct Batch {
    // The slots' floats held as doubles: converted once, not at every use.
    double slotValue[kSlots][kBatchFrames];
    double frequency[kBatchFrames];  // the note's, after the glide
    double pitch[kOscillators][kBatchFrames];  // each oscillator's: a float's value
    // The filter's cosine and resonance gain for each frame.
    double cosine[kBatchFrames];
    float gain[kBatchFrames];
};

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

// Each slot's value for every frame of the batch. A slot without envelope
// holds one value for the whole call: it is written in the first batch only.
void stepSlots(Generator& g, int32_t frames, bool firstBatch, Batch& b) {
    for (int s = 0; s < kSlots; ++s) {
        ModSlot& slot = g.slots[s];
        double* value = b.slotValue[s];
        const Envelope* envelope = slot.envelope;
        if (envelope == nullptr) {
            if (firstBatch) std::fill_n(value, frames, slot.value);
            continue;
        }
        const float* samples = envelope->samples.get();
        const int32_t count = envelope->sampleCount;
        const bool loop = slot.select & SlotSelect::Loop;
        int32_t position = slot.position;
        // Runs of consecutive samples, copied at once; the end of the table
        // wraps to 0 or, for a one-shot slot, holds the last sample.
        for (int32_t n = 0; n < frames;) {
            if (position + 1 >= count) {
                position = loop ? 0 : count - 1;
                if (!loop) {
                    std::fill_n(value + n, frames - n, samples[position]);
                    break;
                }
                value[n++] = samples[position];
                continue;
            }
            const int32_t run = std::min(frames - n, count - 1 - position);
            std::copy_n(samples + position + 1, run, value + n);
            position += run;
            n += run;
        }
        slot.position = position;
        slot.value = toFloat(value[frames - 1]);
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

// The oscillator pass takes its choices (point source, filter bypass, the
// second oscillator's part) as arguments. Built for speed, it is inlined
// wherever they are constants, so each choice gets its own copy with them
// folded in; built for size (the Windows player), one copy decides as it
// goes. The arithmetic is the same.
#ifdef __OPTIMIZE_SIZE__
#define KEL_FOLDED inline
#else
#define KEL_FOLDED [[gnu::always_inline]] inline
#endif

// Where an oscillator's point values come from: the table itself (no
// harmonics), its harmonic sums, or the sum formed frame by frame.
enum class PointSource { Plain, Sums, Direct };

// What the second oscillator does: nothing (no table), add to the first, or
// combine with it (ring or subtract).
enum class Second { None, Adds, Combines };

// Adds oscillator o of every voice to acc for one frame and advances its phases.
KEL_FOLDED void oscillatorFrame(float (*phase)[kOscillators], const double (*phaseStep)[kOscillators],
                                                   int voices, int o, const float* table, const double* sums,
                                                   const float* weights, PointSource source, double level,
                                                   double frequency, double& acc) {
    for (int v = 0; v < voices; ++v) {
        const uint32_t i = wrappedIndex(static_cast<double>(phase[v][o]) * 2048.0, kWaveMask);
        const double s = source == PointSource::Plain  ? static_cast<double>(table[i])
                         : source == PointSource::Sums ? sums[i]
                                                       : harmonicSum(table, i, weights);
        acc = acc + s * level;
        phase[v][o] = toFloat(static_cast<double>(phase[v][o]) + phaseStep[v][o] * frequency);
    }
}

// The filter's resonance gain for cosine c and damping D. A non-positive D
// (or t = 0, which fc = 0 gives) has no defined resonance: the filter then
// drops its resonance term (g = 0) and runs as a one-pole smoother. Written
// without branches (the division by 1 where it is unused) so that a loop of
// gains becomes vector code; sqrt and division round as one lane does.
inline float filterGain(double c, float damping) {
    const double cm1 = c - 1.0;
    const float t = toFloat(cm1 * damping);
    const bool resonant = (damping > 0.0f) & (t != 0.0f);
    const double divisor = resonant ? static_cast<double>(t) : 1.0;
    const float gain = toFloat((kSqrt2 * std::sqrt(-(cm1 * cm1 * cm1)) + t) / divisor);
    return resonant ? gain : 0.0f;
}

float damping(const Generator& g, double resonanceSlot) {
    return toFloat(resonanceSlot * g.resonance + 2.0);
}

double cutoffAngle(const RenderConstants& rc, double cutoffSlot, double level, double f1) {
    const double q = rc.cutoffScale * cutoffSlot;
    const double e = rc.envelopeScale * level;
    return filterCutoff(rc, e, q * q, f1) * rc.radiansPerHz;
}

// Both finite exactly when x - x is 0 for both (inf - inf and NaN give
// NaN): two subtractions and an addition, where the library's test needs a
// mask and the infinity as constants.
inline bool bothFinite(float a, float b) { return (a - a) + (b - b) == 0.0f; }

// Where the filter's state is tested for values that are not finite: at
// every frame, or once, after a batch's last frame. Such values, once in
// the state, stay there (inf and NaN carry through every step below, into
// both values), so a batch that ends finite had none at any frame; one that
// does not is rendered again with the test at every frame.
enum class FiniteTest { EachFrame, AtEnd };

// One step of the two-pole low-pass on input acc. Settings that make it
// unstable restart it from rest rather than let inf or NaN out.
inline double filterStep(float& out, float& velocity, double acc, double k, float gain,
                         FiniteTest test = FiniteTest::EachFrame) {
    const double u = (acc - out) * k + velocity;
    velocity = toFloat(u);
    out = toFloat(u + out);
    // A product of two floats rounded to float: single-precision arithmetic
    // gives these bits at once (the double product is exact), one step
    // shorter on the chain from frame to frame.
    velocity = gain * velocity;
    if (test == FiniteTest::EachFrame && !bothFinite(out, velocity)) {
        out = 0;
        velocity = 0;
    }
    return out;
}

// Volume and declick, frame after frame, on a copy of the Generator's fields.
class Finisher {
public:
    explicit Finisher(const Generator& g)
        : declickWeight_(g.declickWeight), lastOutput_(g.lastOutput), volume_(g.volumeByte != 255 ? g.volume : 1.0) {}
    float operator()(double x) {
        // Volume byte 255 leaves x as it is: times 1.0, which keeps every
        // bit of every double, in place of a test at every frame.
        x = x * volume_;
        const double d = static_cast<double>(declickWeight_) - kDeclickStep;
        declickWeight_ = toFloat(d);
        if (d >= 0) x = x + (static_cast<double>(lastOutput_) - x) * d;
        lastOutput_ = toFloat(x);
        return lastOutput_;
    }
    void store(Generator& g) const { g.declickWeight = declickWeight_, g.lastOutput = lastOutput_; }

private:
    float declickWeight_, lastOutput_;
    double volume_;
};

// The note's frequency for every frame of the batch, gliding from the
// last note's where a slide is on.
void glidePass(Generator& g, const RenderConstants& rc, int32_t frames, Batch& b) {
    float glideWeight = g.glideWeight;
    for (int32_t n = 0; n < frames; ++n) {
        double frequency = g.noteFrequency;
        if (g.slideActive) {
            frequency = frequency + (static_cast<double>(g.glideFrom) - frequency) * glideWeight;
            glideWeight = toFloat(static_cast<double>(glideWeight) - rc.glideStep);
        }
        b.frequency[n] = frequency;
    }
    g.glideWeight = glideWeight;
}

// Each sounding oscillator's frequency for every frame of the batch: the
// note's times its pitch slot, rounded to float. Oscillator 1's also sets
// the filter's cutoff.
void pitchPass(const RenderConstants& rc, int32_t frames, Batch& b) {
    constexpr int pitchSlot[kOscillators] = {SlotOsc1Pitch, SlotOsc2Pitch};
    for (int o = 0; o < rc.oscillatorCount; ++o) {
        const double* slot = b.slotValue[pitchSlot[o]];
        double* pitch = b.pitch[o];
        int32_t n = 0;
#ifdef __wasm_simd128__
        // Written in pairs: WebAssembly's compiler would round a vector of
        // them to float one lane at a time.
        for (; n + 2 <= frames; n += 2)
            pairs::storeThroughFloat(pitch + n, pairs::load(b.frequency + n) * pairs::load(slot + n));
#endif
        for (; n < frames; ++n) pitch[n] = toFloat(b.frequency[n] * slot[n]);
    }
}

// filterGain for the frames of the batch, several lanes at a time: two
// where there are vector lanes (SSE2, WebAssembly's), four where the
// processor has AVX. Each lane does the scalar operations in their order,
// and square roots, divisions and conversions round the same either way.
// Each returns the frames it did, from the first.
#if !defined(__OPTIMIZE_SIZE__) && (defined(__SSE2__) || defined(__wasm_simd128__))
#define KEL_GAIN_PAIRS
int32_t filterGainsPairs(const Generator& g, int32_t frames, Batch& b) {
    using pairs::Double2;
    const double* resonanceSlot = b.slotValue[SlotResonance];
    const Double2 resonance = {g.resonance, g.resonance};
    const Double2 one = {1.0, 1.0}, none = {0.0, 0.0};
    int32_t n = 0;
    for (; n + 2 <= frames; n += 2) {
        const Double2 damping = pairs::throughFloat(pairs::load(resonanceSlot + n) * resonance + 2.0);
        const Double2 cm1 = pairs::load(b.cosine + n) - 1.0;
        const Double2 t = pairs::throughFloat(cm1 * damping);
        const pairs::Mask2 resonant = (damping > 0.0) & (t != 0.0);
        const Double2 root = pairs::squareRoots(-(cm1 * cm1 * cm1));
        const Double2 gain = (kSqrt2 * root + t) / pairs::select(resonant, t, one);
        pairs::store(b.gain + n, pairs::select(resonant, gain, none));
    }
    return n;
}
#endif

#ifdef KEL_AVX_DISPATCH
[[gnu::target("avx")]] int32_t filterGainsAvx(const Generator& g, int32_t frames, Batch& b) {
    const double* resonanceSlot = b.slotValue[SlotResonance];
    const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0), zero = _mm256_setzero_pd();
    const __m256d sqrt2 = _mm256_set1_pd(kSqrt2), sign = _mm256_set1_pd(-0.0);
    const __m256d resonance = _mm256_set1_pd(g.resonance);
    int32_t n = 0;
    for (; n + 4 <= frames; n += 4) {
        const __m256d slot = _mm256_loadu_pd(resonanceSlot + n);
        const __m256d damping = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(slot, resonance), two)));
        const __m256d cm1 = _mm256_sub_pd(_mm256_loadu_pd(b.cosine + n), one);
        const __m256d t = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(cm1, damping)));
        const __m256d resonant =
            _mm256_and_pd(_mm256_cmp_pd(damping, zero, _CMP_GT_OQ), _mm256_cmp_pd(t, zero, _CMP_NEQ_UQ));
        const __m256d divisor = _mm256_or_pd(_mm256_and_pd(resonant, t), _mm256_andnot_pd(resonant, one));
        const __m256d cube = _mm256_mul_pd(_mm256_mul_pd(cm1, cm1), cm1);
        const __m256d root = _mm256_sqrt_pd(_mm256_xor_pd(cube, sign));
        const __m256d gain = _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(sqrt2, root), t), divisor);
        _mm_storeu_ps(b.gain + n, _mm256_cvtpd_ps(_mm256_and_pd(resonant, gain)));
    }
    return n;
}
#endif

void filterGains(const Generator& g, int32_t frames, Batch& b) {
    int32_t n = 0;
#if defined(KEL_AVX_DISPATCH)
    n = avxAvailable() ? filterGainsAvx(g, frames, b) : filterGainsPairs(g, frames, b);
#elif defined(KEL_GAIN_PAIRS)
    n = filterGainsPairs(g, frames, b);
#endif
    const double* resonanceSlot = b.slotValue[SlotResonance];
    for (; n < frames; ++n) b.gain[n] = filterGain(b.cosine[n], damping(g, resonanceSlot[n]));
}

// The filter's cosine and gain for every frame of the batch, ahead of the
// frame loop: they depend on no filter state, and apart from the loop the
// gains' square roots and divisions run as vector code. A frame whose angle
// has the bits of the frame before reuses its cosine.
//
// The angles come first, all of them: the C library's cos starts by reading
// the floating-point control and status register, which stalls until the
// floating-point work before it is done (a profile puts most of cos's time
// there), so each call should find no work before it but the last call's.
void filterCoefficients(Generator& g, const RenderConstants& rc, int32_t frames, Batch& b) {
    double* angle = b.cosine;  // each replaced by its cosine below
    for (int32_t n = 0; n < frames; ++n)
        angle[n] = cutoffAngle(rc, b.slotValue[SlotCutoff][n], b.slotValue[SlotOsc1Level][n], b.pitch[0][n]);
    for (int32_t n = 0; n < frames; ++n) b.cosine[n] = g.lastCosine(angle[n], [](double a) { return std::cos(a); });
    filterGains(g, frames, b);
}

// Both oscillators of `voices` voices and their combination, then (unless
// bypassed) the filter, volume and declick, frame after frame, into mono.
// False, with the Generator as it was, when the filter's test at the end
// finds it not finite.
KEL_FOLDED bool oscillatorPass(Generator& g, const RenderConstants& rc, int32_t frames, Batch& b, float* mono,
                               PointSource source, bool bypass, Second second, int voices, FiniteTest test,
                               bool firstHasTable) {
    Finisher finish(g);
    float out = g.filterOut, velocity = g.filterVelocity;
    // Local copies, which the stores into mono cannot touch: the compiler
    // keeps them in registers rather than load them again at every frame.
    float phase[kVoices][kOscillators];
    std::copy(&g.phase[0][0], &g.phase[0][0] + kVoices * kOscillators, &phase[0][0]);
    double phaseStep[kVoices][kOscillators];
    std::copy(&g.phaseStep[0][0], &g.phaseStep[0][0] + kVoices * kOscillators, &phaseStep[0][0]);
    const bool subtract = rc.subtract;
    const float* table0 = rc.table[0];
    const float* table1 = rc.table[1];
    const double* sums0 = g.harmonicSums[0].sums.get();
    const double* sums1 = g.harmonicSums[1].sums.get();
    for (int32_t n = 0; n < frames; ++n) {
        double acc = 0;
        // Without a table an oscillator contributes nothing and its phases stand still.
        if (firstHasTable)
            oscillatorFrame(phase, phaseStep, voices, 0, table0, sums0, rc.weights, source,
                            b.slotValue[SlotOsc1Level][n], b.pitch[0][n], acc);
        if (second == Second::Adds) {
            oscillatorFrame(phase, phaseStep, voices, 1, table1, sums1, rc.weights, source,
                            b.slotValue[SlotOsc2Level][n], b.pitch[1][n], acc);
        } else if (second == Second::Combines) {
            // Combined, the second oscillator sums on its own.
            const double first = toFloat(acc);
            acc = 0;
            oscillatorFrame(phase, phaseStep, voices, 1, table1, sums1, rc.weights, source,
                            b.slotValue[SlotOsc2Level][n], b.pitch[1][n], acc);
            acc = subtract ? first - acc : first * acc * kRingScale;
        }
        if (!bypass) {
            const double c = b.cosine[n];
            acc = filterStep(out, velocity, acc, (2.0 - c) - c, b.gain[n], test);
        }
        mono[n] = finish(acc);
    }
    if (test == FiniteTest::AtEnd && !bypass && !bothFinite(out, velocity)) return false;
    std::copy(&phase[0][0], &phase[0][0] + kVoices * kOscillators, &g.phase[0][0]);
    g.filterOut = out, g.filterVelocity = velocity;
    finish.store(g);
    return true;
}

#ifndef __OPTIMIZE_SIZE__
// The oscillator pass with the point source, the filter setting and the
// second oscillator's part folded in, for a first oscillator with a table
// and the filter tested at the end.
template <PointSource source, bool bypass>
KEL_FOLDED bool foldedSecond(Generator& g, const RenderConstants& rc, int32_t frames, Batch& b, float* mono,
                             Second second, int voices) {
    constexpr FiniteTest test = FiniteTest::AtEnd;
    switch (second) {
        case Second::None:
            return oscillatorPass(g, rc, frames, b, mono, source, bypass, Second::None, voices, test, true);
        case Second::Adds:
            return oscillatorPass(g, rc, frames, b, mono, source, bypass, Second::Adds, voices, test, true);
        case Second::Combines:
            break;
    }
    return oscillatorPass(g, rc, frames, b, mono, source, bypass, Second::Combines, voices, test, true);
}

template <PointSource source>
KEL_FOLDED bool foldedBypass(Generator& g, const RenderConstants& rc, int32_t frames, Batch& b, float* mono,
                             bool bypass, Second second, int voices) {
    return bypass ? foldedSecond<source, true>(g, rc, frames, b, mono, second, voices)
                  : foldedSecond<source, false>(g, rc, frames, b, mono, second, voices);
}

KEL_FOLDED bool foldedPass(Generator& g, const RenderConstants& rc, int32_t frames, Batch& b, float* mono,
                           PointSource source, bool bypass, Second second, int voices) {
    switch (source) {
        case PointSource::Plain:
            return foldedBypass<PointSource::Plain>(g, rc, frames, b, mono, bypass, second, voices);
        case PointSource::Sums:
            return foldedBypass<PointSource::Sums>(g, rc, frames, b, mono, bypass, second, voices);
        case PointSource::Direct:
            break;
    }
    return foldedBypass<PointSource::Direct>(g, rc, frames, b, mono, bypass, second, voices);
}
#endif

// The oscillator pass with the filter tested at every frame, one copy that
// decides as it goes: built for size, the only one; built for speed, for a
// first oscillator without a table and the batches whose filter the folded
// copies found not finite.
[[gnu::noinline]] void testedPass(Generator& g, const RenderConstants& rc, int32_t frames, Batch& b, float* mono,
                                  PointSource source, bool bypass, Second second, int voices) {
    oscillatorPass(g, rc, frames, b, mono, source, bypass, second, voices, FiniteTest::EachFrame,
                   rc.table[0] != nullptr);
}

// The oscillator pass for this call's point source, filter setting and voices.
void runOscillators(Generator& g, const RenderConstants& rc, int32_t frames, Batch& b, float* mono,
                      PointSource source) {
    const bool bypass = rc.bypassFilter;
    const int voices = g.activeVoices <= kVoices ? g.activeVoices : kVoices;
    const Second second = !rc.table[1] ? Second::None : rc.combine ? Second::Combines : Second::Adds;
    glidePass(g, rc, frames, b);
    pitchPass(rc, frames, b);
    if (!bypass) filterCoefficients(g, rc, frames, b);
#ifndef __OPTIMIZE_SIZE__
    // A single voice, the common case, has copies of its own, in which its
    // phases stay in registers from frame to frame.
    if (rc.table[0] != nullptr && (voices == 1 ? foldedPass(g, rc, frames, b, mono, source, bypass, second, 1)
                                    : foldedPass(g, rc, frames, b, mono, source, bypass, second, voices)))
        return;
#endif
    testedPass(g, rc, frames, b, mono, source, bypass, second, voices);
}

// Brings each sounding oscillator's harmonic sums up to date where its table
// and weights were those of the last call too; true when every sounding
// oscillator can read its sums.
bool prepareHarmonicSums(Generator& g, const RenderConstants& rc) {
    const uint32_t harmonicsBits = bitsOf(g.harmonics);
    bool ready = true;
    for (int o = 0; o < kOscillators; ++o) {
        const float* table = rc.table[o];
        if (table == nullptr) continue;
        HarmonicSums& h = g.harmonicSums[o];
        const bool held = h.table == table && h.harmonicsBits == harmonicsBits;
        if (!held && h.lastTable == table && h.lastHarmonicsBits == harmonicsBits) {
            for (uint32_t i = 0; i < kWavePoints; ++i) h.sums[i] = harmonicSum(table, i, rc.weights);
            h.table = table;
            h.harmonicsBits = harmonicsBits;
        } else if (!held) {
            ready = false;
        }
        h.lastTable = table;
        h.lastHarmonicsBits = harmonicsBits;
    }
    return ready;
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

double filterFrame(Generator& g, const RenderConstants& rc, double acc, float f1) {
    const double c = std::cos(cutoffAngle(rc, g.slots[SlotCutoff].value, g.oscLevel[0], f1));
    const float gain = filterGain(c, damping(g, g.slots[SlotResonance].value));
    return filterStep(g.filterOut, g.filterVelocity, acc, (2.0 - c) - c, gain);
}

namespace {

// The batches of a call: the slots, then the oscillators (and the filter).
// Returns the last frame's frequency.
[[gnu::always_inline]] inline double renderBatches(Generator& g, const RenderConstants& rc, float* mono,
                                                   int32_t frames, PointSource source) {
    double frequency = 0;
    Batch b;
    for (int32_t done = 0; done < frames; done += kBatchFrames) {
        const int32_t count = std::min(frames - done, kBatchFrames);
        stepSlots(g, count, done == 0, b);
        runOscillators(g, rc, count, b, mono + done, source);
        frequency = b.frequency[count - 1];
    }
    return frequency;
}

#ifdef KEL_AVX_DISPATCH
// The same built for AVX2 and for AVX-512 processors, flattened so that
// everything it calls is built for them too: three-operand instructions,
// wider fills and copies and (AVX-512) twice the registers, which the frame
// loop's copies need; the same arithmetic.
[[gnu::target("avx2"), gnu::flatten]] double renderBatchesAvx2(Generator& g, const RenderConstants& rc,
                                                                float* mono, int32_t frames, PointSource source) {
    return renderBatches(g, rc, mono, frames, source);
}

[[gnu::target(KEL_AVX512_TARGET), gnu::flatten]] double renderBatchesAvx512(Generator& g, const RenderConstants& rc,
                                                                            float* mono, int32_t frames,
                                                                            PointSource source) {
    return renderBatches(g, rc, mono, frames, source);
}
#endif

}  // namespace

void renderGenerator(Generator& g, float* mono, int32_t frames) {
    const RenderConstants rc = renderConstants(g);
    resolveSlots(g);
    if (frames <= 0) return;
    // With no harmonic weight the full sum adds only zeros to the fundamental's
    // point, so reading that point alone gives the same bits.
    const bool plain = g.harmonics == 0.0f;
    const PointSource source = plain ? PointSource::Plain
                               : prepareHarmonicSums(g, rc) ? PointSource::Sums
                                                            : PointSource::Direct;
#ifdef KEL_AVX_DISPATCH
    const double frequency = avx512Available() ? renderBatchesAvx512(g, rc, mono, frames, source)
                             : avx2Available()   ? renderBatchesAvx2(g, rc, mono, frames, source)
                                                 : renderBatches(g, rc, mono, frames, source);
#else
    const double frequency = renderBatches(g, rc, mono, frames, source);
#endif
    g.oscLevel[0] = g.slots[SlotOsc1Level].value;
    g.oscLevel[1] = g.slots[SlotOsc2Level].value;
    g.lastFrequency = toFloat(frequency);
}

}  // namespace kel
