// Reads the samples of a 16-bit PCM mono WAV file, the one sample format a
// Sampler plays. The file's sample rate is not used: a Sampler plays one
// sample per frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zul {

// Fifty minutes of sound; keeps a wrong path (a device, a huge file) from
// filling the memory. All the sounds of one command share this bound too.
constexpr uint64_t kMaxWavBytes = 256 << 20;

// Throws InputError, one sentence naming `path`, when the file cannot be read
// or is anything but a 16-bit PCM mono WAV file (stereo, other sample sizes,
// floating point, compressed, truncated, not RIFF/WAVE).
std::vector<int16_t> readMonoWav(const std::string& path);

// The same for a file's bytes; `name` is how messages name the file.
std::vector<int16_t> parseMonoWav(const std::string& name, const std::vector<uint8_t>& bytes);

}  // namespace zul
