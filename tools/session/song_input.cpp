#include "tools/session/song_input.h"

#include "engine/song_check.h"
#include "tools/session/input_error.h"
#include "tools/song_format/song_source_builder.h"
#include "tools/song_format/song_source_parser.h"
#include "tools/song_format/song_source_writer.h"

namespace zul {

SongInput songFromBytes(std::string name, std::vector<uint8_t> bytes) {
    SongInput song;
    song.name = std::move(name);
    song.bytes = std::move(bytes);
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
        song.writtenSamples = built.samples;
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

void requireValidSong(SongInput& song) {
    const std::string problem = songProblem(song);
    if (!problem.empty()) throw InputError(problem);
    nameFromImage(song);
}

SongInput checkedSong(std::string name, std::vector<uint8_t> bytes) {
    SongInput song = songFromBytes(std::move(name), std::move(bytes));
    requireValidSong(song);
    return song;
}

}  // namespace zul
