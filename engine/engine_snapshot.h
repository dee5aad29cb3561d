// The whole state of a loaded song between two blocks, so that it can be put
// back: the sequencer's row, the renderer's place in the row and the ring,
// and every module's flags and running state. A song restored from a
// snapshot renders on exactly as it did from the moment it was taken.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/player_state.h"

namespace kel {

struct EngineSnapshot {
    // Frames from the song's start to where it was taken, kept by the
    // renderer that took it (the engine itself counts rows, not frames).
    uint64_t songFrame = 0;
    int32_t rowIndex = 0;
    int32_t framesLeftInRow = 0;
    int32_t nextBlock = 0;
    std::vector<uint8_t> moduleFlags;  // one per module
    std::vector<size_t> stateEnds;     // where each module's state ends in `states`
    std::vector<uint8_t> states;

    // The memory the snapshot holds.
    size_t bytes() const;
};

// The state of the song loaded in `player`, taken between renderBlock calls.
// False when a module's type cannot save its state (none of the real types).
bool saveEngineState(const PlayerState& player, EngineSnapshot& out);

// Puts a snapshot of this song back into `player`, which holds a load of the
// same image (or of one with the same modules, timing and data blocks) with
// the same sounds attached. False, with the song as it was, when the
// snapshot does not fit the loaded song.
bool restoreEngineState(PlayerState& player, const EngineSnapshot& snapshot);

// A snapshot as one block of bytes, to hand to another engine of the same
// build (the page's worker to its audio thread), and back. fromBytes is
// false for bytes that are not such a block.
std::vector<uint8_t> snapshotBytes(const EngineSnapshot& snapshot);
bool snapshotFromBytes(const uint8_t* bytes, size_t count, EngineSnapshot& out);

}  // namespace kel
