// What the graph does with one chunk's module buffers, written once over any
// place the buffers live: the player's own (graph.cpp, one chunk at a time)
// or a window's buffer per chunk (block_window.cpp). `Buffers` gives, for a
// module s, its mono buffer `mono(s)`, its stereo buffer `stereo(s)` and its
// flags as of the chunk `flags(s)`.
#pragma once
#include <cstring>

#include "engine/exact_math.h"
#include "engine/player_state.h"

namespace kel::chunk_graph {

inline bool isInactive(uint8_t flags) { return (flags & (ModuleFlags::Muted | ModuleFlags::Silent)) != 0; }

inline const ModuleOps& opsOf(const PlayerState& player, int k) {
    return player.catalog->kind(player.modules[k]->type)->ops;
}

// The mixing loops: out = coefficient * in + out, widened to double and
// rounded to float. Built for speed they work on pairs of floats with pairs
// of doubles, each lane doing exactly what the one-sample statement does;
// built for size (the Windows player), one sample at a time.
#ifdef __OPTIMIZE_SIZE__

inline void addScaled(float* to, const float* from, double g, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) to[j] = toFloat(g * from[j] + to[j]);
}

// Route into the master: channel 0 takes right * a, channel 1 left * b.
inline void mixFrame(float* out, double a, double b, double right, double left) {
    out[0] = toFloat(right * a + out[0]);
    out[1] = toFloat(left * b + out[1]);
}

inline void mixMono(float* out, const float* in, double right, double left, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) mixFrame(out + 2 * j, in[j], in[j], right, left);
}

inline void mixStereo(float* out, const float* in, double right, double left, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) mixFrame(out + 2 * j, in[2 * j], in[2 * j + 1], right, left);
}

#else

using Float2 = float __attribute__((vector_size(8)));
using Double2 = double __attribute__((vector_size(16)));

inline Double2 widen(const float* pair) {
    Float2 v;
    std::memcpy(&v, pair, sizeof v);
    return __builtin_convertvector(v, Double2);
}

inline void store(float* pair, Double2 v) {
    const Float2 narrow = __builtin_convertvector(v, Float2);
    std::memcpy(pair, &narrow, sizeof narrow);
}

// to[j] = g * from[j] + to[j] for j < frames.
inline void addScaled(float* to, const float* from, double g, int32_t frames) {
    const Double2 gain = {g, g};
    int32_t j = 0;
    for (; j + 2 <= frames; j += 2) store(to + j, gain * widen(from + j) + widen(to + j));
    for (; j < frames; ++j) to[j] = toFloat(g * from[j] + to[j]);
}

// out[2j] = right * a + out[2j], out[2j + 1] = left * b + out[2j + 1], with
// (a, b) = (in[j], in[j]) for a mono input, (in[2j], in[2j + 1]) for a stereo one.
inline void mixMono(float* out, const float* in, double right, double left, int32_t frames) {
    const Double2 coefficient = {right, left};
    int32_t j = 0;
    // Two frames' inputs widened at once.
    for (; j + 2 <= frames; j += 2) {
        const Double2 x = widen(in + j);
        store(out + 2 * j, coefficient * __builtin_shufflevector(x, x, 0, 0) + widen(out + 2 * j));
        store(out + 2 * j + 2, coefficient * __builtin_shufflevector(x, x, 1, 1) + widen(out + 2 * j + 2));
    }
    for (; j < frames; ++j) {
        const Double2 x = {static_cast<double>(in[j]), static_cast<double>(in[j])};
        store(out + 2 * j, coefficient * x + widen(out + 2 * j));
    }
}

inline void mixStereo(float* out, const float* in, double right, double left, int32_t frames) {
    const Double2 coefficient = {right, left};
    for (int32_t j = 0; j < frames; ++j) store(out + 2 * j, coefficient * widen(in + 2 * j) + widen(out + 2 * j));
}

#endif

// Renders module k for the chunk, as pullModule does once its inputs are
// done: a source into its buffer; an effect over its inputs summed in route
// order, or marked Silent when none of them sounds. `flags` are k's own and
// are updated; a muted module is left as it is.
template <typename Buffers>
void renderModule(PlayerState& player, const Buffers& buffers, int k, int32_t frames, uint8_t& flags) {
    if (flags & ModuleFlags::Muted) return;  // neither rendered nor pulled through; Silent keeps its value
    if (flags & ModuleFlags::Source) {
        opsOf(player, k).render(player.modules[k].get(), buffers.mono(k), frames, nullptr);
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
        opsOf(player, k).render(player.modules[k].get(), input, frames, buffers.stereo(k));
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
