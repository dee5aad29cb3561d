// The --sample KEY=FILE option of zul render: a 16-bit mono WAV file that
// every Sampler of the song plays when a row carries KEY.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/player_state.h"
#include "modules/effects/sampler.h"

namespace zul {

struct SampleOption {
    uint8_t key = 0;
    std::string file;
};

// Why `text` is not KEY=FILE with KEY from 1 to 254; empty when it is.
std::string sampleOptionProblem(const std::string& text);

// Throws InputError when sampleOptionProblem finds one.
SampleOption parseSampleOption(const std::string& text);

// The sounds of the options, in option order. Each file is read once and its
// samples shared by every key that names it; all of them together may hold at
// most maxBytes. Throws InputError for a bad option or file, or beyond that.
std::vector<kel::SampleSound> readSampleSounds(const std::vector<std::string>& options, uint64_t maxBytes);

// Gives the sounds to every Sampler of the loaded song; returns how many
// received them. The samples are shared, not copied.
int attachSampleSounds(kel::PlayerState& player, const std::vector<kel::SampleSound>& sounds);

// Reads every option's file (throwing InputError on a bad one) and gives the
// sounds, in option order, to every Sampler of the loaded song. Returns how
// many Samplers received them.
int attachSampleFiles(kel::PlayerState& player, const std::vector<std::string>& options);

}  // namespace zul
