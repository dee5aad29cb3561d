/*
 * Copies a loaded song's running state out of the player and back, and packs such a copy into a
 * flat byte block. Saving appends the modules' states to one byte vector in module order and notes
 * where each ends, so restoring can cut it up again by walking those ends. Restoring checks
 * counters and table sizes first, then hands the modules their states, and writes the player's own
 * counters and flags last.
 */
#include "engine/engine_snapshot.h"

#include "engine/module_state.h"

namespace kel {

size_t EngineSnapshot::bytes() const {
    // Counts capacity rather than size, so room reserved but unused is included.
    return sizeof *this + moduleFlags.capacity() + stateEnds.capacity() * sizeof(size_t) + states.capacity();
}

namespace {

// An empty module slot gives null, which makes both saving and restoring fail.
const ModuleStateOps* stateOpsOf(const PlayerState& player, int k) {
    const Module* module = player.modules[k].get();
    return module == nullptr ? nullptr : moduleStateOps(player.catalog->kind(module->type));
}

}  // namespace

// songFrame is left for the caller to set. On false, `out` already holds the new counters and the
// states of the modules before the failing one.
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
        // Ends are running totals: states of 8, 0 and 12 bytes give 8, 8 and 20, so a module with
        // nothing to save repeats the previous end.
        out.stateEnds.push_back(out.states.size());
    }
    out.states.shrink_to_fit();
    return true;
}

namespace {

bool fitsSong(const PlayerState& player, const EngineSnapshot& snapshot) {
    const size_t modules = player.header.moduleCount;
    const int32_t rows = player.header.orderLength * kPatternRows;
    // framesLeftInRow may equal a whole row, and a song with no rows accepts any rowIndex from 0
    // up.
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
    // Taken before any module is touched. The player's counters and flags are not written until
    // every module has accepted its state, so undoing a refusal needs the module states alone.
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

// The counters, the module count, the flags, the state ends, then the states.
std::vector<uint8_t> snapshotBytes(const EngineSnapshot& snapshot) {
    std::vector<uint8_t> bytes;
    StateWriter out(bytes);
    out.value(snapshot.songFrame);
    out.value(snapshot.rowIndex);
    out.value(snapshot.framesLeftInRow);
    out.value(snapshot.nextBlock);
    const uint64_t modules = snapshot.moduleFlags.size();
    out.value(modules);
    for (size_t k = 0; k < modules; ++k) {
        out.value(snapshot.moduleFlags[k]);
        // A missing end is written as 0, so each module still fills its nine bytes of the table.
        const uint64_t end = k < snapshot.stateEnds.size() ? snapshot.stateEnds[k] : 0;
        out.value(end);
    }
    bytes.insert(bytes.end(), snapshot.states.begin(), snapshot.states.end());
    return bytes;
}

bool snapshotFromBytes(const uint8_t* bytes, size_t count, EngineSnapshot& out) {
    constexpr size_t kHead = sizeof(uint64_t) + 3 * sizeof(int32_t) + sizeof(uint64_t);
    constexpr size_t kPerModule = 1 + sizeof(uint64_t);
    if (count < kHead) return false;
    StateReader head(bytes, kHead);
    uint64_t modules = 0;
    head.value(out.songFrame);
    head.value(out.rowIndex);
    head.value(out.framesLeftInRow);
    head.value(out.nextBlock);
    head.value(modules);
    // The module limit is tested first, which keeps the product small; the subtraction cannot wrap
    // because count is at least kHead here.
    if (modules > kMaxModules || count - kHead < modules * kPerModule) return false;
    // With two modules the table takes 18 bytes after the 28 of the head, so the states start at
    // byte 46.
    const size_t tableBytes = static_cast<size_t>(modules) * kPerModule;
    StateReader table(bytes + kHead, tableBytes);
    out.moduleFlags.resize(static_cast<size_t>(modules));
    out.stateEnds.resize(static_cast<size_t>(modules));
    for (size_t k = 0; k < modules; ++k) {
        uint64_t end = 0;
        table.value(out.moduleFlags[k]);
        table.value(end);
        out.stateEnds[k] = static_cast<size_t>(end);
    }
    out.states.assign(bytes + kHead + tableBytes, bytes + count);
    // Ends may repeat but not fall or pass the states: with 20 bytes, 8, 8, 20 is accepted and 8,
    // 4, 20 refused.
    for (size_t k = 0; k < modules; ++k)
        if (out.stateEnds[k] > out.states.size() || (k > 0 && out.stateEnds[k] < out.stateEnds[k - 1])) return false;
    return true;
}

}  // namespace kel
