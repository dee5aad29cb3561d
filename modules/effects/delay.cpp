#include "modules/effects/delay.h"

#include <algorithm>
#include <memory>

#include "engine/exact_math.h"
#include "engine/player_state.h"

namespace kel {

namespace {

constexpr int32_t kLineRows = 16;

// Sixteen rows of audio, the longest line a row can select; at least one cell,
// so that the line exists whatever the timing.
int32_t lineCapacity(int32_t rowFrames) { return std::max(kLineRows * rowFrames, 1); }

// Before a row sets them the line is one frame long with no feedback, which
// passes the input through unchanged (render needs a length of at least 1).
struct Delay : Module {
    int32_t length = 1;
    float feedback = 0;
    std::unique_ptr<float[]> buffer;
    int32_t readPos = 0;
    int32_t capacity = 0;
};

Delay* self(Module* module) { return static_cast<Delay*>(module); }

Module* create() { return new Delay(); }
void destroy(Module* module) { delete self(module); }

void reset(Module* module) {
    Delay* d = self(module);
    std::fill_n(d->buffer.get(), d->capacity, 0.0f);
    d->readPos = 0;
}

uint8_t init(Module* module) {
    Delay* d = self(module);
    d->capacity = lineCapacity(module->player->RowFrames);
    d->buffer = std::make_unique<float[]>(static_cast<size_t>(d->capacity));
    reset(module);
    return 0;
}

// Bytes 0 and 3 mean nothing and are not read. The line's contents and
// readPos are kept when the length changes.
void set(Module* module, const uint8_t* row, uint8_t) {
    Delay* d = self(module);
    const uint8_t lengthByte = row[DelayLength];
    if (lengthByte != 0xFF) {
        const int32_t length = delayLengthFrames(lengthByte, module->player->RowFrames);
        // Only a song timing below 15 frames per row could ask for more than the line holds.
        d->length = std::clamp(length, 1, d->capacity);
    }
    if (row[DelayFeedback] != 0xFF) d->feedback = toFloat((row[DelayFeedback] - 64) * kDelayFeedbackUnit);
}

// The write position trails the read position by one cell, and each frame
// writes before it reads, so an input comes back length - 1 frames later.
void render(Module* module, float* mono, int32_t frames, float*) {
    Delay* d = self(module);
    float* line = d->buffer.get();
    const int32_t length = d->length;
    const double feedback = d->feedback;
    int32_t r = d->readPos;
    int32_t w = (length + r - 1) % length;
    for (int32_t n = 0; n < frames; ++n) {
        line[w] = toFloat(line[r] * feedback + mono[n]);
        mono[n] = line[r];
        if (++r >= length) r = 0;
        if (++w >= length) w = 0;
    }
    d->readPos = r;
}

uint32_t rowBytesRead(uint8_t) { return DelayFeedback + 1; }
uint64_t memoryBytes(const uint8_t*, int32_t rowFrames) {
    return static_cast<uint64_t>(lineCapacity(rowFrames)) * sizeof(float);
}

}  // namespace

const ModuleKind kDelayKind = {"Delay", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, nullptr};

}  // namespace kel
