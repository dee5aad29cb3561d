#include "tests/support/song_builder.h"

namespace kel::test {

namespace {

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

int SongBuilder::addModule(const ModuleSpec& module) {
    modules_.push_back(module);
    return static_cast<int>(modules_.size());
}

void SongBuilder::addRoute(int source, int destination, uint16_t gain, uint16_t pan) {
    routes_.push_back(RouteRecord{static_cast<uint8_t>(source), static_cast<uint8_t>(destination), gain, pan});
}

void SongBuilder::addTrack(int module, const std::vector<uint8_t>& orders) { tracks_.push_back({module, orders}); }

std::vector<uint8_t> SongBuilder::build() const {
    const size_t tableBytes = kHeaderBytes + kModuleRecordBytes * modules_.size() + kRouteRecordBytes * routes_.size() +
                              tracks_.size() * (1 + orderLength);
    // Data region: every ModuleData block, then every PatternBlock.
    std::vector<uint32_t> dataOffsets, patternOffsets;
    size_t offset = tableBytes;
    for (const ModuleSpec& m : modules_) {
        dataOffsets.push_back(static_cast<uint32_t>(offset));
        offset += m.data.size();
    }
    for (const ModuleSpec& m : modules_) {
        patternOffsets.push_back(static_cast<uint32_t>(offset));
        const size_t n = m.fixedBytes + static_cast<size_t>(m.bytesPerVoice) * m.voiceCount;
        offset += n * (1 + 16 * m.patterns.size());
    }

    std::vector<uint8_t> out{'Z', 'U', 'L', ' '};
    out.push_back(static_cast<uint8_t>(modules_.size()));
    out.push_back(static_cast<uint8_t>(routes_.size()));
    out.push_back(static_cast<uint8_t>(tracks_.size()));
    put16(out, orderLength);
    put16(out, tempo);
    put16(out, masterVolume);
    for (size_t k = 0; k < modules_.size(); ++k) {
        const ModuleSpec& m = modules_[k];
        out.insert(out.end(), {m.type, static_cast<uint8_t>(m.patterns.size()), m.voiceCount, m.fixedBytes, m.bytesPerVoice});
        put32(out, patternOffsets[k]);
        put32(out, dataOffsets[k]);
    }
    for (const RouteRecord& r : routes_) {
        out.push_back(r.source);
        out.push_back(r.destination);
        put16(out, r.gain);
        put16(out, r.pan);
    }
    for (const auto& track : tracks_) out.push_back(static_cast<uint8_t>(track.first));
    for (const auto& track : tracks_)
        for (int p = 0; p < orderLength; ++p) out.push_back(p < static_cast<int>(track.second.size()) ? track.second[p] : 0);
    for (const ModuleSpec& m : modules_) out.insert(out.end(), m.data.begin(), m.data.end());
    for (const ModuleSpec& m : modules_) {
        const size_t n = m.fixedBytes + static_cast<size_t>(m.bytesPerVoice) * m.voiceCount;
        for (size_t c = 0; c < n; ++c) out.push_back(c < m.initialRow.size() ? m.initialRow[c] : 0xFF);
        for (size_t c = 0; c < n; ++c)
            for (const Pattern& pattern : m.patterns)
                for (int r = 0; r < 16; ++r) out.push_back(c < pattern[r].size() ? pattern[r][c] : 0xFF);
    }
    return out;
}

Pattern repeatRow(const Row& row) { return Pattern(16, row); }

}  // namespace kel::test
