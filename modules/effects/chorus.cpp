#include "modules/effects/chorus.h"

#include <algorithm>
#include <cmath>

#include "engine/exact_math.h"
#include "engine/float_constants.h"
#include "engine/player_state.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {


constexpr uint32_t kRingMask = kChorusRingFrames - 1;

Chorus* self(Module* module) { return static_cast<Chorus*>(module); }

float signedGain(uint8_t b) { return toFloat((b - 64) * kChorusSignedUnit); }

Module* create() { return new Chorus(); }
void destroy(Module* module) { delete self(module); }

void reset(Module* module) {
    Chorus* c = self(module);
    if (c->delayRing) std::fill(c->delayRing.get(), c->delayRing.get() + kChorusRingFrames, 0.0f);
    c->lfoPhase = 0.0f;
    c->writeIndex = 0;
}

uint8_t init(Module* module) {
    Chorus* c = self(module);
    c->delayRing = std::make_unique<float[]>(kChorusRingFrames);
    // Starting values for what only a row sets, so that an initial row of
    // 0xFF bytes gives a defined module: a pass-through until rows say more.
    c->lfoStep = 0.0f;
    c->baseDelay = 0.0f;
    c->modDepth = 0.0f;
    c->depthByte = 0;
    c->feedbackGain = 0.0f;
    c->dryGain = 1.0f;
    c->wetGain = 0.0f;
    reset(module);
    buildTables();
    return 0;
}

void set(Module* module, const uint8_t* row, uint8_t) {
    Chorus* c = self(module);
    if (row[ChorusRate] != 0xFF) {
        const double r = module->player->inverseSampleRate;
        c->lfoStep = toFloat(r * kChorusRateFactor * row[ChorusRate]);
    }
    if (row[ChorusDelay] != 0xFF) c->baseDelay = toFloat(row[ChorusDelay] * static_cast<double>(kChorusDelayFactor));
    if (row[ChorusDepth] != 0xFF) c->depthByte = row[ChorusDepth];
    if (row[ChorusDepth] != 0xFF || row[ChorusDelay] != 0xFF)
        c->modDepth = toFloat(static_cast<double>(c->depthByte) * c->baseDelay * kInv254);
    if (row[ChorusFeedback] != 0xFF) c->feedbackGain = signedGain(row[ChorusFeedback]);
    if (row[ChorusWet] != 0xFF) c->wetGain = signedGain(row[ChorusWet]);
    if (row[ChorusDry] != 0xFF) c->dryGain = signedGain(row[ChorusDry]);
}

void render(Module* module, float* mono, int32_t frames, float*) {
    Chorus* c = self(module);
    float* ring = c->delayRing.get();
    const float* sine = waveTable(WaveSine);
    const double feedback = c->feedbackGain;
    const double dry = c->dryGain;
    const double wet = c->wetGain;
    const int32_t baseInt = truncToInt32(c->baseDelay);  // 0 to 2007
    const double depthScale = c->modDepth * static_cast<double>(kInv32760);
    uint32_t write = static_cast<uint32_t>(c->writeIndex) & kRingMask;
    uint32_t tapBase = (write - static_cast<uint32_t>(baseInt)) & kRingMask;
    float phase = c->lfoPhase;

    for (int32_t n = 0; n < frames; ++n) {
        const double x = mono[n];
        // The index uses the phase before this frame's step.
        const int32_t m = truncToInt32(depthScale * sine[wrappedIndex(phase, kWaveMask)]);
        phase = toFloat(static_cast<double>(phase) + c->lfoStep);
        // m may be negative: the mask of the unsigned sum wraps it into the ring.
        const uint32_t tap = (tapBase + static_cast<uint32_t>(m)) & kRingMask;
        ring[write] = toFloat(x + feedback * ring[write]);
        write = (write + 1) & kRingMask;
        tapBase = (tapBase + 1) & kRingMask;
        // Read after the write: a delay of 0 hears this frame's input.
        mono[n] = toFloat(wet * ring[tap] + dry * x);
    }

    c->writeIndex = static_cast<int32_t>(write);
    c->lfoPhase = toFloat(std::fmod(static_cast<double>(phase), 2048.0));
}

uint32_t rowBytesRead(uint8_t) { return ChorusByteCount; }
uint64_t memoryBytes(const uint8_t*, int32_t) { return kChorusRingFrames * sizeof(float); }

}  // namespace

// Each call reduces the LFO phase modulo 2048 once, at its end: cut
// differently, the calls would reduce it at other frames.
const ModuleKind kChorusKind = {"Chorus", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, nullptr};

}  // namespace kel
