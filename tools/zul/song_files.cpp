#include "tools/zul/song_files.h"

#include <cstdio>
#include <filesystem>

#include "app/embedded_song.h"
#include "tools/session/sample_file.h"
#include "tools/zul/sample_option.h"

namespace zul {

namespace {

// `path` with the "." steps left out, and each "NAME/.." too where NAME is a
// folder and not a link: what the system opens, named as short as it can
// be. After a link, or a name that is no folder, ".." stays for the system
// to resolve as it does (a link's ".." is the parent of where it leads).
std::string systemPath(const std::filesystem::path& path) {
    std::filesystem::path out;
    for (const std::filesystem::path& step : path) {
        if (step.empty() || step == ".") continue;
        if (step == ".." && out.has_relative_path() && out.filename() != "..") {
            std::error_code error;
            if (std::filesystem::is_directory(std::filesystem::symlink_status(out, error))) {
                out = out.parent_path();
                continue;
            }
        }
        out /= step;
    }
    return out.empty() ? "." : out.string();
}

}  // namespace

SongInput readSong(const std::string& path, InputKind kind) {
    if (path.empty()) {
        SongInput song;
        song.name = "embedded song";
        song.bytes.assign(kel::kEmbeddedSong, kel::kEmbeddedSong + kel::kEmbeddedSongSize);
        return song;
    }
    const bool standardInput = path == kStandardInput;
    SongInput song = songFromBytes(standardInput ? kStandardInputName : path,
                                   standardInput ? readStandardInput("a song", kMaxSongFileBytes)
                                                 : readInputFile(path, "a song", kMaxSongFileBytes, kind));
    // A sample's file is named relative to the source file (to the working
    // folder for standard input).
    const std::filesystem::path folder = standardInput ? std::filesystem::path() : std::filesystem::path(path).parent_path();
    for (std::vector<SourceSample>& lines : song.samples)
        for (SourceSample& line : lines) line.file = systemPath(folder / line.file);
    return song;
}

SongInput readCheckedSong(const std::string& path, InputKind kind) {
    SongInput song = readSong(path, kind);
    requireValidSong(song);
    return song;
}

std::vector<int16_t> readSampleFile(const std::string& path, uint64_t maxSamples, InputKind kind) {
    return decodeSampleFile(path, readInputFile(path, "a sound file", kMaxSampleFileBytes, kind), maxSamples);
}

SongSamples readSongSamples(const SongInput& song, const std::vector<std::string>& options, InputKind kind,
                            uint64_t memoryLimit) {
    std::vector<SampleOption> parsed;
    for (const std::string& text : options) parsed.push_back(parseSampleOption(text));
    return loadSongSamples(song, parsed,
                           [kind](const std::string& file, uint64_t maxSamples) { return readSampleFile(file, maxSamples, kind); },
                           memoryLimit);
}

void printSourceWarnings(const SongInput& song) {
    for (const std::string& warning : song.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
}

void reportSongSamples(const SongInput& song, const SongSamples& samples, bool optionsGiven) {
    if (optionsGiven && !samples.hasSampler)
        std::fprintf(stderr, "warning: the song has no Sampler, so --sample changes nothing\n");
    for (const std::string& warning : missingSoundWarnings(song, samples))
        std::fprintf(stderr, "warning: %s\n", warning.c_str());
}

}  // namespace zul
