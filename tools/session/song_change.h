// How long an edited song plays as the song before it did. A song's state at
// any frame depends only on its modules, routes between modules, data
// blocks, timing and initial rows, and on the rows it has played: where
// those agree up to an order position, so does every state saved up to that
// position's start. Master routes and the master volume shape only the mix.
#pragma once
#include <cstdint>

#include "engine/song_image.h"

namespace zul {

// The first order position whose rows differ between the two songs (both
// valid images), or where none do their order length (the shorter one's
// last position if they differ): the states saved at or before that
// position's start serve both. 0 when the states may differ from the start.
uint32_t firstChangedPosition(const kel::SongImage& before, const kel::SongImage& after);

}  // namespace zul
