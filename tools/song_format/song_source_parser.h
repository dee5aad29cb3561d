// Reads song source text (the format of docs/song-format.md) into a
// SongSource. Names are resolved here; layout and the song check are the
// assembler's.
#pragma once
#include <string_view>
#include <variant>

#include "tools/song_format/song_source.h"

namespace zul {

std::variant<SongSource, SourceError> parseSongSource(std::string_view text);

// True when the first token of the text is a keyword of the format and the
// text has no NUL byte: a file that is song source, not an image.
bool looksLikeSongSource(std::string_view text);

// True when the text has no NUL byte and its first word is a keyword of the
// format with a letter or two wrong: song source with a typing error.
bool looksLikeMisspeltSongSource(std::string_view text);

}  // namespace zul
