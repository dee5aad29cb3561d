// The modules that one chunk renders, as tasks that threads can share: every
// module that pullModule would render, sources first (the costliest first,
// so that the long ones start early), then the effects in the order
// pullModule reaches them, each after its inputs.
#pragma once
#include <cstdint>

#include "engine/player_state.h"

namespace kel {

struct TaskList {
    int count = 0;
    int16_t module[kMaxModules] = {};
    // The inputs of task i are the tasks input[firstInput[i] .. firstInput[i + 1]).
    int16_t firstInput[kMaxModules + 1] = {};
    int16_t input[256] = {};  // at most one per route
};

// The tasks of a chunk whose modules have the Muted flags of `flags`
// (indexed by module), ordered by each module's last cost in ns a frame.
void planTaskList(const PlayerState& player, const uint8_t* flags, const float* nanosecondsPerFrame, TaskList& list);

}  // namespace kel
