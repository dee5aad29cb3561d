#include "tools/zul/song_input.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/embedded_song.h"
#include "engine/song_check.h"
#include "tools/song_format/song_source_builder.h"
#include "tools/song_format/song_source_parser.h"
#include "tools/song_format/song_source_writer.h"
#include "tools/zul/input_file.h"
#include "tools/zul/zul_error.h"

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
    SongInput song;
    song.files = kind;
    if (path.empty()) {
        song.name = "embedded song";
        song.bytes.assign(kel::kEmbeddedSong, kel::kEmbeddedSong + kel::kEmbeddedSongSize);
        return song;
    }
    const bool standardInput = path == kStandardInput;
    song.name = standardInput ? kStandardInputName : path;
    song.bytes = standardInput ? readStandardInput("a song", kMaxSongFileBytes)
                               : readInputFile(path, "a song", kMaxSongFileBytes, kind);
    // Song source is built in memory; its problems name the line and column.
    const std::string_view text(reinterpret_cast<const char*>(song.bytes.data()), song.bytes.size());
    if (looksLikeMisspeltSongSource(text)) {
        // Neither valid image nor source: the source error comes first, as
        // song source with a typing error is what it most likely is.
        const kel::SongProblem asImage = kel::checkSong(song.image());
        const BuiltSong built = asImage.found() ? buildSongSource(text) : BuiltSong{};
        if (built.error)
            throw InputError(sourceErrorText(song.name, *built.error) + " (read as song source; as a song image: " +
                             asImage.text + ")");
    }
    if (looksLikeSongSource(text)) {
        BuiltSong built = buildSongSource(text);
        if (built.error) throw InputError(sourceErrorText(song.name, *built.error));
        for (const SourceError& warning : built.warnings) song.warnings.push_back(sourceWarningText(song.name, warning));
        const auto parsed = std::get<SongSource>(parseSongSource(text));
        for (const SourceModule& module : parsed.modules) {
            song.moduleNames.push_back(module.name);
            song.patternNames.emplace_back();
            for (const SourcePattern& pattern : module.patterns) song.patternNames.back().push_back(pattern.name);
        }
        for (const SourceTrack& track : parsed.tracks) song.trackNames.push_back(track.name);
        // A sample's file is named relative to the source file (to the
        // working folder for standard input).
        const std::filesystem::path folder = standardInput ? std::filesystem::path() : std::filesystem::path(path).parent_path();
        song.writtenSamples = built.samples;
        for (std::vector<SourceSample>& lines : built.samples)
            for (SourceSample& line : lines) line.file = systemPath(folder / line.file);
        song.samples = std::move(built.samples);
        song.bytes = std::move(built.image);  // `text` ends here
    }
    return song;
}

namespace {

// Dump's names for an image read as bytes, once it is known to be valid.
void nameFromImage(SongInput& song) {
    if (!song.moduleNames.empty() || !song.trackNames.empty()) return;
    const kel::SongImage image = song.image();
    const kel::SongHeader header = image.header();
    for (int k = 0; k < header.moduleCount; ++k) song.moduleNames.push_back(writtenModuleName(image, k));
    for (int t = 0; t < header.trackCount; ++t) song.trackNames.push_back(writtenTrackName(t));
}

}  // namespace

std::string songProblem(const SongInput& song) {
    const std::string problem = kel::checkSong(song.image()).text;
    return problem.empty() ? problem : song.name + ": " + problem;
}

void printSourceWarnings(const SongInput& song) {
    for (const std::string& warning : song.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
}

SongInput readCheckedSong(const std::string& path, InputKind kind) {
    SongInput song = readSong(path, kind);
    const std::string problem = songProblem(song);
    if (!problem.empty()) throw InputError(problem);
    nameFromImage(song);
    return song;
}

}  // namespace zul
