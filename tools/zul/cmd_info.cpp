#include <cstdio>
#include <memory>
#include <string>

#include "engine/module.h"
#include "engine/player_state.h"
#include "tools/zul/commands.h"
#include "tools/song_format/module_columns.h"
#include "modules/module_catalog.h"
#include "tools/zul/sample_option.h"
#include "tools/zul/song_input.h"
#include "tools/zul/song_samples.h"

namespace zul {

namespace {


// Each Sampler's keys: the sound's length and the file, with where it was named.
void printSamples(const SongInput& song, const SongSamples& samples) {
    if (!samples.hasSampler) return;
    std::printf("\nsamples\n  %-16s  %4s  %9s  %8s  %s\n", "module", "key", "samples", "seconds", "file (named at)");
    const kel::SongImage image = song.image();
    for (size_t k = 0; k < samples.modules.size(); ++k) {
        const uint8_t type = image.module(static_cast<int>(k)).type;
        if (type != static_cast<uint8_t>(kel::ModuleType::Sampler)) continue;
        char module[32];
        std::snprintf(module, sizeof module, "%zu %s", k + 1, moduleTypeName(type).c_str());
        if (samples.modules[k].empty()) std::printf("  %-16s  no sounds\n", module);
        for (const SamplerSound& sound : samples.modules[k])
            std::printf("  %-16s  %4u  %9zu  %8.3f  %s (%s)\n", module, sound.key, sound.samples->size(),
                        static_cast<double>(sound.samples->size()) / kel::kSampleRate, sound.file.c_str(),
                        sound.origin.c_str());
    }
}

void printInfo(const SongInput& song, const SongSamples& samples) {
    const kel::SongImage image = song.image();
    const kel::SongHeader h = image.header();
    const int rowFrames = kel::kSampleRate * 60 / h.tempo;
    const unsigned long rows = static_cast<unsigned long>(h.orderLength) * kel::kPatternRows;
    const double loopSeconds = static_cast<double>(rows) * rowFrames / kel::kSampleRate;
    std::printf("%s: %zu bytes\n", song.name.c_str(), image.size);
    std::printf("  %u modules, %u routes, %u tracks\n", h.moduleCount, h.routeCount, h.trackCount);
    std::printf("  tempo %u rows a minute: %d frames a row (%.1f ms)\n", h.tempo, rowFrames, rowFrames / 44.1);
    std::printf("  %u positions of 16 rows: %lu rows, %d:%05.2f a loop\n", h.orderLength, rows,
                static_cast<int>(loopSeconds) / 60, loopSeconds - 60 * (static_cast<int>(loopSeconds) / 60));
    std::printf("  master volume %u (gain %.4f)\n\n", h.masterVolume, h.masterVolume / 65535.0);

    std::printf("modules\n  %3s  %-9s  %8s  %6s  %9s  %11s  %11s\n", "#", "type", "patterns", "voices", "row bytes",
                "patterns at", "data at");
    for (int k = 0; k < h.moduleCount; ++k) {
        const kel::ModuleRecord m = image.module(k);
        std::printf("  %3d  %-9s  %8u  %6u  %9u  %11u  %11u\n", k + 1, moduleTypeName(m.type).c_str(), m.patternCount, m.voiceCount,
                    m.rowLength(), m.patternDataOffset, m.moduleDataOffset);
    }

    std::printf("\nroutes\n  %3s  %-14s  %14s  %s\n", "#", "from -> to", "gain", "pan");
    for (int r = 0; r < h.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        char path[32];
        if (route.destination == 0)
            std::snprintf(path, sizeof path, "%3u -> master", route.source);
        else
            std::snprintf(path, sizeof path, "%3u -> %u", route.source, route.destination);
        char gain[32];
        std::snprintf(gain, sizeof gain, "%.3f (%u)", route.gain / 16384.0, route.gain);
        if (route.destination == 0)
            std::printf("  %3d  %-14s  %14s  %+.3f (%u)\n", r + 1, path, gain, route.pan / 16384.0 - 1.0, route.pan);
        else
            std::printf("  %3d  %-14s  %14s\n", r + 1, path, gain);
    }

    std::printf("\ntracks\n  %3s  %-16s  %8s  %6s  %s\n", "#", "module", "patterns", "muted", "first pattern at");
    for (int t = 0; t < h.trackCount; ++t) {
        const int m = image.trackModule(t);
        int played = 0, muted = 0, first = -1;
        for (int p = 0; p < h.orderLength; ++p) {
            const uint8_t e = image.orderEntry(t, p);
            if (e == kel::kMuteEntry) ++muted;
            if (kel::isPatternEntry(e)) {
                ++played;
                if (first < 0) first = p;
            }
        }
        char module[32];
        std::snprintf(module, sizeof module, "%d %s", m, moduleTypeName(image.module(m - 1).type).c_str());
        if (first >= 0)
            std::printf("  %3d  %-16s  %8d  %6d  position %d\n", t + 1, module, played, muted, first);
        else
            std::printf("  %3d  %-16s  %8d  %6d  -\n", t + 1, module, played, muted);
    }
    printSamples(song, samples);
}

}  // namespace

void addInfoCommand(CLI::App& zul) {
    CLI::App* info = zul.add_subcommand("info", "Show a song's header, modules, routes, tracks and its Samplers' sounds");
    auto path = std::make_shared<std::string>();
    auto options = std::make_shared<std::vector<std::string>>();
    info->add_option("SONG", *path, "Song image file (default: the embedded song)");
    addSampleOption(*info, *options);
    info->callback([path, options] {
        const SongInput song = readCheckedSong(*path);
        printInfo(song, loadSongSamples(song, *options));
    });
}

}  // namespace zul
