#pragma once
#include "engine/player_state.h"

namespace kel {

// Applies the current row of every track (set calls and mute states) and
// advances rowIndex, wrapping after orderLength * 16 rows.
void processRow(PlayerState& player);

// The parts of processRow for work that runs modules ahead of each other.
// Each track touches only its own module, so a row may be applied module by
// module, each module's tracks in track order, at any time between the
// module's render calls before and after the row.
//
// advanceRow: rowIndex to the next row, wrapping as processRow does.
void advanceRow(PlayerState& player);
// rowMutes: the row's mute states, applied to `flags` (indexed by module).
void rowMutes(PlayerState& player, int32_t rowIndex, uint8_t* flags);
// setFromTrackRow: track t's set call for the row, if its entry makes one,
// with `scratch` (kRowScratchBytes) to build the row in.
void setFromTrackRow(PlayerState& player, int t, int32_t rowIndex, uint8_t* scratch);

}  // namespace kel
