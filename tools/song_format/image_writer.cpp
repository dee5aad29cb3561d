/*
 * Serialises the fixed parts of a song image into byte vectors, multi-byte values low byte first.
 * writeTables emits header, module records, routes and order table in that order, and tablesBytes
 * gives the same length without writing, so offsets can be worked out before the records that hold
 * them are final. patternBlock lays out one module's rows by column.
 */
#include "tools/song_format/image_writer.h"

namespace zul {

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Must agree with what writeTables emits: 13 header bytes, 13 a module, 6 a route, and for each
// track a module byte plus its orders. Two modules, one route and one track of 4 positions take 13
// + 26 + 6 + 5 = 50 bytes.
size_t tablesBytes(const ImageTables& t) {
    return kel::kHeaderBytes + kel::kModuleRecordBytes * t.modules.size() + kel::kRouteRecordBytes * t.routes.size() +
           t.trackModules.size() * (1 + static_cast<size_t>(t.orderLength));
}

std::vector<uint8_t> writeTables(const ImageTables& t) {
    std::vector<uint8_t> out(t.signature.begin(), t.signature.end());
    out.push_back(static_cast<uint8_t>(t.modules.size()));
    out.push_back(static_cast<uint8_t>(t.routes.size()));
    out.push_back(static_cast<uint8_t>(t.trackModules.size()));
    put16(out, t.orderLength);
    put16(out, t.tempo);
    put16(out, t.masterVolume);
    for (const kel::ModuleRecord& m : t.modules) {
        out.insert(out.end(), {m.type, m.patternCount, m.voiceCount, m.fixedBytes, m.bytesPerVoice});
        put32(out, m.patternDataOffset);
        put32(out, m.moduleDataOffset);
    }
    for (const kel::RouteRecord& r : t.routes) {
        out.push_back(r.source);
        out.push_back(r.destination);
        put16(out, r.gain);
        put16(out, r.pan);
    }
    out.insert(out.end(), t.trackModules.begin(), t.trackModules.end());
    for (size_t k = 0; k < t.trackModules.size(); ++k)
        for (size_t p = 0; p < t.orderLength; ++p)
            out.push_back(k < t.orders.size() && p < t.orders[k].size() ? t.orders[k][p] : 0);
    return out;
}

std::vector<uint8_t> patternBlock(uint32_t n, const Row& initialRow, const std::vector<Pattern>& patterns) {
    const uint32_t count = static_cast<uint32_t>(patterns.size());
    // Filled with 0xFF first, so short rows and patterns need no padding of their own; rows or
    // bytes beyond the block's shape are ignored below.
    std::vector<uint8_t> block(n * (1 + size_t{kel::kPatternRows} * count), 0xFF);
    for (uint32_t c = 0; c < n && c < initialRow.size(); ++c) block[c] = initialRow[c];
    for (uint32_t c = 0; c < n; ++c)
        for (uint32_t p = 0; p < count; ++p)
            for (uint32_t r = 0; r < kel::kPatternRows && r < patterns[p].size(); ++r)
                if (c < patterns[p][r].size())
                    block[kel::SongImage::patternByteOffset(n, count, c, p, r)] = patterns[p][r][c];
    return block;
}

}  // namespace zul
