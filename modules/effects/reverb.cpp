#include "modules/effects/reverb.h"

#include <cstring>

#include "engine/exact_math.h"
#include "engine/float_constants.h"

namespace kel {

namespace {

// Single-precision conversion constants, used as doubles.
constexpr float kChannelLagFactor = 1.9500000476837158f;
constexpr float kStepFactor = 2.509999990463257f;
constexpr float kSpreadFactor = 1.2999999523162842f;

constexpr int32_t kStageMask = kReverbStageFrames - 1;
// Writes start this far before the end of each ring after a rebuild.
constexpr int32_t kWriteLead = 4;
// Offset added to what enters the pre-delay (not to the dry path).
constexpr double kPreDelayOffset = 2.0;

Reverb* self(Module* module) { return static_cast<Reverb*>(module); }

// The products are formed in double and truncated with no rounding to float
// in between: s(10) is 12 and step(100) is 250, not 13 and 251.
int32_t stageSpread(int k) { return truncToInt32(static_cast<double>(k) * kSpreadFactor); }

}  // namespace

int32_t reverbStageStep(uint8_t b2) { return truncToInt32(static_cast<double>(b2) * kStepFactor); }
int32_t reverbChannelLag(uint8_t b1) { return truncToInt32(static_cast<double>(b1) * kChannelLagFactor + 16.0); }

namespace {

Module* create() { return new Reverb(); }
void destroy(Module* module) { delete self(module); }

uint8_t init(Module* module) {
    Reverb* r = self(module);
    std::memset(r->storedBytes, 0, sizeof r->storedBytes);
    std::memset(r->stageLines, 0, sizeof r->stageLines);
    std::memset(r->preDelayLine, 0, sizeof r->preDelayLine);
    std::memset(r->preDelayRead, 0, sizeof r->preDelayRead);
    std::memset(r->preDelayWrite, 0, sizeof r->preDelayWrite);
    r->lowpassState[0] = r->lowpassState[1] = 0.0f;
    // Placeholder positions until the first rebuild: stage k delays by 30 k
    // frames (stage 0 by a full ring).
    for (int k = 0; k < kReverbStages; ++k) {
        r->stageWrite[k][0] = r->stageWrite[k][1] = 50 * k;
        r->stageRead[k][0] = r->stageRead[k][1] = 20 * k;
    }
    return ModuleFlags::Stereo;
}

// The rings keep their content; only init clears them.
void reset(Module*) {}

// Moves every position to where bytes 0 to 2 put it; ring contents and
// low-pass states stay.
void rebuild(Reverb* r) {
    const uint8_t* b = r->storedBytes;
    const int32_t preDelayWrite = kReverbPreDelayFrames - kWriteLead;
    r->preDelayWrite[0] = r->preDelayWrite[1] = preDelayWrite;
    r->preDelayRead[0] = preDelayWrite - 128 * b[ReverbPreDelay];
    r->preDelayRead[1] = r->preDelayRead[0] - reverbChannelLag(b[ReverbChannelLag]);  // at least 55173

    const int32_t step = reverbStageStep(b[ReverbStageStep]);
    const int32_t stageWrite = kReverbStageFrames - kWriteLead;
    for (int k = 0; k < kReverbStages; ++k) {
        const int32_t delay = k * k + (k + 1) * step;  // at most 7765
        r->stageWrite[k][0] = r->stageWrite[k][1] = stageWrite;
        r->stageRead[k][0] = (stageWrite - delay) & kStageMask;
        r->stageRead[k][1] = (stageWrite - delay - stageSpread(k)) & kStageMask;
    }
}

void set(Module* module, const uint8_t* row, uint8_t) {
    Reverb* r = self(module);
    bool moved = false;
    for (int i = 0; i < ReverbByteCount; ++i) {
        if (row[i] == 0xFF || row[i] == r->storedBytes[i]) continue;
        r->storedBytes[i] = row[i];
        if (i < kReverbPositionBytes) moved = true;  // the all-pass coefficient rebuilds as well
    }
    if (moved) rebuild(r);
}

void render(Module* module, float* mono, int32_t frames, float* stereoOut) {
    Reverb* r = self(module);
    const uint8_t* b = r->storedBytes;
    const double g = b[ReverbAllPass] * static_cast<double>(kInv254);
    const double a = b[ReverbLowPass] * static_cast<double>(kInv254);
    // Stage counts above 12 run the 12 stages there are.
    const int stages = b[ReverbStageCount] < kReverbStages ? b[ReverbStageCount] : kReverbStages;
    const double dry = b[ReverbDry] * static_cast<double>(kInv127);
    const double wet = b[ReverbWet] * static_cast<double>(kInv127);

    for (int32_t n = 0; n < frames; ++n) {
        const float x = mono[n];

        // Pre-delay: write before read, so equal positions mean no delay.
        const float v = toFloat(x + kPreDelayOffset);
        r->preDelayLine[r->preDelayWrite[0]][0] = v;
        r->preDelayLine[r->preDelayWrite[1]][1] = v;
        double s[2] = {r->preDelayLine[r->preDelayRead[0]][0], r->preDelayLine[r->preDelayRead[1]][1]};
        for (int c = 0; c < 2; ++c) {
            if (++r->preDelayRead[c] >= kReverbPreDelayFrames) r->preDelayRead[c] = 0;
            if (++r->preDelayWrite[c] >= kReverbPreDelayFrames) r->preDelayWrite[c] = 0;
        }

        // All-pass stages: read before write, so equal positions delay by a
        // full ring. Each stage's output stays in double for the next.
        for (int k = 0; k < stages; ++k) {
            for (int c = 0; c < 2; ++c) {
                const double old = r->stageLines[k][r->stageRead[k][c]][c];
                const double y = old - g * s[c];
                r->stageLines[k][r->stageWrite[k][c]][c] = toFloat(s[c] + g * y);
                s[c] = y;
            }
            for (int c = 0; c < 2; ++c) {
                r->stageRead[k][c] = (r->stageRead[k][c] + 1) & kStageMask;
                r->stageWrite[k][c] = (r->stageWrite[k][c] + 1) & kStageMask;
            }
        }

        for (int c = 0; c < 2; ++c) {
            const double state = r->lowpassState[c];
            r->lowpassState[c] = toFloat(state + a * (s[c] - state));
        }
        const double dryPart = dry * x;
        stereoOut[2 * n] = toFloat(wet * r->lowpassState[0] + dryPart);
        stereoOut[2 * n + 1] = toFloat(wet * r->lowpassState[1] + dryPart);
    }
}

uint32_t rowBytesRead(uint8_t) { return ReverbByteCount; }

// The rings are part of the object.
uint64_t memoryBytes(const uint8_t*, int32_t) {
    return sizeof(Reverb::stageLines) + sizeof(Reverb::preDelayLine);
}

}  // namespace

const ModuleKind kReverbKind = {"Reverb", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, nullptr,
                                true};

}  // namespace kel
