// Converts the bytes of the sound files a Sampler plays to what it plays:
// signed 16-bit mono at 44,100 Hz. With libsndfile (WAV of every bit depth
// and float, AIFF, FLAC, Ogg Vorbis and Opus, …): the channels are averaged,
// a file at another rate is resampled (libsoxr, high quality), and the result
// is rounded to 16 bits, to nearest with halves to even, saturating at
// -32768 and 32767, so one file always gives the same samples. A build
// without libsndfile (zul.exe, the page) reads only 16-bit PCM mono WAV files
// at 44,100 Hz, which come out the same.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zul {

// The largest sound file read; keeps a wrong path (a device, a huge file)
// from filling the memory.
constexpr uint64_t kMaxSampleFileBytes = 256 << 20;

// The file's bytes converted; `name` is how messages name the file. A sound
// of more than maxSamples samples (after conversion) is refused. Throws
// InputError, one sentence naming the file and why, for a file it cannot
// read.
std::vector<int16_t> decodeSampleFile(const std::string& name, const std::vector<uint8_t>& bytes, uint64_t maxSamples);

// Whether this build decodes more than 16-bit PCM mono WAV at 44,100 Hz.
bool decodesEverySoundFile();

}  // namespace zul
