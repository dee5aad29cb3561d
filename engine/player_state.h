// The engine record of one song: settings, derived frame counts, the loaded
// song's per-module tables and buffers, and the sequencer and renderer
// counters. The player keeps one; tools and tests may keep several.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/module.h"
#include "engine/parallel_runner.h"
#include "engine/ring.h"
#include "engine/song_image.h"

namespace kel {

constexpr int kMaxModules = 256;
constexpr int32_t kSampleRate = 44100;

struct ModuleDeleter {
    const ModuleCatalog* catalog = nullptr;
    void operator()(Module* module) const {
        if (module) destroyModule(*catalog, module);
    }
};
using ModulePtr = std::unique_ptr<Module, ModuleDeleter>;

struct GraphTasks;
struct GraphTasksDeleter {
    void operator()(GraphTasks* tasks) const;
};

struct PlayerState {
    // Settings from which every size is derived.
    int32_t sampleRate = kSampleRate;
    int32_t blockMilliseconds = 20;
    int32_t ringMilliseconds = 1000;
    // Derived by deriveFrameCounts: 884 and 88400 at 44100 Hz.
    int32_t BlockFrames = 0;
    int32_t ringFrames = 0;

    // Shared between the main thread and the feeder.
    std::atomic<uint8_t> playing{0};
    std::atomic<uint8_t> feederRunning{0};

    // Where renderBlock writes.
    RingAccess ring;

    // The module types this state creates; the real ones unless a test swaps them.
    const ModuleCatalog* catalog = &standardCatalog();

    // Set by loadSong.
    SongImage image;
    SongHeader header{};
    float inverseSampleRate = 0;
    int32_t RowFrames = 0;
    float masterGain = 0;
    ModulePtr modules[kMaxModules];
    uint8_t moduleFlags[kMaxModules] = {};
    std::unique_ptr<float[]> monoBuffers[kMaxModules];
    std::unique_ptr<float[]> stereoBuffers[kMaxModules];
    std::unique_ptr<float[]> masterMix;

    // Graph (one chunk), sequencer and renderer counters.
    uint8_t renderedFlags[kMaxModules] = {};
    // Threads the graph may share a chunk with, its task list for them and
    // the master mix through that list (see graph_tasks.h); none by default.
    // Reached through a pointer that useThreads sets, so that a one-thread
    // player links none of it.
    ParallelRunner parallel;
    std::unique_ptr<GraphTasks, GraphTasksDeleter> graphTasks;
    void (*mixThroughTasks)(PlayerState& player, float* out, int32_t frames) = nullptr;
    // A caller's look at every chunk right after it is mixed, with its own
    // context (zul's stems read the modules' outputs there); a render with
    // one shares no window of blocks between threads.
    void (*chunkMixed)(void* context, PlayerState& player, int32_t frames) = nullptr;
    void* chunkMixedContext = nullptr;
    int32_t rowIndex = 0;
    uint8_t rowScratch[kRowScratchBytes] = {};
    int32_t framesLeftInRow = 0;
    int32_t nextBlock = 0;

    int32_t blockCount() const { return BlockFrames > 0 ? ringFrames / BlockFrames : 0; }
};

// BlockFrames and ringFrames from the three settings.
void deriveFrameCounts(PlayerState& player);

}  // namespace kel
