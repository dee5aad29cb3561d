#pragma once
#include "engine/player_state.h"

namespace kel {

// Deals with module k (0-based) as pullModule does once every module it pulls
// has been dealt with: renders it (an effect with its inputs summed in route
// order) or marks it Silent; a muted module is left as it is.
void renderModule(PlayerState& player, int k, int32_t frames);

// Renders module k (0-based) once per chunk, pulling its inputs first.
void pullModule(PlayerState& player, int k, int32_t frames);

// Pass 2 of mixMaster for frames first .. end - 1 of the chunk: the master
// routes in record order, mixed into `out` (cleared first).
void mixRoutes(const PlayerState& player, float* out, int32_t first, int32_t end);

// Renders the graph for one chunk and mixes the master routes into `out`
// (2 * frames interleaved floats: channel 0 right, channel 1 left).
void mixMaster(PlayerState& player, float* out, int32_t frames);

}  // namespace kel
