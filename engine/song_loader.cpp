/*
 * Turns a song image into live modules and buffers in the player, releases them again, and puts a
 * loaded song at its start. Loading first unloads whatever was there, but sets neither the song
 * position nor the initial rows: rewindSong does that, walking the modules that loadSong made. The
 * image's bytes are not copied, so the player and its modules keep pointing into them.
 */
#include "engine/float_constants.h"
#include "engine/song_loader.h"

#include "engine/exact_math.h"

namespace kel {

void loadSong(PlayerState& player, const SongImage& image) {
    unloadSong(player);
    player.image = image;
    player.header = image.header();
    // Both timing values must stand before the loop below: Filter's init picks its table by
    // inverseSampleRate and Delay's sizes its line from RowFrames. The tempo must not be 0, as
    // rowFrames divides by it; 44100 Hz at tempo 500 gives 5292 frames.
    player.inverseSampleRate = toFloat(1.0 / player.sampleRate);
    player.RowFrames = rowFrames(player.sampleRate, player.header.tempo);
    const float volumeUnit = kInv65535;
    player.masterGain = toFloat(static_cast<double>(player.header.masterVolume) * volumeUnit);

    for (int k = 0; k < player.header.moduleCount; ++k) {
        const ModuleRecord record = image.module(k);
        Module* module = createModule(*player.catalog, record.type);
        player.modules[k] = ModulePtr(module, ModuleDeleter{player.catalog});
        if (module == nullptr) continue;  // not a module type; checkSong rejects such images
        // Data and player are set before init runs, because init may follow them.
        module->data = image.bytes + record.moduleDataOffset;
        module->player = &player;
        player.moduleFlags[k] = player.catalog->kind(record.type)->ops.init(module);
        player.monoBuffers[k] = std::make_unique<float[]>(player.BlockFrames);
        if (player.moduleFlags[k] & ModuleFlags::Stereo)
            player.stereoBuffers[k] = std::make_unique<float[]>(2 * static_cast<size_t>(player.BlockFrames));
    }
    player.masterMix = std::make_unique<float[]>(2 * static_cast<size_t>(player.BlockFrames));
}

void unloadSong(PlayerState& player) {
    // Goes through all slots, not just the header's moduleCount, so it also works before a first
    // load.
    for (int k = 0; k < kMaxModules; ++k) {
        player.modules[k].reset();
        player.monoBuffers[k].reset();
        player.stereoBuffers[k].reset();
        player.moduleFlags[k] = 0;
        player.renderedFlags[k] = 0;
    }
    player.masterMix.reset();
    player.image = SongImage{};
    player.header = SongHeader{};
}

void rewindSong(PlayerState& player) {
    player.rowIndex = 0;
    player.framesLeftInRow = 0;
    player.nextBlock = 0;
    for (int k = 0; k < player.header.moduleCount; ++k) {
        Module* module = player.modules[k].get();
        if (module == nullptr) continue;
        const ModuleRecord record = player.image.module(k);
        const ModuleOps& ops = player.catalog->kind(module->type)->ops;
        // State is cleared first, then the initial row, which opens the module's pattern data, is
        // applied.
        ops.reset(module);
        ops.set(module, player.image.bytes + record.patternDataOffset, record.voiceCount);
    }
}

}  // namespace kel
