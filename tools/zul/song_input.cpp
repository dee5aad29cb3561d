#include "tools/zul/song_input.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/embedded_song.h"
#include "engine/song_check.h"
#include "tools/zul/song_source_builder.h"
#include "tools/zul/song_source_parser.h"
#include "tools/zul/zul_error.h"

namespace zul {

namespace {

// Offsets are 32-bit, but no real song comes near this; it keeps a wrong path
// (a device, a huge file) from filling the memory.
constexpr std::streamoff kMaxSongBytes = 256 << 20;

}  // namespace

SongInput readSong(const std::string& path) {
    SongInput song;
    if (path.empty()) {
        song.name = "embedded song";
        song.bytes.assign(kel::kEmbeddedSong, kel::kEmbeddedSong + kel::kEmbeddedSongSize);
        return song;
    }
    song.name = path;
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) throw InputError(path + ": is a folder, not a song");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw InputError(path + ": cannot open it: " + std::strerror(errno));
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) throw InputError(path + ": cannot read it");
    if (size > kMaxSongBytes) throw InputError(path + ": " + std::to_string(size) + " bytes is far too large for a song image");
    file.seekg(0);
    song.bytes.resize(static_cast<size_t>(size));
    if (size > 0 && !file.read(reinterpret_cast<char*>(song.bytes.data()), size))
        throw InputError(path + ": cannot read it");
    // Song source is built in memory; its problems name the line and column.
    const std::string_view text(reinterpret_cast<const char*>(song.bytes.data()), song.bytes.size());
    if (looksLikeSongSource(text)) {
        BuiltSong built = buildSongSource(text);
        if (built.error) throw InputError(sourceErrorText(path, *built.error));
        song.bytes = std::move(built.image);
    }
    return song;
}

std::string songProblem(const SongInput& song) {
    const std::string problem = kel::checkSong(song.image());
    return problem.empty() ? problem : song.name + ": " + problem;
}

SongInput readCheckedSong(const std::string& path) {
    SongInput song = readSong(path);
    const std::string problem = songProblem(song);
    if (!problem.empty()) throw InputError(problem);
    return song;
}

}  // namespace zul
