#include "modules/effects/filter.h"

#include <algorithm>

#include "engine/exact_math.h"
#include "engine/player_state.h"
#include "modules/effects/filter_table.h"

namespace kel {

namespace {

Filter* self(Module* module) { return static_cast<Filter*>(module); }

Module* create() { return new Filter(); }
void destroy(Module* module) { delete self(module); }

void reset(Module* module) {
    Filter* f = self(module);
    f->x1 = f->x2 = f->y1 = f->y2 = 0;
}

uint8_t init(Module* module) {
    self(module)->table = &filterTable(module->player->inverseSampleRate);
    reset(module);
    return 0;
}

// A byte beyond its range would select storage outside the table, so it is
// clamped to the last kind or index (0xFF still means "unchanged").
void set(Module* module, const uint8_t* row, uint8_t) {
    Filter* f = self(module);
    if (row[FilterKindByte] != 0xFF) f->kind = std::min<uint8_t>(row[FilterKindByte], kFilterKinds - 1);
    if (row[FilterFrequency] != 0xFF) f->frequencyIndex = std::min<uint8_t>(row[FilterFrequency], kFilterFrequencies - 1);
    if (row[FilterResonance] != 0xFF) f->resonanceIndex = std::min<uint8_t>(row[FilterResonance], kFilterResonances - 1);
}

// Direct form I; the sum runs in the fixed order c2 x2, c1 x1, c4 y2, c3 y1, c0 x.
void render(Module* module, float* mono, int32_t frames, float*) {
    Filter* f = self(module);
    const float* c = f->table->entry(f->kind, f->frequencyIndex, f->resonanceIndex).c;
    const double c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4];
    float x1 = f->x1, x2 = f->x2, y1 = f->y1, y2 = f->y2;
    for (int32_t n = 0; n < frames; ++n) {
        const float x = mono[n];
        double sum = c2 * x2;
        sum += c1 * x1;
        sum += c4 * y2;
        sum += c3 * y1;
        sum += c0 * x;
        const float y = toFloat(sum);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        mono[n] = y;
    }
    f->x1 = x1, f->x2 = x2, f->y1 = y1, f->y2 = y2;
}

uint32_t rowBytesRead(uint8_t) { return FilterByteCount; }
// The coefficient table is shared by every Filter of the process, not owned by one.
uint64_t memoryBytes(const uint8_t*, int32_t) { return 0; }

}  // namespace

const ModuleKind kFilterKind = {"Filter", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, nullptr,
                                true};

}  // namespace kel
