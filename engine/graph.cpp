#include "engine/graph.h"

#include <cstring>

#include "engine/exact_math.h"

namespace kel {

namespace {

bool isInactive(const PlayerState& player, int k) {
    return (player.moduleFlags[k] & (ModuleFlags::Muted | ModuleFlags::Silent)) != 0;
}

const ModuleOps& opsOf(const PlayerState& player, int k) {
    return player.catalog->kind(player.modules[k]->type)->ops;
}

// The mixing loops: out = coefficient * in + out, widened to double and
// rounded to float. Built for speed they work on pairs of floats with pairs
// of doubles, each lane doing exactly what the one-sample statement does;
// built for size (the Windows player), one sample at a time.
#ifdef __OPTIMIZE_SIZE__

void addScaled(float* to, const float* from, double g, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) to[j] = toFloat(g * from[j] + to[j]);
}

// Route into the master: channel 0 takes right * a, channel 1 left * b.
void mixFrame(float* out, double a, double b, double right, double left) {
    out[0] = toFloat(right * a + out[0]);
    out[1] = toFloat(left * b + out[1]);
}

void mixMono(float* out, const float* in, double right, double left, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) mixFrame(out + 2 * j, in[j], in[j], right, left);
}

void mixStereo(float* out, const float* in, double right, double left, int32_t frames) {
    for (int32_t j = 0; j < frames; ++j) mixFrame(out + 2 * j, in[2 * j], in[2 * j + 1], right, left);
}

#else

using Float2 = float __attribute__((vector_size(8)));
using Double2 = double __attribute__((vector_size(16)));

Double2 widen(const float* pair) {
    Float2 v;
    std::memcpy(&v, pair, sizeof v);
    return __builtin_convertvector(v, Double2);
}

void store(float* pair, Double2 v) {
    const Float2 narrow = __builtin_convertvector(v, Float2);
    std::memcpy(pair, &narrow, sizeof narrow);
}

// to[j] = g * from[j] + to[j] for j < frames.
void addScaled(float* to, const float* from, double g, int32_t frames) {
    const Double2 gain = {g, g};
    int32_t j = 0;
    for (; j + 2 <= frames; j += 2) store(to + j, gain * widen(from + j) + widen(to + j));
    for (; j < frames; ++j) to[j] = toFloat(g * from[j] + to[j]);
}

// out[2j] = right * a + out[2j], out[2j + 1] = left * b + out[2j + 1], with
// (a, b) = (in[j], in[j]) for a mono input, (in[2j], in[2j + 1]) for a stereo one.
void mixMono(float* out, const float* in, double right, double left, int32_t frames) {
    const Double2 coefficient = {right, left};
    for (int32_t j = 0; j < frames; ++j) {
        const Double2 x = {static_cast<double>(in[j]), static_cast<double>(in[j])};
        store(out + 2 * j, coefficient * x + widen(out + 2 * j));
    }
}

void mixStereo(float* out, const float* in, double right, double left, int32_t frames) {
    const Double2 coefficient = {right, left};
    for (int32_t j = 0; j < frames; ++j) store(out + 2 * j, coefficient * widen(in + 2 * j) + widen(out + 2 * j));
}

#endif

}  // namespace

void renderModule(PlayerState& player, int k, int32_t frames) {
    uint8_t& flags = player.moduleFlags[k];
    if (flags & ModuleFlags::Muted) return;  // neither rendered nor pulled through; Silent keeps its value
    if (flags & ModuleFlags::Source) {
        opsOf(player, k).render(player.modules[k].get(), player.monoBuffers[k].get(), frames, nullptr);
        flags &= static_cast<uint8_t>(~ModuleFlags::Silent);
        return;
    }
    float* input = player.monoBuffers[k].get();
    std::memset(input, 0, sizeof(float) * static_cast<size_t>(frames));
    bool allSilent = true;
    for (int r = 0; r < player.header.routeCount; ++r) {
        const RouteRecord route = player.image.route(r);
        if (route.destination != k + 1) continue;
        const int s = route.source - 1;
        if (isInactive(player, s)) continue;
        allSilent = false;
        addScaled(input, player.monoBuffers[s].get(), route.gain / 16384.0, frames);
    }
    if (allSilent) {
        flags |= ModuleFlags::Silent;
    } else {
        flags &= static_cast<uint8_t>(~ModuleFlags::Silent);
        opsOf(player, k).render(player.modules[k].get(), input, frames, player.stereoBuffers[k].get());
    }
}

void pullModule(PlayerState& player, int k, int32_t frames) {
    if (player.renderedFlags[k]) return;
    const uint8_t flags = player.moduleFlags[k];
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
    std::memset(out + 2 * first, 0, sizeof(float) * 2 * static_cast<size_t>(end - first));
    for (int r = 0; r < player.header.routeCount; ++r) {
        const RouteRecord route = player.image.route(r);
        if (route.destination != 0) continue;
        const int s = route.source - 1;
        if (isInactive(player, s)) continue;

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

        if (player.moduleFlags[s] & ModuleFlags::Stereo)
            mixStereo(out + 2 * first, player.stereoBuffers[s].get() + 2 * first, right, left, end - first);
        else
            mixMono(out + 2 * first, player.monoBuffers[s].get() + first, right, left, end - first);
    }
}

void mixMaster(PlayerState& player, float* out, int32_t frames) {
    std::memset(player.renderedFlags, 0, sizeof player.renderedFlags);
    if (player.mixThroughTasks) {
        player.mixThroughTasks(player, out, frames);
        return;
    }
    for (int r = 0; r < player.header.routeCount; ++r) {
        const RouteRecord route = player.image.route(r);
        if (route.destination == 0) pullModule(player, route.source - 1, frames);
    }
    mixRoutes(player, out, 0, frames);
}

}  // namespace kel
