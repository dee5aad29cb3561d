#include "engine/sequencer.h"

namespace kel {

void processRow(PlayerState& player) {
    const SongImage& image = player.image;
    const SongHeader& header = player.header;
    const int position = player.rowIndex / kPatternRows;
    const uint32_t line = static_cast<uint32_t>(player.rowIndex % kPatternRows);

    for (int t = 0; t < header.trackCount; ++t) {
        const uint8_t entry = image.orderEntry(t, position);
        const int k = image.trackModule(t) - 1;
        if (entry == kMuteEntry) player.moduleFlags[k] |= ModuleFlags::Muted;
        const ModuleRecord record = image.module(k);
        if (record.patternCount == 0 || !isPatternEntry(entry)) continue;

        player.moduleFlags[k] &= static_cast<uint8_t>(~ModuleFlags::Muted);
        const uint32_t n = record.rowLength();
        const uint8_t* block = image.bytes + record.patternDataOffset;
        for (uint32_t c = 0; c < n; ++c)
            player.rowScratch[c] = block[SongImage::patternByteOffset(n, record.patternCount, c, entry - uint32_t{kFirstPatternEntry}, line)];
        Module* module = player.modules[k].get();
        player.catalog->kind(module->type)->ops.set(module, player.rowScratch, record.voiceCount);
    }

    player.rowIndex += 1;
    if (player.rowIndex >= static_cast<int32_t>(header.orderLength) * kPatternRows) player.rowIndex = 0;
}

}  // namespace kel
