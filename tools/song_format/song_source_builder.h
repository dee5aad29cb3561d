// Song source to song image: parse, lay the blocks out, check the result.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/song_format/song_source.h"

namespace zul {

struct BuiltSong {
    std::vector<uint8_t> image;        // empty when there is an error
    std::optional<SourceError> error;  // the first problem, placed in the text
    // Where the song will not sound as the text seems to say (sourceWarnings).
    std::vector<SourceError> warnings;
    std::vector<std::vector<SourceSample>> samples;  // each module's sample lines, in module order
};

// The image of a parsed song. Blocks without explicit offsets go where the
// usual layout puts them: every ModuleData block in module order, then every
// PatternBlock in module order, right after the order table. Bytes that two
// blocks share must agree. Does not run the song check. An image of more
// than maxImageBytes is an error.
BuiltSong assembleSong(const SongSource& song, uint64_t maxImageBytes = kel::kMaxImageBytes);

// Parses `text`, assembles it and runs the song check; a problem the check
// finds is placed at the line of the module, route or track it names. A song
// that builds carries its warnings. Nothing beyond maxImageBytes is made
// (see parseSongSource).
BuiltSong buildSongSource(std::string_view text, uint64_t maxImageBytes = kel::kMaxImageBytes);

// What a valid song's text invites a reader to expect and the image does not
// do: a Generator whose initial row sets a volume that its patterns, leaving
// `vol` out of their columns, replace with full level on every row.
std::vector<SourceError> sourceWarnings(const SongSource& song);

// "FILE:LINE:COLUMN: message".
std::string sourceErrorText(const std::string& file, const SourceError& error);
// "FILE:LINE:COLUMN: warning: message".
std::string sourceWarningText(const std::string& file, const SourceError& warning);

}  // namespace zul
