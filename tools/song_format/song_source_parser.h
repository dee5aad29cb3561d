// Reads song source text (the format of docs/song-format.md) into a
// SongSource. Names are resolved here; layout and the song check are the
// assembler's.
#pragma once
#include <cstdint>
#include <string_view>
#include <variant>

#include "tools/song_format/song_source.h"

namespace zul {

// Nothing is made beyond maxImageBytes (sizes, offsets, the bytes of the
// blocks): the largest image by default, less where a caller wants less.
std::variant<SongSource, SourceError> parseSongSource(std::string_view text,
                                                      uint64_t maxImageBytes = kel::kMaxImageBytes);

// True when the first token of the text is a keyword of the format and the
// text has no NUL byte: a file that is song source, not an image.
bool looksLikeSongSource(std::string_view text);

// True when the text has no NUL byte and its first word is a keyword of the
// format with a letter or two wrong: song source with a typing error.
bool looksLikeMisspeltSongSource(std::string_view text);

}  // namespace zul
