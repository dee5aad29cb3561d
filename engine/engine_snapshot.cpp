#include "engine/engine_snapshot.h"

#include "engine/module_state.h"

namespace kel {

size_t EngineSnapshot::bytes() const {
    return sizeof *this + moduleFlags.capacity() + stateEnds.capacity() * sizeof(size_t) + states.capacity();
}

namespace {

const ModuleStateOps* stateOpsOf(const PlayerState& player, int k) {
    const Module* module = player.modules[k].get();
    return module == nullptr ? nullptr : moduleStateOps(player.catalog->kind(module->type));
}

}  // namespace

bool saveEngineState(const PlayerState& player, EngineSnapshot& out) {
    const int modules = player.header.moduleCount;
    out.rowIndex = player.rowIndex;
    out.framesLeftInRow = player.framesLeftInRow;
    out.nextBlock = player.nextBlock;
    out.moduleFlags.assign(player.moduleFlags, player.moduleFlags + modules);
    out.stateEnds.clear();
    out.states.clear();
    for (int k = 0; k < modules; ++k) {
        const ModuleStateOps* ops = stateOpsOf(player, k);
        if (ops == nullptr) return false;
        ops->save(player.modules[k].get(), out.states);
        out.stateEnds.push_back(out.states.size());
    }
    out.states.shrink_to_fit();
    return true;
}

namespace {

bool fitsSong(const PlayerState& player, const EngineSnapshot& snapshot) {
    const size_t modules = player.header.moduleCount;
    const int32_t rows = player.header.orderLength * kPatternRows;
    return snapshot.moduleFlags.size() == modules && snapshot.stateEnds.size() == modules && snapshot.rowIndex >= 0 &&
           (rows == 0 || snapshot.rowIndex < rows) && snapshot.framesLeftInRow >= 0 &&
           snapshot.framesLeftInRow <= player.RowFrames && snapshot.nextBlock >= 0 &&
           snapshot.nextBlock < player.blockCount();
}

bool restoreModules(PlayerState& player, const EngineSnapshot& snapshot) {
    size_t begin = 0;
    for (int k = 0; k < player.header.moduleCount; ++k) {
        const ModuleStateOps* ops = stateOpsOf(player, k);
        const size_t end = snapshot.stateEnds[k];
        if (ops == nullptr || end < begin || end > snapshot.states.size()) return false;
        if (!ops->restore(player.modules[k].get(), snapshot.states.data() + begin, end - begin)) return false;
        begin = end;
    }
    return true;
}

}  // namespace

bool restoreEngineState(PlayerState& player, const EngineSnapshot& snapshot) {
    if (!fitsSong(player, snapshot)) return false;
    // A module may find its state unfit only after others took theirs: the
    // song then goes back to where it was.
    EngineSnapshot before;
    if (!saveEngineState(player, before)) return false;
    if (!restoreModules(player, snapshot)) {
        restoreModules(player, before);
        return false;
    }
    player.rowIndex = snapshot.rowIndex;
    player.framesLeftInRow = snapshot.framesLeftInRow;
    player.nextBlock = snapshot.nextBlock;
    for (int k = 0; k < player.header.moduleCount; ++k) {
        // Init's flags (Source, Stereo) are the load's own.
        constexpr uint8_t kRunning = ModuleFlags::Muted | ModuleFlags::Silent;
        player.moduleFlags[k] = static_cast<uint8_t>((player.moduleFlags[k] & ~kRunning) | (snapshot.moduleFlags[k] & kRunning));
    }
    return true;
}

}  // namespace kel
