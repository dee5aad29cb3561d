// What the graph does with one chunk's module buffers, written once over any
// place the buffers live: the player's own (graph.cpp, one chunk at a time)
// or a window's buffer per chunk (block_window.cpp). `Buffers` gives, for a
// module s, its mono buffer `mono(s)`, its stereo buffer `stereo(s)` and its
// flags as of the chunk `flags(s)`.
#pragma once
#include <cstring>

#include "engine/exact_math.h"
#include "engine/mix_loops.h"
#include "engine/player_state.h"

namespace kel::chunk_graph {

using mix::addScaled;
using mix::mixMono;
using mix::mixStereo;

inline bool isInactive(uint8_t flags) { return (flags & (ModuleFlags::Muted | ModuleFlags::Silent)) != 0; }

// The render calls that make up a chunk: one, or the `count` lengths of
// `frames` (a window's chunk spanning several chunks of renderBlock, which
// a module type that does not join calls must get one at a time).
struct Calls {
    const int32_t* frames = nullptr;
    int count = 1;
};

// Module k over `frames` frames of `mono` (and `stereo`) in the calls.
inline void renderCalls(PlayerState& player, int k, float* mono, float* stereo, int32_t frames, Calls calls) {
    const ModuleKind& kind = *player.catalog->kind(player.modules[k]->type);
    Module* module = player.modules[k].get();
    if (calls.count == 1 || kind.joinsCalls) {
        kind.ops.render(module, mono, frames, stereo);
        return;
    }
    for (int i = 0; i < calls.count; ++i) {
        kind.ops.render(module, mono, calls.frames[i], stereo);
        mono += calls.frames[i];
        if (stereo) stereo += 2 * static_cast<size_t>(calls.frames[i]);
    }
}

// Renders module k for the chunk, as pullModule does once its inputs are
// done: a source into its buffer; an effect over its inputs summed in route
// order, or marked Silent when none of them sounds. `flags` are k's own and
// are updated; a muted module is left as it is. Mutes change only at rows,
// so the flags hold for every call of the chunk.
template <typename Buffers>
void renderModule(PlayerState& player, const Buffers& buffers, int k, int32_t frames, uint8_t& flags,
                  Calls calls = {}) {
    if (flags & ModuleFlags::Muted) return;  // neither rendered nor pulled through; Silent keeps its value
    if (flags & ModuleFlags::Source) {
        renderCalls(player, k, buffers.mono(k), nullptr, frames, calls);
        flags &= static_cast<uint8_t>(~ModuleFlags::Silent);
        return;
    }
    float* input = buffers.mono(k);
    std::memset(input, 0, sizeof(float) * static_cast<size_t>(frames));
    bool allSilent = true;
    for (int r = 0; r < player.header.routeCount; ++r) {
        const RouteRecord route = player.image.route(r);
        if (route.destination != k + 1) continue;
        const int s = route.source - 1;
        if (isInactive(buffers.flags(s))) continue;
        allSilent = false;
        addScaled(input, buffers.mono(s), route.gain / 16384.0, frames);
    }
    if (allSilent) {
        flags |= ModuleFlags::Silent;
    } else {
        flags &= static_cast<uint8_t>(~ModuleFlags::Silent);
        renderCalls(player, k, input, buffers.stereo(k), frames, calls);
    }
}

// The master routes in record order, mixed into `out` for frames first ..
// end - 1 of the chunk (cleared first).
template <typename Buffers>
void mixRoutes(const PlayerState& player, const Buffers& buffers, float* out, int32_t first, int32_t end) {
    std::memset(out + 2 * first, 0, sizeof(float) * 2 * static_cast<size_t>(end - first));
    for (int r = 0; r < player.header.routeCount; ++r) {
        const RouteRecord route = player.image.route(r);
        if (route.destination != 0) continue;
        const int s = route.source - 1;
        const uint8_t flags = buffers.flags(s);
        if (isInactive(flags)) continue;

        // Linear pan law keeping the near side at full gain. The channel-0
        // coefficient is held as a float, the channel-1 one in double.
        const double g = route.gain / 16384.0;
        const double q = route.pan / 16384.0;
        double right, left;
        if (route.pan < 16384) {
            right = toFloat(g * q);
            left = g;
        } else {
            right = toFloat(g);
            left = g * (2.0 - q);
        }

        if (flags & ModuleFlags::Stereo)
            mixStereo(out + 2 * first, buffers.stereo(s) + 2 * first, right, left, end - first);
        else
            mixMono(out + 2 * first, buffers.mono(s) + first, right, left, end - first);
    }
}

}  // namespace kel::chunk_graph
