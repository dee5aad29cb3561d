// Reads the samples of a 16-bit PCM mono WAV file at 44,100 Hz, the one
// sample format a Sampler plays as it is: what zul reads where it is built
// without libsndfile (Windows).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zul {

// The samples of a file's bytes; `name` is how messages name the file.
// Throws InputError, one sentence naming it, when it is anything but a 16-bit
// PCM mono WAV file at 44,100 Hz (stereo, other sample sizes, floating point,
// compressed, another rate, truncated, not RIFF/WAVE).
std::vector<int16_t> parseMonoWav(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace zul
