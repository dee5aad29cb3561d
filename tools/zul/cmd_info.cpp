/*
 * Prints a text report of one song: its sizes and timing, then tables of modules, routes, tracks
 * and sampler sounds. The command's callback reads and checks the song, reads its sounds, and
 * hands both to the printing code, which changes neither. Each table first measures its widest
 * name so that the columns line up. The image refers to modules by numbers from 1, while the name
 * lists are indexed from 0, hence the steps of one between them.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/module.h"
#include "engine/player_state.h"
#include "tools/zul/commands.h"
#include "tools/song_format/module_columns.h"
#include "tools/song_format/route_levels.h"
#include "modules/module_catalog.h"
#include "tools/zul/sample_option.h"
#include "tools/zul/song_files.h"
#include "tools/session/song_input.h"
#include "tools/session/song_samples.h"

namespace zul {

namespace {

// The widest of `names` and `least`, for a column of names.
int widthOf(const std::vector<std::string>& names, size_t least) {
    // Starting from least keeps the column as wide as its heading: lead and bass with a least of 6
    // give 6.
    size_t width = least;
    for (const std::string& name : names) width = std::max(width, name.size());
    return static_cast<int>(width);
}

// k counts from 0 and is not checked against the size; the pointer holds only while the list of
// names is unchanged.
const char* name(const std::vector<std::string>& names, int k) { return names[static_cast<size_t>(k)].c_str(); }

// Each Sampler's keys: the sound's length and the file, with where it was named.
void printSamples(const SongInput& song, const SongSamples& samples) {
    // A song without a Sampler gets no samples heading at all.
    if (!samples.hasSampler) return;
    const int w = widthOf(song.moduleNames, 6);
    std::printf("\nsamples\n  %-*s  %4s  %9s  %8s  %s\n", w, "module", "key", "samples", "seconds", "file (named at)");
    const kel::SongImage image = song.image();
    for (size_t k = 0; k < samples.modules.size(); ++k) {
        // samples.modules runs parallel to the image's modules, so k serves for both; modules of
        // other types are passed over.
        if (image.module(static_cast<int>(k)).type != static_cast<uint8_t>(kel::ModuleType::Sampler)) continue;
        const char* module = name(song.moduleNames, static_cast<int>(k));
        // The loop below prints nothing for an empty list, so this line is what shows that the
        // Sampler exists.
        if (samples.modules[k].empty()) std::printf("  %-*s  no sounds\n", w, module);
        for (const SamplerSound& sound : samples.modules[k])
            std::printf("  %-*s  %4u  %9zu  %8.3f  %s (%s)\n", w, module, sound.key, sound.samples->size(),
                        static_cast<double>(sound.samples->size()) / kel::kSampleRate, sound.file.c_str(),
                        sound.origin.c_str());
    }
}

// Modules, routes and tracks by the names the source gives them (for an
// image, the names zul dump gives them), numbered from 1 in image order.
void printInfo(const SongInput& song, const SongSamples& samples) {
    const kel::SongImage image = song.image();
    const kel::SongHeader h = image.header();
    // Whole frames, rounded down, and the tempo must not be 0. At 44100 frames a second, 500 rows
    // a minute give 2646000 / 500 = 5292 frames, shown as 120.0 ms.
    const int rowFrames = kel::kSampleRate * 60 / h.tempo;
    const unsigned long rows = static_cast<unsigned long>(h.orderLength) * kel::kPatternRows;
    // Built from the rounded row length, so it is the length in whole frames and not the ideal one
    // of the tempo.
    const double loopSeconds = static_cast<double>(rows) * rowFrames / kel::kSampleRate;
    std::printf("%s: %zu bytes\n", song.name.c_str(), image.size);
    std::printf("  %u modules, %u routes, %u tracks\n", h.moduleCount, h.routeCount, h.trackCount);
    std::printf("  tempo %u rows a minute: %d frames a row (%.1f ms)\n", h.tempo, rowFrames, rowFrames / 44.1);
    // Minutes and the seconds left over: 83.5 seconds print as 1:23.50.
    std::printf("  %u positions of 16 rows: %lu rows, %d:%05.2f a loop\n", h.orderLength, rows,
                static_cast<int>(loopSeconds) / 60, loopSeconds - 60 * (static_cast<int>(loopSeconds) / 60));
    std::printf("  master volume %u (gain %.4f)\n\n", h.masterVolume, h.masterVolume / 65535.0);

    const std::vector<std::string>& modules = song.moduleNames;
    const int mw = widthOf(modules, 6);
    std::printf("modules\n  %3s  %-*s  %-9s  %8s  %6s  %9s  %11s  %11s\n", "#", mw, "module", "type", "patterns", "voices",
                "row bytes", "patterns at", "data at");
    for (int k = 0; k < h.moduleCount; ++k) {
        const kel::ModuleRecord m = image.module(k);
        std::printf("  %3d  %-*s  %-9s  %8u  %6u  %9u  %11u  %11u\n", k + 1, mw, name(modules, k),
                    moduleTypeName(m.type).c_str(), m.patternCount, m.voiceCount, m.rowLength(), m.patternDataOffset,
                    m.moduleDataOffset);
    }

    // The paths are gathered before anything is printed, since the column width depends on the
    // longest of them.
    std::vector<std::string> paths;
    for (int r = 0; r < h.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        // Source and destination count modules from 1; destination 0 is the master and has no
        // entry in the names.
        paths.push_back(modules[route.source - 1u] + " -> " +
                        (route.destination == 0 ? std::string("master") : modules[route.destination - 1u]));
    }
    // 10 is the length of the heading "from -> to".
    const int pw = widthOf(paths, 10);
    std::printf("\nroutes\n  %3s  %-*s  %14s  %s\n", "#", pw, "from -> to", "gain", "pan");
    for (int r = 0; r < h.routeCount; ++r) {
        const kel::RouteRecord route = image.route(r);
        char gain[32];
        // 16384 stands for a gain of 1, so 8192 prints as 0.500 (8192).
        std::snprintf(gain, sizeof gain, "%.3f (%u)", route.gain / 16384.0, route.gain);
        // The pan is printed just for routes into the master; other routes end at the gain.
        if (route.destination == 0)
            std::printf("  %3d  %-*s  %14s  %s\n", r + 1, pw, paths[static_cast<size_t>(r)].c_str(), gain,
                        panText(route.pan).c_str());
        else
            std::printf("  %3d  %-*s  %14s\n", r + 1, pw, paths[static_cast<size_t>(r)].c_str(), gain);
    }

    const int tw = widthOf(song.trackNames, 5);
    std::printf("\ntracks\n  %3s  %-*s  %-*s  %8s  %6s  %s\n", "#", tw, "track", mw, "module", "patterns", "muted",
                "first pattern at");
    for (int t = 0; t < h.trackCount; ++t) {
        const int m = image.trackModule(t);
        // -1 marks a track in which no pattern has been met yet, as position 0 is a valid first
        // one.
        int played = 0, muted = 0, first = -1;
        for (int p = 0; p < h.orderLength; ++p) {
            const uint8_t e = image.orderEntry(t, p);
            // Mute entries and patterns are counted apart; an entry that is neither adds to
            // neither column.
            if (e == kel::kMuteEntry) ++muted;
            if (kel::isPatternEntry(e)) {
                ++played;
                if (first < 0) first = p;
            }
        }
        // m counts from 1, so the name is at m - 1. The temporary string behind c_str lives until
        // printf has returned.
        std::printf("  %3d  %-*s  %-*s  %8d  %6d  %s\n", t + 1, tw, name(song.trackNames, t), mw, name(modules, m - 1),
                    played, muted, first >= 0 ? ("position " + std::to_string(first)).c_str() : "-");
    }
    printSamples(song, samples);
}

}  // namespace

void addInfoCommand(CLI::App& zul) {
    CLI::App* info = zul.add_subcommand("info", "Show a song's header, modules, routes, tracks and its Samplers' sounds");
    // The callback shares ownership of both values, which CLI11 fills in after this function has
    // returned.
    auto path = std::make_shared<std::string>();
    auto options = std::make_shared<std::vector<std::string>>();
    info->add_option("SONG", *path, "Song image or source file, - for standard input (default: the embedded song)");
    addSampleOption(*info, *options);
    info->callback([path, options] {
        // The song is held in a variable because both the sound reading and the printing need it.
        const SongInput song = readCheckedSong(*path);
        printInfo(song, readSongSamples(song, *options));
    });
}

}  // namespace zul
