#include "modules/effects/gate.h"

#include "engine/exact_math.h"
#include "engine/float_constants.h"
#include "engine/player_state.h"
#include "modules/generator/synth_tables.h"

namespace kel {

namespace {

Gate* self(Module* module) { return static_cast<Gate*>(module); }

float slewFor(uint8_t b2, const PlayerState* player) { return gateSlewStep(b2, player->inverseSampleRate); }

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
    if (row[GatePeriod] != 0xFF) {
        g->periodByte = row[GatePeriod];
        g->framePosition = 0;  // even when the byte repeats
    }
    if (row[GateSwitch] != 0xFF)
        g->switchFrame = gateSwitchFrame(g->periodByte, module->player->RowFrames, row[GateSwitch]);
    if (row[GateSlew] != 0xFF) g->slewStep = slewFor(row[GateSlew], module->player);
    if (row[GateLateLevel] != 0xFF) g->lateLevel = toFloat(row[GateLateLevel] * static_cast<double>(kInv127));
    if (row[GateEarlyLevel] != 0xFF) g->earlyLevel = toFloat(row[GateEarlyLevel] * static_cast<double>(kInv127));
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

uint32_t rowBytesRead(uint8_t) { return GateByteCount; }
uint64_t memoryBytes(const uint8_t*, int32_t) { return 0; }

}  // namespace

// 127 and 254 give 2280 and 4561 for 4562-frame rows, one below the exact
// fraction, since the float 1/254 lies below it.
int32_t gateSwitchFrame(int32_t periodByte, int32_t rowFrames, uint8_t b) {
    const int64_t whole = (static_cast<int64_t>(periodByte) + 1) * rowFrames * b;
    return truncToInt32(static_cast<double>(whole) * kInv254);
}

float gateSlewStep(uint8_t b, float inverseSampleRate) {
    return toFloat((255 - b) * static_cast<double>(inverseSampleRate) * 4.0);
}

// A call ends with its gain, carried in double, rounded to float: cut
// differently, the calls would round it at other frames.
const ModuleKind kGateKind = {"Gate", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, nullptr};

}  // namespace kel
