#pragma once
#include "engine/player_state.h"

namespace kel {

// Applies the current row of every track (set calls and mute states) and
// advances rowIndex, wrapping after orderLength * 16 rows.
void processRow(PlayerState& player);

}  // namespace kel
