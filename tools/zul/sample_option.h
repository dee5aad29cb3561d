// The --sample KEY=FILE option of zul render, play and info: a sound file
// that every Sampler of the song plays when a row carries KEY.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/session/song_samples.h"

namespace zul {

// Why `text` is not KEY=FILE with KEY from 1 to 254; empty when it is.
std::string sampleOptionProblem(const std::string& text);

// Throws InputError when sampleOptionProblem finds one.
SampleOption parseSampleOption(const std::string& text);

// Adds the repeatable --sample option to a command.
void addSampleOption(CLI::App& command, std::vector<std::string>& options);

}  // namespace zul
