#include "modules/effects/gate.h"

#include "engine/exact_math.h"
#include "engine/player_state.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

// Single-precision conversion constants, used as doubles.
constexpr float kInv254 = 0.003937007859349251f;
constexpr float kInv127 = 0.007874015718698502f;

Gate* self(Module* module) { return static_cast<Gate*>(module); }

float slewFor(uint8_t b2, const PlayerState* player) {
    return toFloat((255 - b2) * static_cast<double>(player->inverseSampleRate) * 4.0);
}

Module* create() { return new Gate(); }
void destroy(Module* module) { delete self(module); }

// Only the gain; the cycle position runs on.
void reset(Module* module) { self(module)->currentGain = 1.0f; }

uint8_t init(Module* module) {
    Gate* g = self(module);
    // Starting values for what only a row sets, so that an initial row of
    // 0xFF bytes gives a defined module: a unity amplifier.
    g->periodByte = 0;
    g->switchFrame = 0;
    g->slewStep = slewFor(254, module->player);
    g->lateLevel = 1.0f;
    g->earlyLevel = 1.0f;
    g->framePosition = 0;
    reset(module);
    buildTables();
    return 0;
}

void set(Module* module, const uint8_t* row, uint8_t) {
    Gate* g = self(module);
    if (row[0] != 0xFF) {
        g->periodByte = row[0];
        g->framePosition = 0;  // even when the byte repeats
    }
    if (row[1] != 0xFF) {
        // The exact integer product (beyond 32 bits at slow tempos) times the
        // constant in double, truncated: 127 and 254 give 2280 and 4561 for
        // 4562-frame rows, one below the exact fraction.
        const int64_t whole = (static_cast<int64_t>(g->periodByte) + 1) * module->player->RowFrames * row[1];
        g->switchFrame = truncToInt32(static_cast<double>(whole) * kInv254);
    }
    if (row[2] != 0xFF) g->slewStep = slewFor(row[2], module->player);
    if (row[3] != 0xFF) g->lateLevel = toFloat(row[3] * static_cast<double>(kInv127));
    if (row[4] != 0xFF) g->earlyLevel = toFloat(row[4] * static_cast<double>(kInv127));
}

void render(Module* module, float* mono, int32_t frames, float*) {
    Gate* gate = self(module);
    const int64_t period = (static_cast<int64_t>(gate->periodByte) + 1) * module->player->RowFrames;
    const double early = gate->earlyLevel;
    const double late = gate->lateLevel;
    const double step = gate->slewStep;
    int64_t position = gate->framePosition;
    double gain = gate->currentGain;

    for (int32_t n = 0; n < frames; ++n) {
        const double target = position < gate->switchFrame ? early : late;
        // The cycle has period + 1 frames: positions 0 to period.
        if (++position > period) position = 0;
        // Move toward the target, landing on it exactly, never beyond.
        if (gain < target) {
            gain += step;
            if (gain > target) gain = target;
        } else if (gain > target) {
            gain -= step;
            if (gain < target) gain = target;
        }
        mono[n] = toFloat(mono[n] * gain);
    }

    gate->framePosition = static_cast<int32_t>(position);
    gate->currentGain = toFloat(gain);
}

uint32_t rowBytesRead(uint8_t) { return 5; }
uint64_t memoryBytes(const uint8_t*, int32_t) { return 0; }

}  // namespace

const ModuleKind kGateKind = {"Gate", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes};

}  // namespace kel
