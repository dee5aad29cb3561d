// Song image to song source: the text that zul build turns back into the
// same bytes.
#pragma once
#include <string>

#include "engine/song_image.h"

namespace zul {

// `image` must pass the song check.
std::string writeSongSource(const kel::SongImage& image);

// The names the written source gives module k and track t (both 0-based):
// the type's prefix and the module's number, "t" and the track's number.
std::string writtenModuleName(const kel::SongImage& image, int k);
std::string writtenTrackName(int t);

}  // namespace zul
