#include "engine/graph.h"

#include <cstring>

#include "engine/exact_math.h"
#include "engine/graph_tasks.h"

namespace kel {

namespace {

bool isInactive(const PlayerState& player, int k) {
    return (player.moduleFlags[k] & (ModuleFlags::Muted | ModuleFlags::Silent)) != 0;
}

const ModuleOps& opsOf(const PlayerState& player, int k) {
    return player.catalog->kinds[player.modules[k]->type]->ops;
}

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
        const double g = route.gain / 16384.0;
        const float* from = player.monoBuffers[s].get();
        for (int32_t j = 0; j < frames; ++j) input[j] = toFloat(g * from[j] + input[j]);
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

void mixMaster(PlayerState& player, float* out, int32_t frames) {
    std::memset(player.renderedFlags, 0, sizeof player.renderedFlags);
    std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
    const int routeCount = player.header.routeCount;

    if (player.graphTasks) {
        renderGraphTasks(player, frames);
    } else {
        for (int r = 0; r < routeCount; ++r) {
            const RouteRecord route = player.image.route(r);
            if (route.destination == 0) pullModule(player, route.source - 1, frames);
        }
    }

    for (int r = 0; r < routeCount; ++r) {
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

        if (player.moduleFlags[s] & ModuleFlags::Stereo) {
            const float* in = player.stereoBuffers[s].get();
            for (int32_t j = 0; j < frames; ++j) {
                out[2 * j] = toFloat(right * in[2 * j] + out[2 * j]);
                out[2 * j + 1] = toFloat(left * in[2 * j + 1] + out[2 * j + 1]);
            }
        } else {
            const float* in = player.monoBuffers[s].get();
            for (int32_t j = 0; j < frames; ++j) {
                out[2 * j] = toFloat(right * in[j] + out[2 * j]);
                out[2 * j + 1] = toFloat(left * in[j] + out[2 * j + 1]);
            }
        }
    }
}

}  // namespace kel
