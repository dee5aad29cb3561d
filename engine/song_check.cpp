/*
 * Looks through a song image for the first thing that breaks its format and returns it as a
 * SongProblem with its place, byte and message. checkSong runs four stages in a fixed order: table
 * sizes, modules, routes, tracks. The order matters, because later stages read tables that
 * checkRegions has found to lie inside the image and divide by a tempo it has found nonzero. The
 * first problem ends the check, so a result describes one fault even if the image has several.
 */
#include "engine/song_check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/player_state.h"

namespace kel {

namespace {

using Place = SongProblem::Place;

// The arguments pass through C varargs, so each must match its format specifier and strings must
// come as char pointers. Text beyond 255 characters is cut off.
template <typename... Args>
std::string say(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A message with nothing to fill in is taken as it stands.
inline std::string say(const char* text) { return text; }

// Callers count records from 1 and pass 0 for the image or header. The position stays 0 here;
// checkTracks fills it in for order entries.
template <typename... Args>
SongProblem problem(Place place, int record, size_t byte, const char* format, Args... args) {
    return SongProblem{place, record, 0, byte, say(format, args...)};
}

constexpr size_t kNoByte = SongProblem::kNoByte;

// The tables lie one after another, so the start of each is the end of the one before. Each test
// blames the header byte holding the count that pushes its table past the end.
SongProblem checkRegions(const SongImage& image) {
    if (image.size < kHeaderBytes)
        return problem(Place::Image, 0, kNoByte, "the image is %zu bytes long, shorter than the %zu-byte header",
                       image.size, kHeaderBytes);
    const SongHeader h = image.header();
    const size_t routes = image.routeTableOffset();
    if (routes > image.size)
        return problem(Place::Header, 0, kModuleCountByte,
                       "header: the %u module records end at byte %zu, beyond the image's %zu bytes", h.moduleCount,
                       routes, image.size);
    const size_t order = image.orderTableOffset();
    if (order > image.size)
        return problem(Place::Header, 0, kRouteCountByte,
                       "header: the %u route records end at byte %zu, beyond the image's %zu bytes", h.routeCount, order,
                       image.size);
    // One module byte per track, then one entry per track and position: 4 tracks with 10 positions
    // take 4 + 40 = 44 bytes.
    const size_t orderEnd = order + h.trackCount + static_cast<size_t>(h.trackCount) * h.orderLength;
    if (orderEnd > image.size)
        return problem(Place::Header, 0, kTrackCountByte,
                       "header: the order table of %u tracks and %u positions ends at byte %zu, beyond the image's %zu "
                       "bytes",
                       h.trackCount, h.orderLength, orderEnd, image.size);
    // checkModules divides by the tempo.
    if (h.tempo == 0) return problem(Place::Header, 0, kTempoByte, "header: tempo is 0, it must be at least 1");
    if (h.trackCount > 0 && h.orderLength == 0)
        return problem(Place::Header, 0, kOrderLengthByte, "header: orderLength is 0, it must be at least 1 with %u tracks",
                       h.trackCount);
    return {};
}

// The kind's own check of its data block, placed and worded for the image.
SongProblem checkData(const SongImage& image, int k, const ModuleKind& kind, const ModuleRecord& record) {
    if (kind.checkData == nullptr) return {};
    // The caller must already have checked that moduleDataOffset is within the image, or this
    // subtraction would wrap to a huge size.
    const DataProblem found = kind.checkData(image.bytes + record.moduleDataOffset, image.size - record.moduleDataOffset);
    if (found.what == nullptr) return {};
    char detail[192];
    // The kind's message is itself the format string. All four numbers are passed whatever it
    // uses, as snprintf ignores surplus arguments.
    std::snprintf(detail, sizeof detail, found.what, found.numbers[0], found.numbers[1], found.numbers[2],
                  found.numbers[3]);
    // The kind counts bytes from the start of its own data, so the offset is added: byte 12 of
    // data at 1000 is reported as 1012.
    return problem(Place::Module, k + 1, size_t{record.moduleDataOffset} + found.byte, "module %d: %s", k + 1, detail);
}

// Gaps in the catalog are left out but the numbers are kept, so the list shows the type values a
// record may hold.
std::string typeList(const ModuleCatalog& catalog) {
    std::string names;
    for (size_t t = 0; t < catalog.count; ++t) {
        if (catalog.kinds[t] == nullptr) continue;
        names += (names.empty() ? "" : ", ") + std::to_string(t) + " " + catalog.kinds[t]->name;
    }
    return names;
}

SongProblem checkModules(const SongImage& image, const ModuleCatalog& catalog, const SongCheckLimits& limits) {
    const SongHeader h = image.header();
    // Integer division: tempo 120 gives 44100 * 60 / 120 = 22050 frames.
    const int32_t rowFrames = kSampleRate * 60 / h.tempo;
    uint64_t memory = 0;
    for (int k = 0; k < h.moduleCount; ++k) {
        const ModuleRecord record = image.module(k);
        const size_t at = image.moduleTableOffset() + kModuleRecordBytes * static_cast<size_t>(k);
        const ModuleKind* found = catalog.kind(record.type);
        if (found == nullptr)
            return problem(Place::Module, k + 1, at, "module %d: type %u is not a module type (%s)", k + 1, record.type,
                           typeList(catalog).c_str());
        const ModuleKind& kind = *found;
        const uint32_t n = record.rowLength();
        // One row plus 16 rows per pattern: 20-byte rows and 3 patterns make 20 * 49 = 980 bytes.
        // The 64-bit factor keeps large counts from wrapping.
        const uint64_t blockBytes = n * (1 + uint64_t{kPatternRows} * record.patternCount);
        // The offset is compared first, so that the subtraction after it cannot go below zero.
        if (record.patternDataOffset > image.size || blockBytes > image.size - record.patternDataOffset)
            return problem(Place::Module, k + 1, at + kPatternOffsetField,
                           "module %d: its pattern block of %llu bytes at offset %u runs past the end of the image (%zu "
                           "bytes)",
                           k + 1, static_cast<unsigned long long>(blockBytes), record.patternDataOffset, image.size);
        // The sequencer gathers a pattern row in a scratch buffer of this size. Without patterns
        // it never fills that buffer, so longer rows are allowed.
        if (record.patternCount > 0 && n > kRowScratchBytes)
            return problem(Place::Module, k + 1, at + kFixedBytesField,
                           "module %d: its rows are %u bytes long, more than the %d a module with patterns may have", k + 1,
                           n, kRowScratchBytes);
        const uint32_t needed = kind.rowBytesRead(record.voiceCount);
        if (n < needed)
            return problem(Place::Module, k + 1, at + kFixedBytesField,
                           "module %d: its rows are %u bytes long, but a %s with %u voices reads %u", k + 1, n, kind.name,
                           record.voiceCount, needed);
        // An offset equal to the image size passes and leaves the kind a data block of zero bytes.
        if (record.moduleDataOffset > image.size)
            return problem(Place::Module, k + 1, at + kDataOffsetField,
                           "module %d: moduleDataOffset %u is beyond the image's %zu bytes", k + 1,
                           record.moduleDataOffset, image.size);
        if (SongProblem found = checkData(image, k, kind, record); found.found()) return found;
        // The data block is read only after checkData has accepted it. The total runs over all
        // modules so far, so the module reported is the one that crosses the limit, not
        // necessarily the largest.
        memory += kind.memoryBytes(image.bytes + record.moduleDataOffset, rowFrames);
        if (memory > limits.maxModuleMemoryBytes)
            return problem(Place::Module, k + 1, at,
                           "module %d: the song's modules need %llu MiB at tempo %u, more than the %llu MiB a song may use",
                           k + 1, static_cast<unsigned long long>(memory >> 20), h.tempo,
                           static_cast<unsigned long long>(limits.maxModuleMemoryBytes >> 20));
    }
    return {};
}

size_t routeAt(const SongImage& image, int r) { return image.routeTableOffset() + kRouteRecordBytes * static_cast<size_t>(r); }

SongProblem checkRoutes(const SongImage& image) {
    const SongHeader h = image.header();
    for (int r = 0; r < h.routeCount; ++r) {
        const RouteRecord route = image.route(r);
        if (route.source == 0 || route.source > h.moduleCount)
            return problem(Place::Route, r + 1, routeAt(image, r), "route %d: source %u is not one of the %u modules", r + 1,
                           route.source, h.moduleCount);
        // Destination 0 is accepted, unlike source 0; the search below treats it as leading to no
        // module.
        if (route.destination > h.moduleCount)
            return problem(Place::Route, r + 1, routeAt(image, r) + 1, "route %d: destination %u is beyond the %u modules",
                           r + 1, route.destination, h.moduleCount);
    }
    // Depth-first search over module-to-module routes; a route that reaches a
    // module still on the path closes a cycle.
    std::vector<uint8_t> state(h.moduleCount + 1, 0);  // 0 new, 1 on path, 2 done
    // An explicit stack replaces recursion; nextRoute is where the scan of the route list resumes
    // once a deeper module is done.
    struct Frame {
        int module;
        int nextRoute;
    };
    // Every module is tried as a start, since a cycle may not be reachable from module 1. Finished
    // modules are passed over, so the route list is scanned at most once per module.
    for (int start = 1; start <= h.moduleCount; ++start) {
        if (state[start] != 0) continue;
        std::vector<Frame> path{{start, 0}};
        state[start] = 1;
        while (!path.empty()) {
            Frame& top = path.back();
            if (top.nextRoute == h.routeCount) {
                state[top.module] = 2;
                path.pop_back();
                continue;
            }
            // Advanced before the push below, which may move the stack's storage and leave `top`
            // dangling.
            const int r = top.nextRoute++;
            const RouteRecord route = image.route(r);
            if (route.source != top.module || route.destination == 0) continue;
            // With routes 1 -> 2, 2 -> 3 and 3 -> 1, the third finds module 1 still on the path. A
            // module routed to itself is caught the same way.
            if (state[route.destination] == 1)
                return problem(Place::Route, r + 1, routeAt(image, r) + 1, "route %d: %u -> %u closes a cycle of routes",
                               r + 1, route.source, route.destination);
            // A module already done is not entered again: two routes meeting at one module are no
            // cycle.
            if (state[route.destination] == 0) {
                state[route.destination] = 1;
                path.push_back({route.destination, 0});
            }
        }
    }
    return {};
}

SongProblem checkTracks(const SongImage& image) {
    const SongHeader h = image.header();
    for (int t = 0; t < h.trackCount; ++t) {
        const uint8_t m = image.trackModule(t);
        // Module numbers start at 1, and the sequencer subtracts 1 to index its tables, so 0 would
        // index before their start.
        if (m == 0 || m > h.moduleCount)
            return problem(Place::Track, t + 1, image.orderTableOffset() + static_cast<size_t>(t),
                           "track %d: trackModule %u is not one of the %u modules", t + 1, m, h.moduleCount);
        const ModuleRecord record = image.module(m - 1);
        // The sequencer plays no pattern for such a module, so its entries need no range check.
        if (record.patternCount == 0) continue;
        for (int p = 0; p < h.orderLength; ++p) {
            const uint8_t entry = image.orderEntry(t, p);
            // Patterns count from 0 at kFirstPatternEntry: with 3 patterns, kFirstPatternEntry + 2
            // is the last entry that passes.
            if (isPatternEntry(entry) && entry - kFirstPatternEntry >= record.patternCount) {
                SongProblem found = problem(Place::OrderEntry, t + 1, image.orderEntryOffset(t, p),
                                            "track %d, position %d: entry %u plays pattern %d, but module %u has %u "
                                            "patterns",
                                            t + 1, p, entry, entry - kFirstPatternEntry, m, record.patternCount);
                // Positions count from 0, while the track number in the same result counts from 1.
                found.position = p;
                return found;
            }
        }
    }
    return {};
}

}  // namespace

SongProblem checkSong(const SongImage& image, const ModuleCatalog& catalog, const SongCheckLimits& limits) {
    SongProblem found = checkRegions(image);
    if (!found.found()) found = checkModules(image, catalog, limits);
    if (!found.found()) found = checkRoutes(image);
    if (!found.found()) found = checkTracks(image);
    return found;
}

}  // namespace kel
