/*
 * Compares two songs from song-wide facts down to single pattern rows, to find how far they share
 * their states. firstChangedPosition first wants header fields, modules, routes and track
 * assignments to agree, and gives up with 0 at the first mismatch. Only then does it walk the
 * order table, asking sameEntry about each track at each position. That order matters, because
 * sameEntry uses one song's row length for both. Offsets are followed without bounds checks, so
 * both images must be valid.
 */
#include "tools/session/song_change.h"

#include <algorithm>
#include <cstring>

#include "modules/generator/envelope_data.h"
#include "modules/module_description.h"

namespace zul {

namespace {

bool sameBytes(const kel::SongImage& a, size_t atA, const kel::SongImage& b, size_t atB, size_t count) {
    return std::memcmp(a.bytes + atA, b.bytes + atB, count) == 0;
}

// The bytes of a data block that its module reads: a Generator's envelopes;
// the other types read none.
size_t dataBytesRead(const kel::SongImage& image, const kel::ModuleRecord& record) {
    const kel::ModuleDescription* type = kel::moduleDescription(record.type);
    if (type == nullptr || !type->envelopeData) return 0;
    // The length comes from the data itself, so two blocks of one type can differ in size.
    return kel::envelopeLayout(image.bytes + record.moduleDataOffset).totalBytes;
}

bool sameModule(const kel::SongImage& a, const kel::SongImage& b, int k) {
    const kel::ModuleRecord x = a.module(k), y = b.module(k);
    // Pattern counts may differ, since a new pattern changes nothing until an order entry plays
    // it. Having none against having some does matter, as sameEntry takes a module without
    // patterns to play nothing.
    if (x.type != y.type || x.voiceCount != y.voiceCount || x.fixedBytes != y.fixedBytes ||
        x.bytesPerVoice != y.bytesPerVoice || (x.patternCount == 0) != (y.patternCount == 0))
        return false;
    const size_t data = dataBytesRead(a, x);
    // Sizes are compared first, so that the byte comparison stays within both blocks.
    return data == dataBytesRead(b, y) && sameBytes(a, x.moduleDataOffset, b, y.moduleDataOffset, data) &&
           sameBytes(a, x.patternDataOffset, b, y.patternDataOffset, x.rowLength());
}

bool sameRoute(const kel::RouteRecord& x, const kel::RouteRecord& y) {
    if (x.source != y.source || x.destination != y.destination) return false;
    return x.destination == 0 || x.gain == y.gain;  // a master route's gain and pan reach only the mix
}

// What a position's entry does to its track's module: nothing, mute, or play
// a pattern (its rows compared).
bool sameEntry(const kel::SongImage& a, const kel::SongImage& b, int t, int position) {
    const uint8_t x = a.orderEntry(t, position), y = b.orderEntry(t, position);
    const kel::ModuleRecord module = a.module(a.trackModule(t) - 1);
    const kel::ModuleRecord other = b.module(b.trackModule(t) - 1);
    // Entries are judged by their effect: pattern 3 in one song equals pattern 5 in the other if
    // their rows match.
    const bool playsX = module.patternCount > 0 && kel::isPatternEntry(x);
    const bool playsY = other.patternCount > 0 && kel::isPatternEntry(y);
    if (playsX != playsY || (x == kel::kMuteEntry) != (y == kel::kMuteEntry)) return false;
    if (!playsX) return true;
    const uint32_t n = module.rowLength();
    for (uint32_t c = 0; c < n; ++c) {
        // A column's rows lie together, so one comparison from row 0 covers them. The offset
        // depends on the pattern count, hence one for each song.
        const size_t atX = module.patternDataOffset +
                           kel::SongImage::patternByteOffset(n, module.patternCount, c, x - kel::kFirstPatternEntry, 0);
        const size_t atY = other.patternDataOffset +
                           kel::SongImage::patternByteOffset(n, other.patternCount, c, y - kel::kFirstPatternEntry, 0);
        if (!sameBytes(a, atX, b, atY, kel::kPatternRows)) return false;
    }
    return true;
}

}  // namespace

uint32_t firstChangedPosition(const kel::SongImage& before, const kel::SongImage& after) {
    const kel::SongHeader a = before.header(), b = after.header();
    if (a.moduleCount != b.moduleCount || a.routeCount != b.routeCount || a.trackCount != b.trackCount ||
        a.tempo != b.tempo)
        return 0;
    for (int k = 0; k < a.moduleCount; ++k)
        if (!sameModule(before, after, k)) return 0;
    for (int r = 0; r < a.routeCount; ++r)
        if (!sameRoute(before.route(r), after.route(r))) return 0;
    for (int t = 0; t < a.trackCount; ++t)
        if (before.trackModule(t) != after.trackModule(t)) return 0;
    // With order lengths 8 and 12, eight positions are compared; if all agree the result is 7, as
    // only one song wraps after it.
    const uint32_t positions = std::min(a.orderLength, b.orderLength);
    for (uint32_t p = 0; p < positions; ++p)
        for (int t = 0; t < a.trackCount; ++t)
            if (!sameEntry(before, after, t, static_cast<int>(p))) return p;
    // Where the lengths differ, the shorter song's end is where one wraps to
    // its start and the other plays on.
    return a.orderLength == b.orderLength || positions == 0 ? positions : positions - 1;
}

}  // namespace zul
