// The song and sound files a command names: read from the file system and
// handed to the session library as bytes. SONG is a file of song image or
// source, "-" for standard input, or empty for the embedded song; a source's
// sample lines name files relative to its folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/session/song_input.h"
#include "tools/session/song_samples.h"
#include "tools/zul/input_file.h"

namespace zul {

// The song at `path`, without checking an image; its sample lines name their
// files as the system finds them from the working folder. Throws InputError.
SongInput readSong(const std::string& path, InputKind kind = InputKind::Any);

// readSong, then InputError if the image is not valid.
SongInput readCheckedSong(const std::string& path, InputKind kind = InputKind::Any);

// The sound file at `path`, converted (see sample_file.h).
std::vector<int16_t> readSampleFile(const std::string& path, uint64_t maxSamples, InputKind kind = InputKind::Any);

// The song's sounds: its sample lines, then the --sample KEY=FILE options;
// each file read as `kind` says.
SongSamples readSongSamples(const SongInput& song, const std::vector<std::string>& options,
                            InputKind kind = InputKind::Any,
                            uint64_t memoryLimit = kel::SongCheckLimits{}.maxModuleMemoryBytes);

// The source's warnings on standard error, a line each.
void printSourceWarnings(const SongInput& song);

// Says on standard error when --sample options meet no Sampler and which
// keys have no sound (missingSoundWarnings).
void reportSongSamples(const SongInput& song, const SongSamples& samples, bool optionsGiven);

}  // namespace zul
