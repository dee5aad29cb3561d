// Song image to song source: the text that zul build turns back into the
// same bytes.
#pragma once
#include <string>
#include <vector>

#include "engine/song_image.h"
#include "tools/song_format/song_source.h"

namespace zul {

// What a song's source says beyond its image: the names it gives modules,
// tracks and patterns, and its Samplers' sample lines. Each list is one per
// module (or track) in image order, or empty; an empty name is none.
struct SourceNames {
    std::vector<std::string> modules, tracks;
    std::vector<std::vector<std::string>> patterns;
    std::vector<std::vector<SourceSample>> samples;  // each file as the written source is to name it
};

// `image` must pass the song check. Without `names`, modules and tracks get
// the names below and patterns their numbers.
std::string writeSongSource(const kel::SongImage& image, const SourceNames& names = {});

// The names the written source gives module k and track t (both 0-based):
// the type's prefix and the module's number, "t" and the track's number.
std::string writtenModuleName(const kel::SongImage& image, int k);
std::string writtenTrackName(int t);

}  // namespace zul
