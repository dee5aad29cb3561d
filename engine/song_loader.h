#pragma once
#include "engine/player_state.h"

namespace kel {

// Frames in one row of a song of this tempo (integer division).
inline int32_t rowFrames(int32_t sampleRate, uint16_t tempo) { return sampleRate * 60 / tempo; }

// Builds the engine's view of the song: timing, one module object per record
// (created, given its data block and initialised), the per-module buffers and
// the master mix. Needs deriveFrameCounts first. The image must have passed
// checkSong (or be the trusted embedded one) and must outlive the song.
void loadSong(PlayerState& player, const SongImage& image);

// Releases every module object and buffer of the loaded song.
void unloadSong(PlayerState& player);

// The start-of-song state: counters to 0, then reset and the initial row on
// every module, in module order. The ring is not touched.
void rewindSong(PlayerState& player);

}  // namespace kel
