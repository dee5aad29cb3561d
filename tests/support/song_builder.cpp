/*
 * Collects modules, routes and tracks as they are added and turns them into image bytes only in
 * build, which leaves the collected parts unchanged. The tables hold absolute offsets into the
 * data that follows them, so their size is needed before any block is placed, and they are written
 * last.
 */
#include "tests/support/song_builder.h"

#include "tools/song_format/image_writer.h"

namespace kel::test {

int SongBuilder::addModule(const ModuleSpec& module) {
    modules_.push_back(module);
    return static_cast<int>(modules_.size());
}

void SongBuilder::addRoute(int source, int destination, uint16_t gain, uint16_t pan) {
    routes_.push_back(RouteRecord{static_cast<uint8_t>(source), static_cast<uint8_t>(destination), gain, pan});
}

void SongBuilder::addTrack(int module, const std::vector<uint8_t>& orders) { tracks_.push_back({module, orders}); }

std::vector<uint8_t> SongBuilder::build() const {
    zul::ImageTables tables;
    tables.orderLength = orderLength;
    tables.tempo = tempo;
    tables.masterVolume = masterVolume;
    tables.routes = routes_;
    for (const auto& [module, orders] : tracks_) {
        tables.trackModules.push_back(static_cast<uint8_t>(module));
        tables.orders.push_back(orders);
    }
    // Data region: every ModuleData block, then every PatternBlock.
    std::vector<uint8_t> region;
    std::vector<std::vector<uint8_t>> blocks;
    tables.modules.resize(modules_.size());
    // The module list has its final length by now, so this size is final too. With 100 bytes of
    // tables and data blocks of 5, 0 and 7 bytes, the blocks lie at 100, 105 and 105, and the
    // patterns begin at 112.
    size_t offset = zul::tablesBytes(tables);
    for (size_t k = 0; k < modules_.size(); ++k) {
        tables.modules[k].moduleDataOffset = static_cast<uint32_t>(offset + region.size());
        region.insert(region.end(), modules_[k].data.begin(), modules_[k].data.end());
    }
    for (size_t k = 0; k < modules_.size(); ++k) {
        const ModuleSpec& m = modules_[k];
        ModuleRecord& record = tables.modules[k];
        // The right side is evaluated before the assignment, so the data offset stored by the
        // first loop survives.
        record = {m.type, static_cast<uint8_t>(m.patterns.size()), m.voiceCount, m.fixedBytes, m.bytesPerVoice,
                  static_cast<uint32_t>(offset + region.size()), record.moduleDataOffset};
        // rowLength reads the record, which must be filled in first.
        const std::vector<uint8_t> block = zul::patternBlock(record.rowLength(), m.initialRow, m.patterns);
        region.insert(region.end(), block.begin(), block.end());
    }
    std::vector<uint8_t> image = zul::writeTables(tables);
    image.insert(image.end(), region.begin(), region.end());
    return image;
}

Pattern repeatRow(const Row& row) { return Pattern(16, row); }

}  // namespace kel::test
