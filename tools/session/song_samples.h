// The sounds the Samplers of a song play: the sample lines of its source,
// then sounds given by key (zul's --sample KEY=FILE), which give every
// Sampler the key, adding it or replacing the sound the source gave it. The
// files are read by whoever loads the song (zul from its folders, the page
// from what was dropped on it).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/player_state.h"
#include "engine/song_check.h"
#include "tools/session/song_input.h"

namespace zul {

// A sound for key `key` (1 to 254) of every Sampler.
struct SampleOption {
    uint8_t key = 0;
    std::string file;
};

// The samples of sound file `file` (as a sample line or an option names it),
// converted as decodeSampleFile converts them, at most maxSamples of them.
// Throws InputError, one sentence naming the file, when it cannot.
using ReadSound = std::function<std::vector<int16_t>(const std::string& file, uint64_t maxSamples)>;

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
// Throws InputError for a file it cannot read (placed at its sample line),
// or beyond that bound.
SongSamples loadSongSamples(const SongInput& song, const std::vector<SampleOption>& options, const ReadSound& read,
                            uint64_t memoryLimit = kel::SongCheckLimits{}.maxModuleMemoryBytes);

// Gives each Sampler of the loaded song its sounds (through attachSamples).
void attachSongSamples(kel::PlayerState& player, const SongSamples& samples);

// One sentence for each key a Sampler's patterns play that has no sound:
// the module (number and name), the key, and the first position and row
// that play it.
std::vector<std::string> missingSoundWarnings(const SongInput& song, const SongSamples& samples);

}  // namespace zul
