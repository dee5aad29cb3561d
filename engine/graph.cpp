/*
 * Renders one chunk of the module graph by walking back from the master routes to the sources,
 * then mixes the routed buffers into the output. The walk leaves its results in the player's
 * per-module buffers and flags, which the mix reads, so rendering has to finish before mixing
 * starts.
 */
#include "engine/graph.h"

#include <cstring>

#include "engine/chunk_graph.h"

namespace kel {

namespace {

// The player's own buffers and flags: one chunk at a time.
struct PlayerBuffers {
    const PlayerState& player;
    float* mono(int s) const { return player.monoBuffers[s].get(); }
    float* stereo(int s) const { return player.stereoBuffers[s].get(); }
    uint8_t flags(int s) const { return player.moduleFlags[s]; }
};

}  // namespace

void renderModule(PlayerState& player, int k, int32_t frames) {
    // The flags go in by reference, so a change to Silent lands in the player and is seen by later
    // modules and the mix.
    chunk_graph::renderModule(player, PlayerBuffers{player}, k, frames, player.moduleFlags[k]);
}

void pullModule(PlayerState& player, int k, int32_t frames) {
    // A module feeding several routes is rendered for the first and reused for the rest; a second
    // render would advance its state twice in one chunk.
    if (player.renderedFlags[k]) return;
    const uint8_t flags = player.moduleFlags[k];
    // Inputs reached only through a muted module are not rendered in this chunk.
    if (!(flags & (ModuleFlags::Muted | ModuleFlags::Source))) {
        for (int r = 0; r < player.header.routeCount; ++r) {
            const RouteRecord route = player.image.route(r);
            if (route.destination == k + 1) pullModule(player, route.source - 1, frames);
        }
    }
    renderModule(player, k, frames);
    player.renderedFlags[k] = 1;
}

void mixRoutes(const PlayerState& player, float* out, int32_t first, int32_t end) {
    chunk_graph::mixRoutes(player, PlayerBuffers{player}, out, first, end);
}

void mixMaster(PlayerState& player, float* out, int32_t frames) {
    std::memset(player.renderedFlags, 0, sizeof player.renderedFlags);
    if (player.mixThroughTasks) {
        player.mixThroughTasks(player, out, frames);
    } else {
        for (int r = 0; r < player.header.routeCount; ++r) {
            const RouteRecord route = player.image.route(r);
            if (route.destination == 0) pullModule(player, route.source - 1, frames);
        }
        mixRoutes(player, out, 0, frames);
    }
    // Runs after either path, once the chunk's mix is complete.
    if (player.chunkMixed) player.chunkMixed(player.chunkMixedContext, player, frames);
}

}  // namespace kel
