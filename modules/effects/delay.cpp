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

// One stretch of frames in which neither position wraps: each frame reads
// its cell before the write of the frame after can reach it (the write
// position trails by one cell), so every read is of the line as it was.
void echo(const float* from, float* to, float* io, int32_t count, double feedback) {
    for (int32_t i = 0; i < count; ++i) {
        const float x = from[i];
        to[i] = toFloat(x * feedback + io[i]);
        io[i] = x;
    }
}

// The write position trails the read position by one cell, and each frame
// writes before it reads, so an input comes back length - 1 frames later.
// A one-cell line writes and reads the same cell: the input passes through.
// A read position beyond a shortened line wraps to 0 after one frame, and
// for the rest of the call the write position is not the cell before it:
// such calls go frame by frame, as do short lines, whose runs are too short
// to gain, and every call where built for size (the Windows player).
#ifdef __OPTIMIZE_SIZE__
constexpr bool kEchoInRuns = false;
#else
constexpr bool kEchoInRuns = true;
#endif
constexpr int32_t kShortestLineInRuns = 64;

void render(Module* module, float* mono, int32_t frames, float*) {
    Delay* d = self(module);
    float* line = d->buffer.get();
    const int32_t length = d->length;
    const double feedback = d->feedback;
    int32_t r = d->readPos;
    int32_t w = (length + r - 1) % length;
    if (kEchoInRuns && length >= kShortestLineInRuns && r < length) {
        for (int32_t n = 0; n < frames;) {
            const int32_t run = std::min({frames - n, length - r, length - w});
            echo(line + r, line + w, mono + n, run, feedback);
            n += run;
            if ((r += run) == length) r = 0;
            if ((w += run) == length) w = 0;
        }
    } else {
        for (int32_t n = 0; n < frames; ++n) {
            line[w] = toFloat(line[r] * feedback + mono[n]);
            mono[n] = line[r];
            if (++r >= length) r = 0;
            if (++w >= length) w = 0;
        }
    }
    d->readPos = r;
}

uint32_t rowBytesRead(uint8_t) { return DelayFeedback + 1; }
uint64_t memoryBytes(const uint8_t*, int32_t rowFrames) {
    return static_cast<uint64_t>(lineCapacity(rowFrames)) * sizeof(float);
}

}  // namespace

// Each call sets the write position one cell behind the read position. A
// set that shortens the line below the read position parts them until the
// next call, so calls cut elsewhere would bring them together at other
// frames.
const ModuleKind kDelayKind = {"Delay", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, nullptr};

}  // namespace kel
