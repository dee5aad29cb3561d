// The sounds the Samplers of a song play: the sample lines of its source,
// then the --sample KEY=FILE options, which give every Sampler the key,
// adding it or replacing the sound the source gave it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/player_state.h"
#include "engine/song_check.h"
#include "tools/zul/song_input.h"

namespace zul {

struct SamplerSound {
    uint8_t key = 0;
    std::string file;    // as messages name it
    std::string origin;  // where it was named: "FILE:LINE" of the source, or "--sample"
    std::shared_ptr<const std::vector<int16_t>> samples;  // shared by every key and Sampler that play the file
};

struct SongSamples {
    std::vector<std::vector<SamplerSound>> modules;  // one list per module, by key; empty but for Samplers
    bool hasSampler = false;
};

// Reads every sound file once. The samples count toward the memory a song
// may use (memoryLimit bytes), together with what its modules ask for.
// Throws InputError for a bad option, a file it cannot read, or beyond that
// bound.
SongSamples loadSongSamples(const SongInput& song, const std::vector<std::string>& options,
                            uint64_t memoryLimit = kel::SongCheckLimits{}.maxModuleMemoryBytes);

// Gives each Sampler of the loaded song its sounds (through attachSamples).
void attachSongSamples(kel::PlayerState& player, const SongSamples& samples);

// One sentence for each key a Sampler's patterns play that has no sound:
// the module (number and name), the key, and the first position and row
// that play it.
std::vector<std::string> missingSoundWarnings(const SongInput& song, const SongSamples& samples);

// Says on standard error when --sample options meet no Sampler and which
// keys have no sound (missingSoundWarnings).
void reportSongSamples(const SongInput& song, const SongSamples& samples, bool optionsGiven);

}  // namespace zul
