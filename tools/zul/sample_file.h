// Reads the sound files a Sampler plays and converts them to what it plays:
// signed 16-bit mono at 44,100 Hz. With libsndfile (WAV of every bit depth
// and float, AIFF, FLAC, Ogg Vorbis and Opus, …): the channels are averaged,
// a file at another rate is resampled (libsoxr, high quality), and the result
// is rounded to 16 bits, to nearest with halves to even, saturating at
// -32768 and 32767, so one file always gives the same samples. A zul built
// without libsndfile reads only 16-bit PCM mono WAV files at 44,100 Hz.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zul/input_file.h"

namespace zul {

// The largest sound file zul reads; keeps a wrong path (a device, a huge
// file) from filling the memory.
constexpr uint64_t kMaxSampleFileBytes = 256 << 20;

// The file's bytes converted; `name` is how messages name the file. A sound
// of more than maxSamples samples (after conversion) is refused. Throws
// InputError, one sentence naming the file and why, for a file it cannot
// read.
std::vector<int16_t> decodeSampleFile(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t maxSamples);

// decodeSampleFile of the file at `path`, opened as readInputFile opens it.
std::vector<int16_t> readSampleFile(const std::string& path, uint64_t maxSamples, InputKind kind = InputKind::Any);

}  // namespace zul
