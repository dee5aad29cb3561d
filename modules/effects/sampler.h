// The Sampler (type 4): a source that plays stored 16-bit mono sounds, one
// sample per frame, started by a key byte in its rows. The song image carries
// no samples: a table is attached after the song is loaded.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/module.h"
#include "modules/module_description.h"

namespace kel {

struct PlayerState;

extern const ModuleKind kSamplerKind;
extern const ModuleDescription kSamplerDescription;

enum SamplerByte : int { SamplerKey, SamplerByteCount };

// One sound of a Sampler's table: a row byte equal to `key` (1 to 254)
// starts it. The samples are shared, never copied, by every Sampler and key
// that play them.
struct SampleSound {
    SampleSound() = default;
    SampleSound(uint8_t key, std::shared_ptr<const std::vector<int16_t>> samples) : key(key), samples(std::move(samples)) {}
    SampleSound(uint8_t key, std::vector<int16_t> samples)
        : SampleSound(key, std::make_shared<const std::vector<int16_t>>(std::move(samples))) {}

    uint8_t key = 0;
    std::shared_ptr<const std::vector<int16_t>> samples;
};

// An entry of the table that set searches for a key: where its sound lies.
struct SampleEntry {
    uint8_t entryKey;
    const int16_t* entrySamples;
    int32_t entryLength;
};

// Until samples are attached the table is empty and the Sampler is silent.
struct Sampler : Module {
    uint8_t skipNextSet = 0;
    const int16_t* sampleCursor = nullptr;
    int32_t samplesLeft = 0;
    uint8_t entryCount = 0;
    const SampleEntry* sampleTable = nullptr;
    // What the table points into, owned here so that it lives as long as the song.
    std::vector<SampleSound> sounds;
    std::vector<SampleEntry> entries;
};

// Gives the Sampler at `moduleIndex` (0-based, as in PlayerState::modules)
// its sample table, replacing any earlier one and stopping the sound that is
// playing. The module keeps the sounds for as long as it lives; where two have
// the same key, the earlier one plays. Refused (false, nothing changed) when
// the module is not a Sampler, a key is 0 or 255, a sound has no samples,
// there are more than 255 sounds, or a sound is longer than 2^31 - 1 samples. Allocates: call it
// between renders, never while the song is being rendered on another thread.
bool attachSamples(PlayerState& player, int moduleIndex, std::vector<SampleSound> sounds);

}  // namespace kel
