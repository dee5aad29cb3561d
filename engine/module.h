// The contract between the engine and every module type: the common object
// head, the flag bits the engine keeps beside each object, and the four
// operations reached through per-type tables indexed by the type byte.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kel {

struct PlayerState;

namespace ModuleFlags {
constexpr uint8_t Source = 0x01;
constexpr uint8_t Stereo = 0x02;
constexpr uint8_t Muted = 0x10;
constexpr uint8_t Silent = 0x20;
}  // namespace ModuleFlags

// Common beginning of every module object. Each type derives from it and adds
// its own state. `player` gives a module the song's timing (RowFrames,
// inverseSampleRate) without a process-wide engine record.
struct Module {
    uint8_t type = 0;
    const uint8_t* data = nullptr;  // the module's ModuleData block inside the image
    const PlayerState* player = nullptr;
};

using ModuleInitFn = uint8_t (*)(Module* module);
using ModuleSetFn = void (*)(Module* module, const uint8_t* row, uint8_t voiceCount);
using ModuleRenderFn = void (*)(Module* module, float* mono, int32_t frames, float* stereoOut);
using ModuleResetFn = void (*)(Module* module);

struct ModuleOps {
    ModuleInitFn init;
    ModuleSetFn set;
    ModuleRenderFn render;
    ModuleResetFn reset;
};

// What a kind's check found wrong in a ModuleData block: a sentence with up
// to four numbers (printf style, %u) and the offset of the byte within the
// block. A null `what` means the block is fine.
struct DataProblem {
    const char* what = nullptr;
    uint32_t numbers[4] = {};
    uint32_t byte = 0;
};

// Everything the engine needs to know about one module type.
struct ModuleKind {
    const char* name;
    Module* (*create)();            // a fresh object of the type (type byte set by the factory)
    void (*destroy)(Module* module);
    ModuleOps ops;
    // Bytes of a ParameterRow that `set` reads, for the given voiceCount; a
    // song must give the module at least this many.
    uint32_t (*rowBytesRead)(uint8_t voiceCount);
    // Bytes the module allocates at init, for a data block already checked
    // by the kind's own check (see song_check.h).
    uint64_t (*memoryBytes)(const uint8_t* data, int32_t rowFrames);
    // Checks the ModuleData block, of which `available` bytes lie inside the
    // image; null for kinds that do not read it.
    DataProblem (*checkData)(const uint8_t* data, size_t available);
    // Whether one render call over consecutive frames of a row gives the
    // same samples and state as any cut of them into shorter calls: the
    // type keeps nothing per call (no state rounded or reduced at a call's
    // end). Such a module may render several chunks of a row at once, in
    // one call of more than BlockFrames frames, so its render must not
    // count on that bound.
    bool joinsCalls = false;
};

// The kinds indexed by type code; a code at or beyond `count`, or with a null
// entry, is not a module type. The real catalogue lives beside the modules;
// tests may build catalogues of their own.
struct ModuleCatalog {
    const ModuleKind* const* kinds;
    size_t count;

    const ModuleKind* kind(uint8_t type) const { return type < count ? kinds[type] : nullptr; }
};

// The catalogue of the real module types.
const ModuleCatalog& standardCatalog();

// Factory: a new object for the type code, or null for a code that is not a type.
Module* createModule(const ModuleCatalog& catalog, uint8_t type);
void destroyModule(const ModuleCatalog& catalog, Module* module);

}  // namespace kel
