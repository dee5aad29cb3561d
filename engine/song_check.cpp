#include "engine/song_check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "modules/generator/envelope_data.h"

namespace kel {

namespace {

template <typename... Args>
std::string say(const char* format, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string checkRegions(const SongImage& image) {
    if (image.size < kHeaderBytes)
        return say("the image is %zu bytes long, shorter than the %zu-byte header", image.size, kHeaderBytes);
    const SongHeader h = image.header();
    const size_t routes = image.routeTableOffset();
    if (routes > image.size)
        return say("header: the %u module records end at byte %zu, beyond the image's %zu bytes", h.moduleCount, routes,
                   image.size);
    const size_t order = image.orderTableOffset();
    if (order > image.size)
        return say("header: the %u route records end at byte %zu, beyond the image's %zu bytes", h.routeCount, order,
                   image.size);
    const size_t orderEnd = order + h.trackCount + static_cast<size_t>(h.trackCount) * h.orderLength;
    if (orderEnd > image.size)
        return say("header: the order table of %u tracks and %u positions ends at byte %zu, beyond the image's %zu bytes",
                   h.trackCount, h.orderLength, orderEnd, image.size);
    if (h.tempo == 0) return "header: tempo is 0, it must be at least 1";
    if (h.trackCount > 0 && h.orderLength == 0)
        return say("header: orderLength is 0, it must be at least 1 with %u tracks", h.trackCount);
    return {};
}

std::string checkGeneratorData(const SongImage& image, int k, const ModuleRecord& record) {
    const size_t available = image.size - record.moduleDataOffset;
    if (available < kEnvelopeHeaderBytes)
        return say("module %d: its envelope header of %u bytes at offset %u runs past the end of the image (%zu bytes)",
                   k + 1, kEnvelopeHeaderBytes, record.moduleDataOffset, image.size);
    const uint8_t* data = image.bytes + record.moduleDataOffset;
    const EnvelopeLayout layout = envelopeLayout(data);
    if (layout.totalBytes > available)
        return say("module %d: its envelope definitions need %u bytes at offset %u, beyond the image's %zu bytes", k + 1,
                   layout.totalBytes, record.moduleDataOffset, image.size);
    for (int j = 0; j < kEnvelopeCount; ++j) {
        const EnvelopeDefinition& definition = layout.definitions[j];
        for (int p = 0; p < definition.pointCount; ++p) {
            const int time = definition.time(p);
            if (time > 127)
                return say("module %d: envelope %d, point %d: time %d is beyond 127", k + 1, j, p + 1, time);
            if (p > 0 && time < definition.time(p - 1))
                return say("module %d: envelope %d, point %d: time %d comes before the previous point's %d", k + 1, j,
                           p + 1, time, definition.time(p - 1));
        }
    }
    return {};
}

std::string checkModules(const SongImage& image, const ModuleCatalog& catalog, const SongCheckLimits& limits) {
    const SongHeader h = image.header();
    const int32_t rowFrames = 44100 * 60 / h.tempo;
    uint64_t memory = 0;
    for (int k = 0; k < h.moduleCount; ++k) {
        const ModuleRecord record = image.module(k);
        if (record.type >= kModuleTypeCount || catalog.kinds[record.type] == nullptr)
            return say("module %d: type %u is not a module type (0 to 7)", k + 1, record.type);
        const ModuleKind& kind = *catalog.kinds[record.type];
        const uint32_t n = record.rowLength();
        const uint64_t blockBytes = n * (1 + uint64_t{16} * record.patternCount);
        if (record.patternDataOffset > image.size || blockBytes > image.size - record.patternDataOffset)
            return say("module %d: its pattern block of %llu bytes at offset %u runs past the end of the image (%zu bytes)",
                       k + 1, static_cast<unsigned long long>(blockBytes), record.patternDataOffset, image.size);
        if (record.patternCount > 0 && n > kRowScratchBytes)
            return say("module %d: its rows are %u bytes long, more than the %d a module with patterns may have", k + 1, n,
                       kRowScratchBytes);
        const uint32_t needed = kind.rowBytesRead(record.voiceCount);
        if (n < needed)
            return say("module %d: its rows are %u bytes long, but a %s with %u voices reads %u", k + 1, n, kind.name,
                       record.voiceCount, needed);
        if (record.moduleDataOffset > image.size)
            return say("module %d: moduleDataOffset %u is beyond the image's %zu bytes", k + 1, record.moduleDataOffset,
                       image.size);
        if (record.type == static_cast<uint8_t>(ModuleType::Generator)) {
            std::string problem = checkGeneratorData(image, k, record);
            if (!problem.empty()) return problem;
        }
        memory += kind.memoryBytes(image.bytes + record.moduleDataOffset, rowFrames);
        if (memory > limits.maxModuleMemoryBytes)
            return say("module %d: the song's modules need %llu MiB at tempo %u, more than the %llu MiB a song may use",
                       k + 1, static_cast<unsigned long long>(memory >> 20), h.tempo,
                       static_cast<unsigned long long>(limits.maxModuleMemoryBytes >> 20));
    }
    return {};
}

std::string checkRoutes(const SongImage& image) {
    const SongHeader h = image.header();
    for (int r = 0; r < h.routeCount; ++r) {
        const RouteRecord route = image.route(r);
        if (route.source == 0 || route.source > h.moduleCount)
            return say("route %d: source %u is not one of the %u modules", r + 1, route.source, h.moduleCount);
        if (route.destination > h.moduleCount)
            return say("route %d: destination %u is beyond the %u modules", r + 1, route.destination, h.moduleCount);
    }
    // Depth-first search over module-to-module routes; a route that reaches a
    // module still on the path closes a cycle.
    std::vector<uint8_t> state(h.moduleCount + 1, 0);  // 0 new, 1 on path, 2 done
    struct Frame {
        int module;
        int nextRoute;
    };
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
            const int r = top.nextRoute++;
            const RouteRecord route = image.route(r);
            if (route.source != top.module || route.destination == 0) continue;
            if (state[route.destination] == 1)
                return say("route %d: %u -> %u closes a cycle of routes", r + 1, route.source, route.destination);
            if (state[route.destination] == 0) {
                state[route.destination] = 1;
                path.push_back({route.destination, 0});
            }
        }
    }
    return {};
}

std::string checkTracks(const SongImage& image) {
    const SongHeader h = image.header();
    for (int t = 0; t < h.trackCount; ++t) {
        const uint8_t m = image.trackModule(t);
        if (m == 0 || m > h.moduleCount)
            return say("track %d: trackModule %u is not one of the %u modules", t + 1, m, h.moduleCount);
        const ModuleRecord record = image.module(m - 1);
        if (record.patternCount == 0) continue;
        for (int p = 0; p < h.orderLength; ++p) {
            const uint8_t entry = image.orderEntry(t, p);
            if (entry >= 16 && entry - 16 >= record.patternCount)
                return say("track %d, position %d: entry %u plays pattern %d, but module %u has %u patterns", t + 1, p,
                           entry, entry - 16, m, record.patternCount);
        }
    }
    return {};
}

}  // namespace

std::string checkSong(const SongImage& image, const ModuleCatalog& catalog, const SongCheckLimits& limits) {
    std::string problem = checkRegions(image);
    if (problem.empty()) problem = checkModules(image, catalog, limits);
    if (problem.empty()) problem = checkRoutes(image);
    if (problem.empty()) problem = checkTracks(image);
    return problem;
}

}  // namespace kel
