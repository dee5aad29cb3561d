#include "engine/sequencer.h"

namespace kel {

namespace {

// What track t's entry at the row does: a mute entry mutes its module; a
// pattern entry of a module with patterns unmutes it and sets it from the
// row. The mute states go to `flags` and the set call is made with `scratch`,
// each only when given.
void applyTrack(PlayerState& player, int t, int32_t rowIndex, uint8_t* flags, uint8_t* scratch) {
    const SongImage& image = player.image;
    const int position = rowIndex / kPatternRows;
    const uint32_t line = static_cast<uint32_t>(rowIndex % kPatternRows);
    const uint8_t entry = image.orderEntry(t, position);
    const int k = image.trackModule(t) - 1;
    if (entry == kMuteEntry && flags) flags[k] |= ModuleFlags::Muted;
    const ModuleRecord record = image.module(k);
    if (record.patternCount == 0 || !isPatternEntry(entry)) return;

    if (flags) flags[k] &= static_cast<uint8_t>(~ModuleFlags::Muted);
    if (scratch == nullptr) return;
    const uint32_t n = record.rowLength();
    const uint8_t* block = image.bytes + record.patternDataOffset;
    for (uint32_t c = 0; c < n; ++c)
        scratch[c] = block[SongImage::patternByteOffset(n, record.patternCount, c, entry - uint32_t{kFirstPatternEntry}, line)];
    Module* module = player.modules[k].get();
    player.catalog->kind(module->type)->ops.set(module, scratch, record.voiceCount);
}

}  // namespace

void processRow(PlayerState& player) {
    for (int t = 0; t < player.header.trackCount; ++t)
        applyTrack(player, t, player.rowIndex, player.moduleFlags, player.rowScratch);
    advanceRow(player);
}

void advanceRow(PlayerState& player) {
    player.rowIndex += 1;
    if (player.rowIndex >= static_cast<int32_t>(player.header.orderLength) * kPatternRows) player.rowIndex = 0;
}

void rowMutes(PlayerState& player, int32_t rowIndex, uint8_t* flags) {
    for (int t = 0; t < player.header.trackCount; ++t) applyTrack(player, t, rowIndex, flags, nullptr);
}

void setFromTrackRow(PlayerState& player, int t, int32_t rowIndex, uint8_t* scratch) {
    applyTrack(player, t, rowIndex, nullptr, scratch);
}

}  // namespace kel
