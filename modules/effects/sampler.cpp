/*
 * Plays attached sounds by key. attachSamples stores the sounds and builds a flat table of them,
 * set looks up a row's key there and aims the cursor, and render copies frames from the cursor
 * while samplesLeft counts down. The cursor is read only while samplesLeft is above 0, so stopping
 * a sound means zeroing that count. Nothing here locks, so attaching must not overlap with set or
 * render.
 */
#include "modules/effects/sampler.h"

#include <algorithm>
#include <limits>

#include "engine/player_state.h"

namespace kel {

namespace {

Sampler* self(Module* module) { return static_cast<Sampler*>(module); }

Module* create() { return new Sampler(); }
void destroy(Module* module) { delete self(module); }

uint8_t init(Module*) { return ModuleFlags::Source; }

void reset(Module* module) {
    Sampler* s = self(module);
    s->samplesLeft = 0;
    // Arms set to swallow the initial row, whatever key it carries.
    s->skipNextSet = 1;
}

// The first row after reset (the initial row) is swallowed and starts nothing.
void set(Module* module, const uint8_t* row, uint8_t) {
    Sampler* s = self(module);
    if (s->skipNextSet) {
        s->skipNextSet = 0;
        s->samplesLeft = 0;
        return;
    }
    const uint8_t key = row[SamplerKey];
    // 0xFF leaves a playing sound alone. Any other key stops it first, so 0 and a key with no
    // entry both end in silence.
    if (key == 0xFF) return;
    s->samplesLeft = 0;
    if (key == 0) return;
    // With duplicate keys the first entry wins.
    for (int e = 0; e < s->entryCount; ++e) {
        if (s->sampleTable[e].entryKey == key) {
            s->sampleCursor = s->sampleTable[e].entrySamples;
            s->samplesLeft = s->sampleTable[e].entryLength;
            return;
        }
    }
}

// A sound fills exactly its length in frames, then zeros; a length of 0 or
// less plays nothing.
void render(Module* module, float* mono, int32_t frames, float*) {
    Sampler* s = self(module);
    if (frames <= 0) return;
    int32_t n = 0;
    if (s->samplesLeft > 0) {
        const int32_t playing = std::min(frames, s->samplesLeft);
        for (; n < playing; ++n) mono[n] = static_cast<float>(s->sampleCursor[n]);
        // The cursor carries over between calls: a 1000-frame sound in 600-frame calls plays 600,
        // then 400 followed by 200 zeros.
        s->sampleCursor += playing;
        s->samplesLeft -= playing;
    }
    for (; n < frames; ++n) mono[n] = 0.0f;
}

uint32_t rowBytesRead(uint8_t) { return SamplerByteCount; }
// init allocates nothing; attached samples are the caller's choice.
uint64_t memoryBytes(const uint8_t*, int32_t) { return 0; }

}  // namespace

const ModuleKind kSamplerKind = {"Sampler", create, destroy, {init, set, render, reset}, rowBytesRead, memoryBytes, nullptr,
                                 true};

bool attachSamples(PlayerState& player, int moduleIndex, std::vector<SampleSound> sounds) {
    if (moduleIndex < 0 || moduleIndex >= kMaxModules) return false;
    Module* module = player.modules[moduleIndex].get();
    if (module == nullptr || player.catalog->kind(module->type) != &kSamplerKind) return false;
    // entryCount is a uint8_t, so 255 sounds is the limit. All checks come before the first
    // change, so a refused call leaves the module as it was.
    if (sounds.size() > std::numeric_limits<uint8_t>::max()) return false;
    for (const SampleSound& sound : sounds) {
        // set takes these two keys as stop and no change, so such a sound could never start.
        if (sound.key == 0 || sound.key == 0xFF) return false;
        if (!sound.samples || sound.samples->size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            return false;
    }

    Sampler* s = self(module);
    s->samplesLeft = 0;  // the cursor may point into the sounds being replaced
    s->sampleCursor = nullptr;
    s->sounds = std::move(sounds);
    s->entries.clear();
    // Reads s->sounds, since the parameter has been moved from.
    for (const SampleSound& sound : s->sounds)
        s->entries.push_back({sound.key, sound.samples->data(), static_cast<int32_t>(sound.samples->size())});
    s->entryCount = static_cast<uint8_t>(s->entries.size());
    // Taken after the last push_back, because growth can move the entries.
    s->sampleTable = s->entries.data();
    return true;
}

}  // namespace kel
