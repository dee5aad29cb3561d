#include "engine/task_list.h"

#include <algorithm>

namespace kel {

namespace {

bool isSource(const PlayerState& player, int k) { return player.moduleFlags[k] & ModuleFlags::Source; }

// Depth first from module k along the routes into it, as pullModule goes:
// lists every module it would render, each after its inputs. A muted module
// is dealt with by doing nothing.
void visit(const PlayerState& player, const uint8_t* flags, uint8_t* seen, TaskList& list, int k) {
    if (seen[k]) return;
    seen[k] = 1;
    if (flags[k] & ModuleFlags::Muted) return;
    if (!isSource(player, k)) {
        for (int r = 0; r < player.header.routeCount; ++r) {
            const RouteRecord route = player.image.route(r);
            if (route.destination == k + 1) visit(player, flags, seen, list, route.source - 1);
        }
    }
    list.module[list.count++] = static_cast<int16_t>(k);
}

}  // namespace

void planTaskList(const PlayerState& player, const uint8_t* flags, const float* nanosecondsPerFrame, TaskList& list) {
    uint8_t seen[kMaxModules] = {};
    list.count = 0;
    for (int r = 0; r < player.header.routeCount; ++r) {
        const RouteRecord route = player.image.route(r);
        if (route.destination == 0) visit(player, flags, seen, list, route.source - 1);
    }
    // Sources to the front, keeping their order, then each one moved up past
    // the cheaper ones before it (an insertion sort: nothing is allocated).
    int16_t effects[kMaxModules];
    int sources = 0, effectCount = 0;
    for (int i = 0; i < list.count; ++i) {
        const int16_t k = list.module[i];
        if (isSource(player, k))
            list.module[sources++] = k;
        else
            effects[effectCount++] = k;
    }
    std::copy(effects, effects + effectCount, list.module + sources);
    for (int i = 1; i < sources; ++i) {
        const int16_t k = list.module[i];
        int j = i;
        for (; j > 0 && nanosecondsPerFrame[list.module[j - 1]] < nanosecondsPerFrame[k]; --j)
            list.module[j] = list.module[j - 1];
        list.module[j] = k;
    }

    int16_t taskOf[kMaxModules];
    std::fill(taskOf, taskOf + kMaxModules, int16_t{-1});
    int16_t edges = 0;
    for (int i = 0; i < list.count; ++i) {
        const int k = list.module[i];
        list.firstInput[i] = edges;
        if (!isSource(player, k)) {
            for (int r = 0; r < player.header.routeCount; ++r) {
                const RouteRecord route = player.image.route(r);
                // A module not yet listed is muted, or reached only through a cycle of routes.
                if (route.destination == k + 1 && taskOf[route.source - 1] >= 0) list.input[edges++] = taskOf[route.source - 1];
            }
        }
        taskOf[k] = static_cast<int16_t>(i);
    }
    list.firstInput[list.count] = edges;
}

}  // namespace kel
