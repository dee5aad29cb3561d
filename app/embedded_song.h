/*
 * Pairs the song's constant bytes with their size as one SongImage for loadSong.
 */
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/song_image.h"

namespace kel {

extern const uint8_t kEmbeddedSong[];
extern const size_t kEmbeddedSongSize;

inline SongImage embeddedSong() { return SongImage{kEmbeddedSong, kEmbeddedSongSize}; }

}  // namespace kel
