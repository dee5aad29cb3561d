// Reading the SONG argument of a command: a song image or song source file,
// or the embedded song when no path is given. Every image is checked before it is used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/song_image.h"
#include "tools/song_format/song_source.h"
#include "tools/zul/input_file.h"

namespace zul {

// The largest song file, image or source, a command reads. Offsets are 32-bit,
// but no real song comes near this; it keeps a wrong path (a device, a huge
// file) from filling the memory.
constexpr uint64_t kMaxSongFileBytes = 256 << 20;

struct SongInput {
    std::string name;            // how messages name the song: its path, "standard input" or "embedded song"
    std::vector<uint8_t> bytes;  // the image
    // What the source calls each module and track; for an image, the names
    // zul dump gives them. One per module and per track, in image order.
    std::vector<std::string> moduleNames, trackNames;
    // A source's pattern names, one list per module (empty where a pattern
    // has none). Empty for images.
    std::vector<std::vector<std::string>> patternNames;
    // A source's sample lines, one list per module; each file as it is
    // opened (relative to the working folder, or absolute). Empty for images.
    std::vector<std::vector<SourceSample>> samples;
    // The same lines as the source writes them (relative to its folder).
    std::vector<std::vector<SourceSample>> writtenSamples;
    // A source's warnings, "FILE:LINE:COLUMN: warning: …". Empty for images.
    std::vector<std::string> warnings;
    // How the song file was read, and so how its sound files are read.
    InputKind files = InputKind::Any;

    kel::SongImage image() const { return kel::SongImage{bytes.data(), bytes.size()}; }
};

// Reads the image at `path` (the embedded song if empty, standard input if
// "-"), without checking it. Song source is built into its image (and
// checked on the way).
// Throws InputError when the file cannot be read or the source has an error.
SongInput readSong(const std::string& path, InputKind kind = InputKind::Any);

// The problem checkSong finds, prefixed with the song's name; empty if valid.
std::string songProblem(const SongInput& song);

// readSong, then throws InputError if the image is not valid.
SongInput readCheckedSong(const std::string& path, InputKind kind = InputKind::Any);

// The source's warnings on standard error, a line each.
void printSourceWarnings(const SongInput& song);

}  // namespace zul
