// A song as a composer hands it over: the bytes of a song image or of song
// source, with the names its source gives its modules, tracks and patterns
// (for an image, the names zul dump gives), its sample lines and its
// warnings. Every image is checked before it is used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/song_image.h"
#include "tools/song_format/song_source.h"

namespace zul {

// The largest song, image or source, that is read. Offsets are 32-bit, but
// no real song comes near this; it keeps a wrong file (a device, a huge one)
// from filling the memory.
constexpr uint64_t kMaxSongFileBytes = 256 << 20;

struct SongInput {
    std::string name;            // how messages name the song: its file, "standard input" or "embedded song"
    std::vector<uint8_t> bytes;  // the image
    // What the source calls each module and track; for an image, the names
    // zul dump gives them. One per module and per track, in image order.
    std::vector<std::string> moduleNames, trackNames;
    // A source's pattern names, one list per module (empty where a pattern
    // has none). Empty for images.
    std::vector<std::vector<std::string>> patternNames;
    // A source's sample lines, one list per module, each file as it is read
    // (zul names them from the working folder). Empty for images.
    std::vector<std::vector<SourceSample>> samples;
    // The same lines as the source writes them (relative to its folder).
    std::vector<std::vector<SourceSample>> writtenSamples;
    // A source's warnings, "FILE:LINE:COLUMN: warning: …". Empty for images.
    std::vector<std::string> warnings;

    kel::SongImage image() const { return kel::SongImage{bytes.data(), bytes.size()}; }
};

// The song whose image or source `bytes` hold, named `name` in messages,
// without checking an image. Source is built into its image (and checked
// on the way); its sample lines name files as the source writes them.
// Throws InputError for source with an error.
SongInput songFromBytes(std::string name, std::vector<uint8_t> bytes);

// The problem checkSong finds, prefixed with the song's name; empty if valid.
std::string songProblem(const SongInput& song);

// Throws InputError if the song's image is not valid; a valid image without
// a source's names gets the names zul dump gives it.
void requireValidSong(SongInput& song);

// songFromBytes, then requireValidSong.
SongInput checkedSong(std::string name, std::vector<uint8_t> bytes);

}  // namespace zul
