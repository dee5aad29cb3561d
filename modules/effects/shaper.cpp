#include "modules/effects/shaper.h"

#include <algorithm>
#include <cmath>

#include "engine/exact_math.h"
#include "engine/float_constants.h"
#include "engine/player_state.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

enum ShaperCurve : uint8_t { ModeGain = 1, ModeClip = 2, ModeFold = 3, ModeCubic = 4, ModeHold = 5 };

constexpr double kFullScale = 32760.0;
constexpr double kFoldPeriod = 65520.0;
constexpr double kInverseFullScale = kInv32760;

Shaper* self(Module* module) { return static_cast<Shaper*>(module); }

Module* create() { return new Shaper(); }
void destroy(Module* module) { delete self(module); }

void reset(Module* module) {
    Shaper* s = self(module);
    s->lfoPhase = 0;
    s->heldSample = 0;
    s->holdPhase = 0;
}

uint8_t init(Module* module) {
    reset(module);
    buildTables();
    return 0;
}

void set(Module* module, const uint8_t* row, uint8_t) {
    Shaper* s = self(module);
    if (row[ShaperMode] != 0xFF) s->mode = row[ShaperMode];
    if (row[ShaperGain] != 0xFF) s->gain = toFloat(row[ShaperGain] * kShaperGainUnit);
    if (const uint8_t rate = row[ShaperLfoRate]; rate != 0xFF) {
        s->lfoOn = rate != 0 ? 1 : 0;
        s->lfoStep = toFloat(static_cast<double>(s->player->inverseSampleRate) * kShaperLfoRate * rate);
    }
    if (row[ShaperLfoDepth] != 0xFF) s->lfoDepth = toFloat(row[ShaperLfoDepth] * kShaperLfoDepthUnit);
}

// Triangle fold of s = 2gx: s itself inside +-32760, mirrored at the limits.
double fold(double g, double x) {
    const double t = 2.0 * g * x + kFullScale;
    const double n = std::floor(t / kFoldPeriod);
    const double r = t - kFoldPeriod * n;
    const bool odd = std::fmod(n, 2.0) != 0.0;  // exact for every n; NaN counts as odd
    return odd ? kFullScale - r : r - kFullScale;
}

double cubic(double g, double x) {
    const double u = x * kInverseFullScale;
    return kFullScale * (1.5 * u - (2.5 * g) * ((u * u) * u));
}

// The frames through one curve, curve(g, x) for gain g and input x (the
// float itself, so that a pass-through keeps its bits). The LFO,
// when on, moves g frame by frame; without it, g holds and the loop has no
// chain from frame to frame, so the compiler makes vector code of it.
template <typename Curve>
void shapeFrames(Shaper* s, float* mono, int32_t frames, Curve curve) {
    if (!s->lfoOn) {
        const float g = s->gain;
        for (int32_t n = 0; n < frames; ++n) mono[n] = curve(g, mono[n]);
        return;
    }
    const float* sine = waveTable(WaveSine);
    const double depth = static_cast<double>(s->gain) * s->lfoDepth;
    for (int32_t n = 0; n < frames; ++n) {
        // The LFO value of a frame comes from the phase before its advance.
        const float g = toFloat(s->gain + depth * sine[wrappedIndex(s->lfoPhase, kWaveMask)]);
        s->lfoPhase = toFloat(static_cast<double>(s->lfoPhase) + s->lfoStep);
        if (s->lfoPhase >= kWavePoints) s->lfoPhase = toFloat(s->lfoPhase - static_cast<double>(kWavePoints));
        mono[n] = curve(g, mono[n]);
    }
}

// One sample through the curve of the mode.
[[gnu::always_inline]] inline float shapeSample(Shaper* s, uint8_t mode, float g, float x) {
    switch (mode) {
        case ModeGain:
            return toFloat(g * static_cast<double>(x));
        case ModeClip:
            // Clamped without branches (audio crosses the limits at random):
            // NaN passes through both comparisons, as it would through ifs.
            return toFloat(std::min(std::max(g * static_cast<double>(x), -kFullScale), kFullScale));
        case ModeFold:
            return toFloat(fold(g, x));
        case ModeCubic:
            return toFloat(cubic(g, x));
        case ModeHold:
            // g/8 captures per frame; g stays below 16, so at most two passes.
            s->holdPhase = toFloat(s->holdPhase + g * 0.125);
            while (s->holdPhase >= 1.0f) {
                s->holdPhase = toFloat(s->holdPhase - 1.0);
                s->heldSample = x;
            }
            return s->heldSample;
        default:
            return x;  // pass-through; the LFO still runs
    }
}

// Built for speed, the loop has a copy for each mode, with the mode's curve
// folded in; built for size (the Windows player), one copy decides at each
// sample.
void shape(Shaper* s, float* mono, int32_t frames) {
#ifdef __OPTIMIZE_SIZE__
    const uint8_t mode = s->mode;
    shapeFrames(s, mono, frames, [s, mode](float g, float x) { return shapeSample(s, mode, g, x); });
#else
    switch (s->mode) {
        case ModeGain:
            return shapeFrames(s, mono, frames, [s](float g, float x) { return shapeSample(s, ModeGain, g, x); });
        case ModeClip:
            return shapeFrames(s, mono, frames, [s](float g, float x) { return shapeSample(s, ModeClip, g, x); });
        case ModeFold:
            return shapeFrames(s, mono, frames, [s](float g, float x) { return shapeSample(s, ModeFold, g, x); });
        case ModeCubic:
            return shapeFrames(s, mono, frames, [s](float g, float x) { return shapeSample(s, ModeCubic, g, x); });
        case ModeHold:
            return shapeFrames(s, mono, frames, [s](float g, float x) { return shapeSample(s, ModeHold, g, x); });
        default:
            return shapeFrames(s, mono, frames, [s](float g, float x) { return shapeSample(s, 0, g, x); });
    }
#endif
}

void render(Module* module, float* mono, int32_t frames, float*) {
#ifdef __OPTIMIZE_SIZE__
    shape(self(module), mono, frames);
#else
    // Built for speed, on a copy: as far as the compiler knows, the buffer's
    // floats could be the module's own, which would keep its running state
    // in memory from frame to frame; the copy's stay in registers.
    Shaper s = *self(module);
    shape(&s, mono, frames);
    *self(module) = s;
#endif
}

uint32_t rowBytesRead(uint8_t) { return ShaperByteCount; }
uint64_t memoryBytes(const uint8_t*, int32_t) { return 0; }

}  // namespace

const ModuleKind kShaperKind = {"Shaper", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, nullptr,
                                true};

}  // namespace kel
