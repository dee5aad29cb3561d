// Song image to song source: the text that zul build turns back into the
// same bytes.
#pragma once
#include <string>

#include "engine/song_image.h"

namespace zul {

// `image` must pass the song check.
std::string writeSongSource(const kel::SongImage& image);

}  // namespace zul
